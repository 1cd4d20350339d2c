// The on-fire flames: the phases by time, the start gate, the cut and the
// fade with their sounds, the burst of the flash phase, the tint amount the
// model is handed, and what the steady flames queue.

#include <gtest/gtest.h>

#include <vector>

#include <cmath>

#include "characters/rider/flourish_support.h"
#include "effects/effect_tweakables.h"
#include "flourish_fixture.h"
#include "gamedata/backend/CommonBE.h"
#include "render/DeferMan.h"
#include "support/queue_probe.h"

namespace {

using flourish_test::tFlourishStage;
using flourish_test::tSoundLog;
using flourish_test::WithGraphics;

constexpr int32_t kStartSound = 11;
constexpr int32_t kStopSound = 13;

TEST(OnFireFX, ThePhaseFollowsTheTimer) {
    struct tCase {
        float time;
        int32_t phase;
        float fraction;
    };
    const tCase cases[] = {
        {0.0f, 0, 0.0f},
        {0.13f, 0, 0.13f / 0.13729705f},
        {0.14f, 1, (0.14f - 0.13729705f) / 0.76013446f},
        {0.89f, 1, (0.89f - 0.13729705f) / 0.76013446f},
        {0.90f, 2, (0.90f - 0.89743151f) / 0.19187927f},
        {1.08f, 2, (1.08f - 0.89743151f) / 0.19187927f},
        {1.09f, 3, (1.09f - 1.0893108f) / 0.75544572f},
        {1.84f, 3, (1.84f - 1.0893108f) / 0.75544572f},
        {1.85f, 4, 1.0f},
        {30.0f, 4, 1.0f},
    };
    cOnFireFX fire;
    for (const tCase& c : cases) {
        fire.m_timer = c.time;
        fire.updatePhase();
        EXPECT_EQ(fire.m_phase, c.phase) << c.time;
        EXPECT_NEAR(fire.m_phaseFraction, c.fraction, 1e-4f) << c.time;
    }
}

TEST(OnFireFX, StartIsRefusedWhileTheChargeRunsAndPlaysItsSoundOtherwise) {
    struct tCase {
        int32_t chargeState;
        tBEGameType gameType;
        bool starts;
        int32_t soundDancer;
    };
    // Game type 1 is a dance, 5 the co-operative dance (the bit of value 4).
    const tCase cases[] = {{1, static_cast<tBEGameType>(1), false, 0},
                           {2, static_cast<tBEGameType>(1), false, 0},
                           {3, static_cast<tBEGameType>(1), false, 0},
                           {0, static_cast<tBEGameType>(1), true, -1},
                           {0, static_cast<tBEGameType>(5), true, 1}};
    for (const tCase& c : cases) {
        WithGraphics([&c](cNGCGraphicsMan&) {
            const tBEGameType saved = cCommonBE::Data.gameType;
            cCommonBE::Data.gameType = c.gameType;
            tFlourishStage stage(1);
            stage.link();
            stage.charge.m_state = c.chargeState;
            tSoundLog log;
            stage.fire.start();
            EXPECT_EQ(stage.fire.running(), c.starts) << c.chargeState;
            ASSERT_EQ(log.count(kStartSound), c.starts ? 1 : 0) << c.chargeState;
            if (c.starts) {
                EXPECT_EQ(log.played[0].second, c.soundDancer) << c.gameType;
            }
            cCommonBE::Data.gameType = saved;
        });
    }
}

TEST(OnFireFX, TheCutRemovesTheFlamesAtOnceWithoutSound) {
    WithGraphics([](cNGCGraphicsMan&) {
        tFlourishStage stage;
        stage.link();
        stage.fire.start();
        stage.updates(150);
        ASSERT_EQ(stage.fire.m_phase, 4);
        tSoundLog log;
        stage.fire.stop(false, true);
        EXPECT_FALSE(stage.fire.running());
        EXPECT_FALSE(stage.fire.stopping());
        EXPECT_EQ(stage.fire.m_phase, -1);
        EXPECT_TRUE(log.played.empty());
    });
}

TEST(OnFireFX, TheStopSoundPlaysOnlyWhileTheChargeIsIdle) {
    struct tCase {
        const char* what;
        bool byCharge;
        int sounds;
    };
    const tCase cases[] = {{"stopped by the dance logic", false, 1},
                           {"stopped by a charge that begins", true, 0}};
    for (const tCase& c : cases) {
        WithGraphics([&c](cNGCGraphicsMan&) {
            tFlourishStage stage;
            stage.link();
            stage.fire.start();
            stage.updates(30);
            tSoundLog log;
            if (c.byCharge) {
                stage.charge.changeState(1);
            } else {
                stage.fire.stop(true, true);
            }
            EXPECT_TRUE(stage.fire.stopping()) << c.what;
            EXPECT_EQ(log.count(kStopSound), c.sounds) << c.what;
        });
    }
}

TEST(OnFireFX, StopAndStartDuringTheFadeAreIgnoredAndTheFadeEndsOnTime) {
    WithGraphics([](cNGCGraphicsMan&) {
        tFlourishStage stage;
        stage.link();
        stage.fire.start();
        stage.updates(150);
        stage.fire.stop(true, false);
        stage.updates(30);
        const float timer = stage.fire.m_timer;
        stage.fire.stop(true, true);
        stage.fire.start();
        EXPECT_EQ(stage.fire.m_timer, timer);
        EXPECT_TRUE(stage.fire.stopping());
        // 2.2791014 s of updates end the fade: 137 in all.
        stage.updates(136 - 30);
        EXPECT_TRUE(stage.fire.running());
        stage.updates(1);
        EXPECT_FALSE(stage.fire.running());
        // Now it can be lit again.
        stage.fire.start();
        EXPECT_TRUE(stage.fire.running());
    });
}

TEST(OnFireFX, TheFlashPhaseStartsOneBurst) {
    WithGraphics([](cNGCGraphicsMan&) {
        tFlourishStage stage;
        stage.link();
        stage.fire.start();
        float entered = -1.0f;
        int flashUpdates = 0;
        while (stage.fire.m_timer < 1.3f) {
            stage.update();
            if (stage.fire.m_phase == 2) {
                ++flashUpdates;
                if (entered < 0.0f) {
                    entered = stage.fire.m_timer;
                    EXPECT_TRUE(stage.burst.active());
                    EXPECT_FLOAT_EQ(stage.burst.m_duration, 1.0f);
                }
            } else if (stage.fire.m_phase < 2) {
                EXPECT_FALSE(stage.burst.active());
            }
        }
        ASSERT_GT(flashUpdates, 1);
        // Never restarted: the burst's clock ran on from its one start (the
        // burst updates before the flames in the dancer's order).
        EXPECT_NEAR(stage.burst.m_timer, stage.fire.m_timer - entered, 1e-4f);
    });
}

TEST(OnFireFX, TheModelsTintAmountFollowsTheMaskAlpha) {
    WithGraphics([](cNGCGraphicsMan&) {
        tFlourishStage stage;
        stage.link();
        stage.model.m_fade = 0.7f;
        stage.update();
        EXPECT_EQ(stage.model.m_fade, 0.0f) << "idle";
        stage.fire.start();
        for (int i = 0; i < 200; ++i) {
            stage.update();
            EXPECT_EQ(stage.model.m_fade, stage.fire.m_maskColour.a) << stage.fire.m_timer;
        }
        // In phase 0 the mask grows, in phase 3 it is gone.
        stage.fire.m_timer = 0.0f;
        stage.fire.m_stopping = 0;
        stage.updates(4);
        EXPECT_NEAR(stage.model.m_fade, kOnFireHaloMaskColor.a * (4.0f / 60.0f) / 0.13729705f,
                    1e-4f);
        stage.fire.stop(false, false);
        stage.update();
        EXPECT_EQ(stage.model.m_fade, 0.0f);
    });
}

// What a steady fire queues on layer 5: started, run 150 updates, drawn.
std::vector<support::ProbedElement> SteadyFireElements(cNGCGraphicsMan& man) {
    flourish_test::UseFrontCamera(man);
    tFlourishStage stage;
    stage.link();
    stage.fire.start();
    stage.updates(150);
    EXPECT_TRUE(stage.fire.m_flamesOn);
    const int before = gDeferMan.LayerCount(5);
    stage.fire.render();
    std::vector<support::ProbedElement> elements;
    for (int i = before; i < gDeferMan.LayerCount(5); ++i) {
        elements.push_back(support::ProbeElement(gDeferMan.Layer(5)[i]));
    }
    return elements;
}

// The sort key of a queued element's layer position.
uint32_t FlameKey(const support::ProbedElement& e) {
    return 1023u - (e.key >> 20);
}

TEST(OnFireFX, SteadyFlamesQueueTwoStrandsAndTheHeadSprite) {
    WithGraphics([](cNGCGraphicsMan& man) {
        int plain = 0;
        int masked = 0;
        int head = 0;
        for (const support::ProbedElement& e : SteadyFireElements(man)) {
            const uint32_t key = FlameKey(e);
            plain += e.className == "tCLRTEXElement" && key == 600 ? 1 : 0;
            masked += e.className == "tCLRTEX2Element" && key == 600 ? 1 : 0;
            head += key == 560 ? 1 : 0;
            EXPECT_EQ(e.ablend, 7u);
        }
        EXPECT_EQ(plain, 10);
        EXPECT_EQ(masked, 2);
        EXPECT_EQ(head, 1);
    });
}

// The flames lie on her bones on layer 5 and her body follows on layer 6:
// a flame that wrote depth would hide her head and middle behind it.
TEST(OnFireFX, TheFlamesTestDepthButLeaveItForTheDancerDrawnAfter) {
    WithGraphics([](cNGCGraphicsMan& man) {
        int flames = 0;
        for (const support::ProbedElement& e : SteadyFireElements(man)) {
            const uint32_t key = FlameKey(e);
            if (key != 600 && key != 560) {
                continue;  // the sparks keep their emitter's own state
            }
            EXPECT_NE(e.zwrite, 0u) << e.className << " key " << key;
            EXPECT_EQ(e.ztest, static_cast<uint32_t>(GM_ZTEST_LEQUAL)) << e.className;
            ++flames;
        }
        EXPECT_EQ(flames, 13) << "ten strip quads, two masked ends and the head sprite";
    });
}

}  // namespace
