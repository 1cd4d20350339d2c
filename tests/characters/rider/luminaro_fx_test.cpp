// The Luminaro level: its phases and stop fade, the tint it hands to the
// screen tint (white after a reset, back to white while stopping, nothing
// from dancers other than the two players), the turning rays, and the halo
// it drives over the flames'.

#include <gtest/gtest.h>

#include <memory>

#include "characters/rider/flourish_support.h"
#include "effects/cLuminaroTintFX.h"
#include "effects/cVisualEffectsMan.h"
#include "effects/effect_tweakables.h"
#include "flourish_fixture.h"
#include "render/DeferMan.h"
#include "support/queue_probe.h"

namespace {

using flourish_test::tFlourishStage;
using flourish_test::tSoundLog;
using flourish_test::WithGraphics;

const tARGB kLuminaroWhite(1.0f, 1.0f, 1.0f, 1.0f);

bool SameColour(const tARGB& a, const tARGB& b, float tolerance = 1e-5f) {
    return std::fabs(a.a - b.a) <= tolerance && std::fabs(a.r - b.r) <= tolerance &&
           std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance;
}

// The scene effects' manager for the test's lifetime.
struct tEffectsScope {
    tEffectsScope() : man(cVisualEffectsMan::construct()) {}
    ~tEffectsScope() { delete man; }
    cLuminaroTintFX& tint() const { return *dynamic_cast<cLuminaroTintFX*>(man->mLuminaroTintFX); }
    cVisualEffectsMan* man;
};

TEST(LuminaroFX, PhasesGrowAndShrinkTheRaysAndTheStopFadeEndsOnTime) {
    WithGraphics([](cNGCGraphicsMan&) {
        tFlourishStage stage;
        stage.link();
        tSoundLog log;
        stage.top.start();
        ASSERT_TRUE(stage.top.running());
        EXPECT_EQ(log.count(12), 1);
        // Phase A: 15 updates, 0.25 s of 0.25726974.
        stage.updates(15);
        EXPECT_NEAR(stage.top.m_raySize, 146.23283f * 0.25f / 0.25726974f, 1e-2f);
        EXPECT_FALSE(stage.top.m_particlesOn);
        EXPECT_TRUE(stage.burst.active());
        // Phase B: halfway through its 0.40607005 s the rays are between.
        stage.top.m_timer = 0.25726974f + 0.5f * 0.40607005f - 1.0f / 60.0f;
        stage.update();
        EXPECT_NEAR(stage.top.m_raySize, 0.5f * (146.23283f + 88.929474f), 1e-2f);
        EXPECT_TRUE(stage.top.m_particlesOn);
        stage.updates(30);
        EXPECT_FLOAT_EQ(stage.top.m_raySize, 88.929474f);
        EXPECT_TRUE(SameColour(stage.top.m_haloColour, kLuminaroHaloColor));
        stage.top.stop(true);
        EXPECT_EQ(log.count(13), 1);
        // 1.8035128 s: 109 updates.
        stage.updates(108);
        EXPECT_TRUE(stage.top.running());
        stage.update();
        EXPECT_FALSE(stage.top.running());
    });
}

TEST(LuminaroFX, TheTintHandedOnIsWhiteAfterResetAndFadesBackToWhite) {
    WithGraphics([](cNGCGraphicsMan&) {
        tEffectsScope effects;
        tFlourishStage stage(1);
        stage.link();
        stage.update();
        EXPECT_TRUE(SameColour(effects.tint().m_tints[1], kLuminaroWhite)) << "idle";
        stage.top.start();
        stage.updates(60);
        EXPECT_TRUE(SameColour(effects.tint().m_tints[1], kLuminaroTintColor));
        stage.top.stop(false);
        stage.updates(54);
        const float fade = 1.0f - stage.top.m_timer / 1.8035128f;
        const tARGB& handed = effects.tint().m_tints[1];
        EXPECT_NEAR(handed.r, kLuminaroTintColor.r * fade + (1.0f - fade), 1e-5f);
        EXPECT_NEAR(handed.b, kLuminaroTintColor.b * fade + (1.0f - fade), 1e-5f);
        EXPECT_NEAR(stage.top.m_haloColour.a, kLuminaroHaloColor.a * fade, 1e-5f);
        EXPECT_NEAR(stage.top.m_raySize, 88.929474f * fade, 1e-3f);
        stage.updates(60);
        EXPECT_TRUE(SameColour(effects.tint().m_tints[1], kLuminaroWhite));
        EXPECT_TRUE(SameColour(effects.tint().m_tints[0], kLuminaroWhite)) << "player 0 untouched";
    });
}

TEST(LuminaroFX, TheRaysTurnBothWaysAndAreEachDrawnOnce) {
    WithGraphics([](cNGCGraphicsMan& man) {
        flourish_test::UseFrontCamera(man);
        tFlourishStage stage;
        stage.link();
        stage.top.start();
        stage.updates(60);
        EXPECT_NEAR(stage.top.m_rayAngles[0], 1.0f, 1e-4f);
        EXPECT_NEAR(stage.top.m_rayAngles[1], -1.0f, 1e-4f);
        const int before = gDeferMan.LayerCount(5);
        stage.top.render();
        int rays[2] = {0, 0};
        for (int i = before; i < gDeferMan.LayerCount(5); ++i) {
            const tDeferredSortElement& pair = gDeferMan.Layer(5)[i];
            const uint32_t key = 1023u - (pair.key >> 20);
            if (key != 400 && key != 390) {
                continue;
            }
            ++rays[key == 400 ? 0 : 1];
            // One quad: the command and four vertices.
            const auto* list = static_cast<const tListElement*>(pair.element);
            EXPECT_LT(list->mListSize, 3u + 5u * 24u) << key;
            EXPECT_GE(list->mListSize, 3u + 4u * 20u) << key;
        }
        EXPECT_EQ(rays[0], 1);
        EXPECT_EQ(rays[1], 1);
    });
}

TEST(LuminaroFX, ItsHaloWinsOverTheFlamesOnTheSameUpdate) {
    WithGraphics([](cNGCGraphicsMan&) {
        tFlourishStage stage;
        stage.link();
        stage.fire.start();
        stage.updates(150);
        // The dancer reaches the Luminaro level: the flames are cut first.
        stage.fire.stop(false, true);
        stage.fire.start();
        stage.top.start();
        stage.updates(60);
        EXPECT_TRUE(stage.halo.m_drawThisFrame);
        EXPECT_TRUE(SameColour(stage.halo.m_colour, kLuminaroHaloColor));
        EXPECT_TRUE(SameColour(stage.halo.m_maskColour, tARGB(1.0f, 0.0f, 0.0f, 0.0f)));
        EXPECT_FLOAT_EQ(stage.halo.m_spread, 0.9f);
    });
}

TEST(LuminaroFX, StartIsRefusedDuringACharge) {
    WithGraphics([](cNGCGraphicsMan&) {
        tFlourishStage stage;
        stage.link();
        stage.charge.changeState(1);
        stage.top.start();
        EXPECT_FALSE(stage.top.running());
        stage.charge.changeState(0);
        stage.top.start();
        EXPECT_TRUE(stage.top.running());
        // A charge that begins stops it, silently.
        tSoundLog log;
        stage.charge.changeState(1);
        EXPECT_TRUE(stage.top.stopping());
        EXPECT_EQ(log.count(13), 0);
    });
}

TEST(LuminaroFX, BackgroundDancersWriteNoTint) {
    WithGraphics([](cNGCGraphicsMan&) {
        tEffectsScope effects;
        std::vector<std::unique_ptr<tFlourishStage>> dancers;
        for (int32_t peep = 2; peep <= 11; ++peep) {
            dancers.push_back(std::make_unique<tFlourishStage>(peep));
            dancers.back()->link();
            dancers.back()->top.start();
        }
        for (int frame = 0; frame < 600; ++frame) {
            for (auto& dancer : dancers) {
                dancer->update();
            }
            effects.tint().update();
        }
        EXPECT_TRUE(dancers.front()->top.running());
        EXPECT_TRUE(SameColour(effects.tint().m_tints[0], kLuminaroWhite));
        EXPECT_TRUE(SameColour(effects.tint().m_tints[1], kLuminaroWhite));
    });
}

}  // namespace
