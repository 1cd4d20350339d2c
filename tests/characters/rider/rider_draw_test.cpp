// A character drawn through the graphics manager itself: its body queued on
// layer 6 and its reflection on layer 3, as the deferred queue receives them.

#include <gtest/gtest.h>

#include "characters/rider/Rider.h"
#include "characters/rider/RiderAnimModel.h"
#include "gamedata/backend/CommonBE.h"
#include "render/DeferMan.h"
#include "render/ngc_graphics_man.h"
#include "render_scenes.h"
#include "rider_fixture.h"
#include "support/machine.h"

namespace {

// Draws the same rider twice through the real manager, once with a tinted reflection and once with
// a black one, and watches the two layer counts.
TEST(RiderDraw, TheBodyAndItsReflectionReachTheirLayers) {
    support::RunOnMachine([] {
        cNGCGraphicsMan& man = *renderscene::StartGraphicsManager();
        man.IdentityView();
        const tBEGameType saved = cCommonBE::Data.gameType;
        // A cut scene makes renderClip show the character whatever the camera clip says, so no
        // camera has to be placed.
        cCommonBE::Data.gameType = kGameTypeCutScene;

        auto built = rider_test::GirlModel();
        cBaseBrain brain(kBrainCPU);
        cRiderAnimModel model;
        cRider rider;
        rider.m_character = kCharacterKit;
        rider.m_brain = &brain;
        rider.m_model = &model;
        rider.m_peepIndex = 0;
        model.setWiiIPAnimModel(built.model.get(), kCharacterKit);
        // With this flag at zero renderBody would draw the body alone.
        model.m_flags[2] = 1;
        built.model->buildSkelMatrices();

        using Core = cGraphicsManCore<cNGCGraphicsMan>;
        // Only red is written in either case, so the black one below relies on green and blue
        // adding no tint.
        man.mRenderSettings[Core::kReflectRed][0] = 0.5f;
        const int body = gDeferMan.LayerCount(6);
        const int mirror = gDeferMan.LayerCount(3);
        // renderClip decides m_visible, and renderBody draws nothing for a character left
        // invisible.
        rider.renderClip();
        ASSERT_TRUE(rider.m_visible);
        rider.renderBody();
        EXPECT_GT(gDeferMan.LayerCount(6), body);
        EXPECT_GT(gDeferMan.LayerCount(3), mirror);

        // A black reflection tint: the body alone.
        man.mRenderSettings[Core::kReflectRed][0] = 0.0f;
        const int mirrorBefore = gDeferMan.LayerCount(3);
        const int bodyBefore = gDeferMan.LayerCount(6);
        rider.renderBody();
        EXPECT_GT(gDeferMan.LayerCount(6), bodyBefore);
        EXPECT_EQ(gDeferMan.LayerCount(3), mirrorBefore);

        // The rider drops its pointer to the stack model before either is destroyed.
        rider.m_model = nullptr;
        cCommonBE::Data.gameType = saved;
        GrMan = nullptr;
    });
}

}  // namespace
