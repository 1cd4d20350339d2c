// The dancer halo (its rectangle, the glow's rise, the mask and the sort
// keys of the two players' passes) and the particle burst (the ring in the
// floor's plane, the end of the burst, a start without a dancer).

#include <gtest/gtest.h>

#include <cmath>

#include "flourish_fixture.h"
#include "render/DeferMan.h"
#include "support/queue_probe.h"

namespace {

using flourish_test::tFlourishStage;
using flourish_test::WithGraphics;

const tARGB kHaloWhite(1.0f, 1.0f, 1.0f, 1.0f);

TEST(HaloFX, TheGlowRisesFromTheBottomByTheIntensity) {
    WithGraphics([](cNGCGraphicsMan&) {
        tFlourishStage stage;
        stage.link();
        const cHaloFX::tHaloRect rect{100, 40, 300, 440, 0.25f};
        struct tCase {
            float intensity;
            float top;
        };
        const tCase cases[] = {{0.0f, 440.0f}, {0.25f, 340.0f}, {1.0f, 40.0f}};
        for (const tCase& c : cases) {
            stage.halo.setup(kHaloWhite, kHaloWhite, c.intensity, 1.0f, 2.0f);
            cHaloFX::tGlowCorner quad[4];
            stage.halo.glowQuad(rect, quad);
            EXPECT_FLOAT_EQ(quad[0].y, c.top) << c.intensity;
            EXPECT_FLOAT_EQ(quad[1].y, c.top) << c.intensity;
            EXPECT_FLOAT_EQ(quad[2].y, 440.0f) << c.intensity;
            EXPECT_FLOAT_EQ(quad[0].x, 100.0f);
            EXPECT_FLOAT_EQ(quad[1].x, 300.0f);
            EXPECT_FLOAT_EQ(quad[0].z, 1.25f);
            // The copy holds the rectangle at half size from its corner.
            const float vMax = 200.0f / static_cast<float>(stage.halo.m_grabHeight);
            EXPECT_FLOAT_EQ(quad[2].uv[0][1], vMax);
            EXPECT_FLOAT_EQ(quad[0].uv[0][1], (1.0f - c.intensity) * vMax);
            EXPECT_FLOAT_EQ(quad[2].uv[0][0], 100.0f / static_cast<float>(stage.halo.m_grabWidth));
        }
    });
}

TEST(HaloFX, TheRectangleIsEvenAndInsideTheScreen) {
    WithGraphics([](cNGCGraphicsMan& man) {
        flourish_test::UseFrontCamera(man);
        tFlourishStage stage;
        stage.link();
        cHaloFX::tHaloRect rect{};
        ASSERT_TRUE(stage.halo.screenRectangle(rect));
        for (const int32_t edge : {rect.left, rect.top, rect.right, rect.bottom}) {
            EXPECT_EQ(edge % 2, 0) << edge;
        }
        EXPECT_GE(rect.left, 0);
        EXPECT_LE(rect.right, static_cast<int32_t>(man.GetScreenWidth()));
        EXPECT_LT(rect.top, rect.bottom);
        // Far off to the side there is none.
        stage.built.model->mBoundBox.min = t4Vector(5000.0f, -20.0f, 0.0f, 1.0f);
        stage.built.model->mBoundBox.max = t4Vector(5100.0f, 20.0f, 160.0f, 1.0f);
        EXPECT_FALSE(stage.halo.screenRectangle(rect));
    });
}

// Counts the elements a halo render adds on layers 1, 5 and 7.
struct tHaloCounts {
    int copies = 0;
    int glows = 0;
    int masks = 0;
};

tHaloCounts RenderHalo(tFlourishStage& stage) {
    const int before[3] = {gDeferMan.LayerCount(1), gDeferMan.LayerCount(5),
                           gDeferMan.LayerCount(7)};
    stage.halo.render();
    tHaloCounts counts;
    for (int i = before[0]; i < gDeferMan.LayerCount(1); ++i) {
        const auto e = support::ProbeElement(gDeferMan.Layer(1)[i]);
        counts.copies += e.className == "tAdvancedScreenCaptureElement" ? 1 : 0;
    }
    for (int i = before[1]; i < gDeferMan.LayerCount(5); ++i) {
        const auto e = support::ProbeElement(gDeferMan.Layer(5)[i]);
        counts.glows += e.className == "tBlurKernelElement" ? 1 : 0;
    }
    counts.masks = gDeferMan.LayerCount(7) - before[2];
    return counts;
}

TEST(HaloFX, TheMaskIsDrawnOnlyWhileVisibleAndDarkerThanWhite) {
    struct tCase {
        const char* what;
        tARGB mask;
        int masks;
    };
    const tCase cases[] = {{"the strike's clear mask", tARGB(0.0f, 1.0f, 1.0f, 1.0f), 0},
                           {"the Luminaro's black mask", tARGB(1.0f, 0.0f, 0.0f, 0.0f), 1},
                           {"an opaque white mask", kHaloWhite, 0},
                           {"the flames' mask", tARGB(0.4f, 0.9f, 0.1f, 0.2f), 1}};
    for (const tCase& c : cases) {
        WithGraphics([&c](cNGCGraphicsMan& man) {
            flourish_test::UseFrontCamera(man);
            tFlourishStage stage;
            stage.link();
            stage.halo.setDrawThisFrame();
            stage.halo.setup(kHaloWhite, c.mask, 1.0f, 1.0f, 0.9f);
            const tHaloCounts counts = RenderHalo(stage);
            EXPECT_EQ(counts.copies, 1) << c.what;
            EXPECT_EQ(counts.glows, 1) << c.what;
            EXPECT_EQ(counts.masks, c.masks) << c.what;
        });
    }
}

TEST(HaloFX, NothingIsDrawnWithoutTheFlagOrARectangle) {
    WithGraphics([](cNGCGraphicsMan& man) {
        flourish_test::UseFrontCamera(man);
        tFlourishStage stage;
        stage.link();
        stage.halo.setup(kHaloWhite, tARGB(1.0f, 0.0f, 0.0f, 0.0f), 1.0f, 1.0f, 0.9f);
        tHaloCounts counts = RenderHalo(stage);
        EXPECT_EQ(counts.copies + counts.glows + counts.masks, 0) << "no flag";
        stage.halo.setDrawThisFrame();
        stage.halo.update(1.0f / 60.0f);
        counts = RenderHalo(stage);
        EXPECT_EQ(counts.copies + counts.glows + counts.masks, 0) << "cleared by its update";
        stage.halo.setDrawThisFrame();
        stage.built.model->mBoundBox.min = t4Vector(5000.0f, -20.0f, 0.0f, 1.0f);
        stage.built.model->mBoundBox.max = t4Vector(5100.0f, 20.0f, 160.0f, 1.0f);
        counts = RenderHalo(stage);
        EXPECT_EQ(counts.copies + counts.glows + counts.masks, 0) << "off screen";
    });
}

// The glow lies at the depth of the dancer's nearest corner on layer 5, and
// her body follows on layer 6: a pass that wrote depth would hide her.
TEST(HaloFX, NoPassWritesDepthSoTheDancerDrawnAfterStaysVisible) {
    WithGraphics([](cNGCGraphicsMan& man) {
        flourish_test::UseFrontCamera(man);
        tFlourishStage stage;
        stage.link();
        stage.halo.setDrawThisFrame();
        stage.halo.setup(kHaloWhite, tARGB(1.0f, 0.0f, 0.0f, 0.0f), 1.0f, 1.0f, 0.9f);
        const int layers[3] = {1, 5, 7};
        int before[3];
        for (int l = 0; l < 3; ++l) {
            before[l] = gDeferMan.LayerCount(layers[l]);
        }
        stage.halo.render();
        int passes = 0;
        for (int l = 0; l < 3; ++l) {
            for (int i = before[l]; i < gDeferMan.LayerCount(layers[l]); ++i) {
                const auto e = support::ProbeElement(gDeferMan.Layer(layers[l])[i]);
                if (e.className == "tAdvancedScreenCaptureElement") {
                    continue;  // a copy draws nothing
                }
                EXPECT_NE(e.zwrite, 0u) << e.className << " on layer " << layers[l];
                ++passes;
            }
        }
        EXPECT_GE(passes, 2) << "the glow and the mask";
    });
}

TEST(HaloFX, TwoPlayersCopiesSortApartByPeepIndex) {
    struct tCase {
        int32_t peep;
        uint32_t key;
    };
    for (const tCase& c : {tCase{0, 265}, tCase{1, 255}, tCase{11, 155}}) {
        WithGraphics([&c](cNGCGraphicsMan& man) {
            flourish_test::UseFrontCamera(man);
            tFlourishStage stage(c.peep);
            stage.link();
            stage.halo.setDrawThisFrame();
            const int before = gDeferMan.LayerCount(1);
            stage.halo.render();
            bool found = false;
            for (int i = before; i < gDeferMan.LayerCount(1); ++i) {
                const auto e = support::ProbeElement(gDeferMan.Layer(1)[i]);
                if (e.className == "tAdvancedScreenCaptureElement") {
                    found = true;
                    EXPECT_EQ(1023u - (e.key >> 20), c.key) << c.peep;
                }
            }
            EXPECT_TRUE(found) << c.peep;
        });
    }
}

TEST(ExplosionFX, TheRingLiesFlatAndEachParticleKeepsToItsTwentieth) {
    WithGraphics([](cNGCGraphicsMan&) {
        tFlourishStage stage;
        stage.link();
        stage.burst.start(1.0f, 200.0f, 300.0f, 15.0f, 25.0f);
        ASSERT_TRUE(stage.burst.active());
        constexpr float kPi = 3.14159265f;
        for (int i = 0; i < cExplosionFX::kParticles; ++i) {
            const auto& p = stage.burst.m_particles[i];
            EXPECT_EQ(p.velocity.y, 0.0f) << i;
            const float speed = std::hypot(p.velocity.x, p.velocity.z);
            EXPECT_GE(speed, 199.0f) << i;
            EXPECT_LE(speed, 301.0f) << i;
            const float centre = 2.0f * kPi * static_cast<float>(i) / 20.0f;
            float off = std::atan2(p.velocity.z, p.velocity.x) - centre;
            off = std::remainder(off, 2.0f * kPi);
            EXPECT_LE(std::fabs(off), kPi / 20.0f + 0.01f) << i;
            EXPECT_GE(p.baseSize, 15.0f);
            EXPECT_LT(p.baseSize, 25.0f);
        }
    });
}

TEST(ExplosionFX, ParticlesShrinkAndFadeToNothingAtTheDuration) {
    WithGraphics([](cNGCGraphicsMan& man) {
        flourish_test::UseFrontCamera(man);
        tFlourishStage stage;
        stage.link();
        stage.burst.start(0.5f, 200.0f, 300.0f, 15.0f, 25.0f);
        stage.burst.update(0.25f);
        EXPECT_FLOAT_EQ(stage.burst.m_fade, 0.5f);
        for (const auto& p : stage.burst.m_particles) {
            EXPECT_FLOAT_EQ(p.size, 0.5f * p.baseSize);
            EXPECT_FLOAT_EQ(p.position.x, p.origin.x + 0.25f * p.velocity.x);
        }
        stage.burst.update(0.2499f);
        EXPECT_NEAR(stage.burst.m_fade, 0.0f, 1e-3f);
        int before = gDeferMan.LayerCount(5);
        stage.burst.render();
        ASSERT_EQ(gDeferMan.LayerCount(5), before + 1);
        const auto e = support::ProbeElement(gDeferMan.Layer(5)[before]);
        EXPECT_EQ(e.className, "tTEXElement");
        EXPECT_EQ(1023u - (e.key >> 20), 200u);
        stage.burst.update(0.001f);
        EXPECT_FALSE(stage.burst.active());
        before = gDeferMan.LayerCount(5);
        stage.burst.render();
        EXPECT_EQ(gDeferMan.LayerCount(5), before);
    });
}

TEST(ExplosionFX, WithoutADancerNothingStarts) {
    cExplosionFX burst;
    burst.start(1.0f, 200.0f, 300.0f, 15.0f, 25.0f);
    EXPECT_FALSE(burst.active());
}

}  // namespace
