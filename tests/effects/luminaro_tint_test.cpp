// The Luminaro screen tint: which player's tint is drawn, the stars' birth,
// speed and brightness, the nothing drawn for white, and the two tints it
// holds (other dancers' are dropped).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/app/app_man.h"
#include "effects/cLuminaroTintFX.h"
#include "effects/effect_tweakables.h"
#include "render/ngc_graphics_man.h"
#include "render_scenes.h"
#include "support/machine.h"
#include "support/queue_probe.h"

namespace {

const tARGB kTintWhite(1.0f, 1.0f, 1.0f, 1.0f);

void WithTintManager(const std::function<void(cNGCGraphicsMan&)>& body) {
    support::RunOnMachine([&body] {
        cNGCGraphicsMan& man = *renderscene::StartGraphicsManager();
        body(man);
        GrMan = nullptr;
    });
}

// An application whose frame counter the test sets.
class cFrameApp final : public cAppMan {
public:
    cFrameApp() : mSaved(cAppMan::TheAppMan) { cAppMan::TheAppMan = this; }
    ~cFrameApp() override { cAppMan::TheAppMan = mSaved; }
    void setFrame(uint32_t frame) { mFrameCount = frame; }
    bool isHomeButtonAvailable() override { return false; }
    void init(int, char**) override {}
    void purge() override {}
    int flush() override { return 0; }
    bool preUpdate() override { return true; }
    void timerCallback() override {}

private:
    cAppMan* mSaved;
};

int ActiveStars(const cLuminaroTintFX& tint) {
    int n = 0;
    for (const auto& star : tint.m_stars) {
        n += star.active ? 1 : 0;
    }
    return n;
}

// A grey of the given luminance.
tARGB Grey(float level) {
    return tARGB(1.0f, level, level, level);
}

TEST(LuminaroTintFX, WhiteTintsDrawNothingAndClearTheNewStar) {
    WithTintManager([](cNGCGraphicsMan&) {
        cFrameApp app;
        app.setFrame(100);
        cLuminaroTintFX tint;
        tint.update();
        EXPECT_EQ(ActiveStars(tint), 1);
        const int tints = gDeferMan.LayerCount(5);
        const int stars = gDeferMan.LayerCount(7);
        tint.render();
        EXPECT_EQ(ActiveStars(tint), 0);
        EXPECT_EQ(gDeferMan.LayerCount(5), tints);
        EXPECT_EQ(gDeferMan.LayerCount(7), stars);
    });
}

TEST(LuminaroTintFX, TheDarkerTintIsDrawnAndATieKeepsPlayerZeros) {
    struct tCase {
        const char* what;
        tARGB player0, player1;
        int chosen;
    };
    const tCase cases[] = {{"player 1 tinted", kTintWhite, Grey(0.5f), 1},
                           {"player 0 tinted", Grey(0.5f), kTintWhite, 0},
                           {"a tie", Grey(0.5f), tARGB(0.5f, 0.5f, 0.5f, 0.5f), 0},
                           {"both, player 1 darker", Grey(0.6f), Grey(0.3f), 1}};
    for (const tCase& c : cases) {
        WithTintManager([&c](cNGCGraphicsMan&) {
            cLuminaroTintFX tint;
            tint.setPlayerTintColor(c.player0, 0);
            tint.setPlayerTintColor(c.player1, 1);
            EXPECT_EQ(&tint.chosenTint(), &tint.m_tints[c.chosen]) << c.what;
            tint.update();
            const int before = gDeferMan.LayerCount(5);
            tint.render();
            ASSERT_EQ(gDeferMan.LayerCount(5), before + 1) << c.what;
            const auto quad = support::ProbeElement(gDeferMan.Layer(5)[before]);
            EXPECT_EQ(quad.className, "tCLRElement") << c.what;
            EXPECT_EQ(quad.ablend, 24u);
            EXPECT_EQ(1023u - (quad.key >> 20), 500u);
            EXPECT_EQ(ActiveStars(tint), 1) << c.what;
        });
    }
}

TEST(LuminaroTintFX, StarAlphaMeasuresTheWayFromWhiteToTheTunedTint) {
    const float reference = 0.299f * kLuminaroTintColor.r + 0.587f * kLuminaroTintColor.g +
                            0.114f * kLuminaroTintColor.b;
    ASSERT_LT(reference, 1.0f);
    const float halfway = 0.5f * (1.0f + reference);
    struct tCase {
        const char* what;
        tARGB tint;
        int alpha;
    };
    const tCase cases[] = {{"white", kTintWhite, 0},
                           {"the tuned tint", kLuminaroTintColor, 255},
                           {"halfway", Grey(halfway), 127},
                           {"darker than the tuned tint", Grey(0.0f), 255}};
    for (const tCase& c : cases) {
        const float scale = cLuminaroTintFX::AlphaScale(c.tint);
        EXPECT_NEAR(cLuminaroTintFX::StarAlpha(scale), c.alpha, 1) << c.what;
    }
    EXPECT_EQ(cLuminaroTintFX::StarAlpha(-0.5f), 0);
    EXPECT_EQ(cLuminaroTintFX::StarAlpha(3.0f), 255);
    // A tuned tint no darker than white would divide by nothing.
    const tARGB saved = kLuminaroTintColor;
    kLuminaroTintColor = kTintWhite;
    EXPECT_EQ(cLuminaroTintFX::AlphaScale(Grey(0.2f)), 0.0f);
    kLuminaroTintColor = saved;
}

TEST(LuminaroTintFX, StarsStartEveryEighthFrameAndCrossAtTheirSpeed) {
    WithTintManager([](cNGCGraphicsMan& man) {
        cFrameApp app;
        app.setFrame(50);
        cLuminaroTintFX tint;
        tint.update();
        ASSERT_EQ(ActiveStars(tint), 1);
        const auto& first = tint.m_stars[0];
        const float startY = first.position.y;
        EXPECT_FLOAT_EQ(startY, first.halfSize + static_cast<float>(man.GetScreenHeight()));
        EXPECT_GE(first.halfSize, 10.966162f);
        EXPECT_LT(first.halfSize, 10.966162f + 64.75618f);
        // Seven frames later: moved, no second star.
        app.setFrame(57);
        tint.update();
        EXPECT_EQ(ActiveStars(tint), 1);
        EXPECT_NEAR(first.position.y, startY + first.speed * 7.0f / 60.0f, 1e-3f);
        app.setFrame(58);
        tint.update();
        EXPECT_EQ(ActiveStars(tint), 2);
        // Past y = 0 by more than its half-size it is gone.
        tint.m_stars[0].position.y = -tint.m_stars[0].halfSize - 0.5f;
        app.setFrame(59);
        tint.update();
        EXPECT_FALSE(tint.m_stars[0].active);
    });
    struct tCase {
        float halfSize;
        float speed;
    };
    for (const tCase& c : {tCase{10.966162f, 117.7f}, tCase{75.72f, 309.3f}}) {
        EXPECT_NEAR(-cLuminaroTintFX::StarSpeed(c.halfSize), c.speed, 0.1f) << c.halfSize;
    }
}

TEST(LuminaroTintFX, OnlyTheTwoPlayersTintsAreKept) {
    cLuminaroTintFX tint;
    for (unsigned int player = 2; player <= 11; ++player) {
        tint.setPlayerTintColor(Grey(0.1f), player);
    }
    tint.setPlayerTintColor(Grey(0.1f), static_cast<unsigned int>(-1));
    EXPECT_EQ(tint.m_tints[0].r, 1.0f);
    EXPECT_EQ(tint.m_tints[1].r, 1.0f);
    tint.setPlayerTintColor(Grey(0.1f), 1);
    EXPECT_EQ(tint.m_tints[1].r, 0.1f);
}

}  // namespace
