// The dance controls' flourish and charge triggers reach a dancer's real
// effects through the control body, and the effects' sounds come back out
// through the game the controls talk to.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "dance/control/control_services.h"
#include "flourish_fixture.h"

namespace {

using flourish_test::tFlourishStage;
using flourish_test::WithGraphics;

class cSoundGame final : public iControlGame {
public:
    void playSound(int32_t type, int32_t dancer) override { played.emplace_back(type, dancer); }
    std::vector<std::pair<int32_t, int32_t>> played;
};

TEST(FlourishRoutes, AnOnFireStatusLightsTheDancerAndAChargeWindowBringsHerSprites) {
    WithGraphics([](cNGCGraphicsMan&) {
        cSoundGame game;
        SetControlGame(&game);
        tFlourishStage stage;
        stage.link();
        cRiderControlBody body;
        body.bind(&stage.rider);

        body.onFireStart();
        EXPECT_TRUE(stage.fire.running());
        ASSERT_EQ(game.played.size(), 1u);
        EXPECT_EQ(game.played[0], std::make_pair(11, -1));
        stage.updates(10);

        // The sequence window opens: the sprites appear on their bones and
        // the flames fade without a sound.
        body.comboChargeState(1);
        EXPECT_EQ(stage.charge.state(), 1);
        EXPECT_TRUE(stage.fire.stopping());
        stage.updates(40);
        EXPECT_EQ(stage.charge.state(), 2);
        EXPECT_GT(stage.charge.m_sprites[0].size, 0.0f);
        EXPECT_EQ(game.played.size(), 1u);

        // A reset of the dance states clears everything.
        body.comboChargeState(0);
        body.onFireStop(true, false);
        body.luminaroStop(false);
        EXPECT_EQ(stage.charge.state(), 0);
        SetControlGame(nullptr);
    });
}

}  // namespace
