// The scene effects of the stage: the spotlight stars (fade messages, pop
// and settle, colours, passes), the disco ball's glints, the stage and token
// particles, the per-view screen transitions and the lens links.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "core/math/ParticleData.h"
#include "core/message/MsgBus.h"
#include "core/message/QoxMsg.h"
#include "core/sync/ngc_sync_man.h"
#include "dance/stage/Spotlight.h"
#include "dance/stage/dance_stage_host.h"
#include "effects/cDiscoBallFX.h"
#include "effects/cLensFxMan.h"
#include "effects/cRenderStateMan.h"
#include "effects/cSpotFX.h"
#include "effects/cStageParticles.h"
#include "effects/cTokenParticles.h"
#include "effects/cTransitionMan.h"
#include "effects/effect_tweakables.h"
#include "effects/fx_random.h"
#include "gamedata/backend/CommonBE.h"
#include "render/DeferMan.h"
#include "render/RenderToggles.h"
#include "render/cDynamicColourEmitter.h"
#include "render/ngc_graphics_man.h"
#include "render_scenes.h"
#include "support/machine.h"
#include "support/queue_probe.h"

#include "painted_regions.h"

namespace {

// Runs a test body on the support machine with a started graphics manager and an identity view.
// Tests that queue draw elements or create textures need this around them.
void WithManager(const std::function<void(cNGCGraphicsMan&)>& body) {
    support::RunOnMachine([&body] {
        cNGCGraphicsMan& man = *renderscene::StartGraphicsManager();
        man.IdentityView();
        body(man);
        // An ASSERT that fails inside the body returns only from the body, so the global pointer
        // is still cleared before the next test.
        GrMan = nullptr;
    });
}

// A message bus installed for one test; the messages posted before an
// Update are readable after it.
struct tBus {
    // Remembers the bus that was installed before, and the destructor puts it back. The pointer is
    // switched before Init(), so this bus is already the current one while it initialises.
    tBus() {
        saved = cMsgBus::ms_instance;
        cMsgBus::ms_instance = &bus;
        bus.Init();
    }
    ~tBus() { cMsgBus::ms_instance = saved; }
    void entry() { bus.WriteMsg(GameEntryAnimCompleteMsg{}); }
    void musicEnded() { bus.WriteMsg(MusicEndedMsg{}); }
    // Makes this frame's posts readable and runs the effect's update.
    void step(cSpotFX& spot) {
        // The order matters: a message written since the last step can be read only after the bus
        // has updated, so updating the effect first would delay each message by one step.
        bus.Update();
        spot.update();
    }
    cMsgBus bus;
    cMsgBus* saved = nullptr;
};

const t4Vector kStarAt(10.0f, 20.0f, 0.0f, 1.0f);

TEST(SpotFX, EntryMessagesFadeInOnceAndMusicEndedWins) {
    tBus bus;
    cSpotFX spot;
    bus.step(spot);
    EXPECT_EQ(spot.m_state, cSpotFX::kSteady);
    // With no message at all the star is steady and fully visible; the fade-in starts only when an
    // entry message arrives.
    EXPECT_FLOAT_EQ(spot.m_fade, 1.0f);

    bus.entry();
    bus.step(spot);
    ASSERT_EQ(spot.m_state, cSpotFX::kFadingIn);
    // The update that reads the message also advances the timer, so the fade is already one step
    // old.
    EXPECT_FLOAT_EQ(spot.m_stateTimer, cSpotFX::kStep);
    // A second entry message on the next update leaves the fade running.
    bus.entry();
    bus.step(spot);
    EXPECT_EQ(spot.m_state, cSpotFX::kFadingIn);
    // Had the second entry restarted the fade, the timer would be back at one step instead of two.
    EXPECT_FLOAT_EQ(spot.m_stateTimer, 2.0f * cSpotFX::kStep);
    // The fade is half the timer in seconds, which reaches 1 after two seconds.
    EXPECT_FLOAT_EQ(spot.m_fade, spot.m_stateTimer * 0.5f);
    // The fade-in ends once its timer passes two seconds.
    for (int i = 0; i < 120 && spot.m_state == cSpotFX::kFadingIn; ++i) {
        // The cap of 120 keeps the loop finite if the fade never ends; the state check after the
        // loop then reports it.
        bus.step(spot);
    }
    EXPECT_EQ(spot.m_state, cSpotFX::kSteady);
    EXPECT_FLOAT_EQ(spot.m_fade, 1.0f);

    // Music ended and an entry in one update: fading out.
    bus.entry();
    // Posted after the entry but read in the same update, so the effect sees both at once and has
    // to choose the fade-out.
    bus.musicEnded();
    bus.step(spot);
    EXPECT_EQ(spot.m_state, cSpotFX::kFadingOut);
    for (int i = 0; i < 200; ++i) {
        bus.step(spot);
    }
    // The fade-out is an end state: well after the fade has reached 0, the state does not go back
    // to steady, where the star would be visible again.
    EXPECT_EQ(spot.m_state, cSpotFX::kFadingOut);
    EXPECT_FLOAT_EQ(spot.m_fade, 0.0f);
}

// Runs updates until the star's timer has passed `seconds`, keeping the
// highest band reached.
float RunStar(tBus& bus, cSpotFX& spot, int player, float seconds) {
    // Starts from the current height, so a band that only shrinks reports its starting height as
    // the highest. The loop relies on the star's timer growing with each step, and it does nothing
    // if the timer has already passed the limit.
    float highest = spot.m_stars[player].height;
    while (spot.m_stars[player].timer < seconds) {
        bus.step(spot);
        highest = std::max(highest, spot.m_stars[player].height);
    }
    return highest;
}

TEST(SpotFX, StarPopsOnTargetSettlesAndStepsOffWithoutAPop) {
    struct tCase {
        int32_t mode;
        float height;
        float alpha;
    };
    // Each row gives the height and alpha at which a star on target settles in that mode. Off
    // target the rest height is 30.511518 with alpha 1, so mode 0 differs from the rest state only
    // in alpha.
    const tCase cases[] = {
        {0, 30.511518f, 0.7592082f}, {1, 22.536531f, 0.8000901f}, {2, 39.252716f, 1.0f}};
    for (const tCase& c : cases) {
        tBus bus;
        cSpotFX spot;
        bus.step(spot);
        // Shown off target first: mode 0 and off target are what reset left,
        // so nothing restarts.
        spot.update(0, true, kStarAt, false, 0, true);
        EXPECT_FLOAT_EQ(spot.m_stars[0].overshoot, 1.0f) << c.mode;
        RunStar(bus, spot, 0, 2.0f);

        spot.update(0, true, kStarAt, true, c.mode, true);
        // Coming onto the target starts the pop: the band first aims beyond its final height by
        // the overshoot factor. A factor of 1 means no pop.
        EXPECT_FLOAT_EQ(spot.m_stars[0].overshoot, cSpotFX::kOvershoot) << c.mode;
        const float peak = cSpotFX::kOvershoot * c.height;
        const float highest = RunStar(bus, spot, 0, 1.5f);
        // The height is sampled once per step and may miss the exact top of the pop, so the lower
        // bound leaves three percent of room while the upper bound is strict.
        EXPECT_GT(highest, 0.97f * peak) << c.mode;
        EXPECT_LE(highest, peak) << c.mode;
        EXPECT_FLOAT_EQ(spot.m_stars[0].height, c.height) << c.mode;
        EXPECT_FLOAT_EQ(spot.m_stars[0].colour.a, c.alpha) << c.mode;

        // Stepping off: no pop; the band falls back to the rest height and
        // the alpha climbs to 1 within the pop time.
        spot.update(0, true, kStarAt, false, c.mode, true);
        EXPECT_FLOAT_EQ(spot.m_stars[0].overshoot, 1.0f) << c.mode;
        const float offHighest = RunStar(bus, spot, 0, 0.75f);
        // The band may travel in either direction. From mode 1 it grows from 22.5 to 30.5 and from
        // mode 2 it shrinks from 39.3, so the limit is whichever end is larger.
        EXPECT_LE(offHighest, std::max(c.height, 30.511518f)) << c.mode;
        // Reaching the rest values also shows that stepping off restarted the timer; it had
        // already passed 1.5 seconds, and RunStar would otherwise have returned at once.
        EXPECT_FLOAT_EQ(spot.m_stars[0].height, 30.511518f) << c.mode;
        EXPECT_FLOAT_EQ(spot.m_stars[0].colour.a, 1.0f) << c.mode;
    }
}

TEST(SpotFX, AHigherModeOnTargetPopsAgainALowerOneDoesNot) {
    tBus bus;
    cSpotFX spot;
    bus.step(spot);
    // Uses player 1, while the test above uses player 0, so both star records go through the pop
    // logic.
    spot.update(1, true, kStarAt, true, 1, false);
    RunStar(bus, spot, 1, 2.0f);
    spot.update(1, true, kStarAt, true, 2, false);
    EXPECT_FLOAT_EQ(spot.m_stars[1].overshoot, cSpotFX::kOvershoot);
    RunStar(bus, spot, 1, 2.0f);
    spot.update(1, true, kStarAt, true, 0, false);
    // Dropping from mode 2 to mode 0 changes the target height at once but sets the overshoot to
    // 1, so the band moves there without a pop.
    EXPECT_FLOAT_EQ(spot.m_stars[1].overshoot, 1.0f);
    EXPECT_FLOAT_EQ(spot.m_stars[1].targetHeight, 30.511518f);
}

TEST(SpotFX, ColoursFollowTheDancerCount) {
    struct tCase {
        int32_t player;
        bool single;
        const tARGB* colour;
    };
    // A single dancer gets the same colour whichever player she is; with two dancers each player
    // has a colour of her own.
    const tCase cases[] = {{0, true, &kSpotColorSingle},
                           {1, true, &kSpotColorSingle},
                           {0, false, &kSpotColorMulti1},
                           {1, false, &kSpotColorMulti2}};
    for (const tCase& c : cases) {
        cSpotFX spot;
        // An alpha that update() would not choose itself, so the last check shows that only red,
        // green and blue are copied and the animated alpha is kept.
        spot.m_stars[c.player].colour.a = 0.25f;
        // The colour is taken even for a star that is not shown.
        spot.update(c.player, false, kStarAt, false, 0, c.single);
        const tARGB& got = spot.m_stars[c.player].colour;
        EXPECT_FLOAT_EQ(got.r, c.colour->r) << c.player << c.single;
        EXPECT_FLOAT_EQ(got.g, c.colour->g) << c.player << c.single;
        EXPECT_FLOAT_EQ(got.b, c.colour->b) << c.player << c.single;
        EXPECT_FLOAT_EQ(got.a, 0.25f) << c.player << c.single;
    }
}

TEST(SpotFX, ResetLaysTheMiniStarsOutFromTheSharedSeed) {
    const uint32_t saved = gFXRandSeed;
    gFXRandSeed = 0x047CCB19u;
    cSpotFX spot;
    // The constructor has just used up draws from this seed. Setting it again lets the loop replay
    // the same sequence, so it has to draw size, angle and distance in exactly the constructor's
    // order.
    gFXRandSeed = 0x047CCB19u;
    for (int k = 0; k < cSpotFX::kMiniStars; ++k) {
        // Subtracting 1 brings the draw into the range from 0 up to but not including 1, which the
        // bounds on the half size below rely on.
        const float size = FXRandDraw() - 1.0f;
        const float angle = FXRandDraw() - 1.0f;
        const float distance = FXRandDraw() - 1.0f;
        const cSpotFX::tSpotMiniStar& mini = spot.m_miniStars[k];
        EXPECT_FLOAT_EQ(mini.halfSize, 20.212955f - 8.0f * size) << k;
        EXPECT_FLOAT_EQ(mini.distance, 108.09816f - 30.0f * distance) << k;
        // The mini stars are spread evenly round a full circle and each is shifted by at most
        // about 0.248 radians. For k = 3 the centre is 1.5708, so the angle lies between about
        // 1.323 and 1.819.
        const float centre = 6.2831855f * static_cast<float>(k) / 12.0f;
        EXPECT_FLOAT_EQ(mini.angle, centre + 0.24794042f - 0.49588084f * angle) << k;
        // A draw of 0 gives the upper bound itself, while a draw of 1 does not occur, so 20.212955
        // - 8 = 12.212955 is excluded.
        EXPECT_GT(mini.halfSize, 12.212955f) << k;
        EXPECT_LE(mini.halfSize, 20.212955f) << k;
    }
    EXPECT_EQ(spot.m_stars[0].mode, cSpotFX::kStarMode0);
    // The seed is shared by the effects, so it is put back for the tests that run later.
    gFXRandSeed = saved;
}

TEST(SpotFX, PassesPerStarAndAnInactiveStarKeepsItsTimer) {
    struct tCase {
        const char* what;
        bool active;
        bool onTarget;
        int32_t mode;
        int elements;  // on layer 7
    };
    // Two elements is the normal count. The third needs both mode 2 and being on target, and the
    // second row shows that the mode alone is not enough.
    const tCase cases[] = {{"mode 0 on target", true, true, 0, 2},
                           {"mode 2 off target", true, false, 2, 2},
                           {"mode 2 on target", true, true, 2, 3},
                           {"inactive", false, true, 2, 0}};
    for (const tCase& c : cases) {
        WithManager([&c](cNGCGraphicsMan&) {
            tBus bus;
            cSpotFX spot;
            bus.step(spot);
            // The star is first shown in every case, so the inactive row tests a star that is
            // switched off after it was running, not one that never started.
            spot.update(0, true, kStarAt, c.onTarget, c.mode, true);
            spot.update(0, c.active, kStarAt, c.onTarget, c.mode, true);
            const float timer = spot.m_stars[0].timer;
            bus.step(spot);
            // The timer moves on by one step even when the star is inactive; being inactive only
            // stops the drawing.
            EXPECT_FLOAT_EQ(spot.m_stars[0].timer, timer + cSpotFX::kStep) << c.what;
            // The tests count how much a layer grows, so elements that are already queued do not
            // disturb the result.
            const int before = gDeferMan.LayerCount(7);
            spot.render();
            ASSERT_EQ(gDeferMan.LayerCount(7), before + c.elements)
                << c.what << "\n"
                << support::DescribeQueue(gDeferMan);
            for (int i = before; i < gDeferMan.LayerCount(7); ++i) {
                const support::ProbedElement e = support::ProbeElement(gDeferMan.Layer(7)[i]);
                EXPECT_EQ(e.className, "tTEXElement") << c.what;
                EXPECT_GE(e.matrix, 0) << c.what;
                EXPECT_EQ(e.asort, 3u) << c.what;
                EXPECT_EQ(e.zwrite, 1u) << c.what;
                // The passes differ in their blend setting: the second element uses 5, the first
                // and, where there is one, the third use 7.
                EXPECT_EQ(e.ablend, i == before + 1 ? 5u : 7u) << c.what;
            }
        });
    }
}

TEST(DiscoBallFX, BlinkBrightnessFollowsTheQuickSine) {
    // Half a sine wave over the blink, symmetric about frame 5. The quick sine is an
    // approximation: frame 1 gives 0.309034 where the exact sine of 18 degrees is 0.309017, so
    // replacing it by the library's sine would miss the tolerance of 1e-5.
    const float expected[10] = {0.0f,      0.309034f, 0.587875f, 0.809125f, 0.950974f,
                                0.999998f, 0.950974f, 0.809125f, 0.587875f, 0.309034f};
    for (int frame = 0; frame < 10; ++frame) {
        EXPECT_NEAR(cDiscoBallFX::BlinkBrightness(frame, 10), expected[frame], 1e-5f) << frame;
    }
}

TEST(DiscoBallFX, SpritesWaitTheirDelayThenBlink) {
    // The glints draw their places from the game's random numbers, a
    // console service.
    support::RunOnMachine([] {
        cDiscoBallFX disco;
        ASSERT_EQ(disco.m_count, 40);
        for (int k = 0; k < disco.m_count; ++k) {
            EXPECT_GE(disco.m_glitters[k].startDelay, 93) << k;
            EXPECT_LE(disco.m_glitters[k].startDelay, 499) << k;
            EXPECT_GE(disco.m_glitters[k].size, 10) << k;
            EXPECT_LT(disco.m_glitters[k].size, 20) << k;
        }
        cDiscoBallFX::tGlitter& g = disco.m_glitters[0];
        // Shortens the wait from at least 93 updates to 2, so the blink can be followed from its
        // start.
        g.startDelay = 2;
        disco.update();
        disco.update();
        // Both updates go into the delay, and the blink's first frame comes with the third.
        EXPECT_EQ(g.frame, 0);
        EXPECT_FLOAT_EQ(g.brightness, 0.0f);
        std::vector<float> seen;
        // Eleven updates cover one blink and the start of the next: entries 0 to 8 hold frames 1
        // to 9, entry 9 is the dark end, and entry 10 is frame 1 again. The delay is not waited
        // out a second time.
        for (int i = 0; i < 11; ++i) {
            disco.update();
            seen.push_back(g.brightness);
        }
        for (int frame = 1; frame < 10; ++frame) {
            EXPECT_FLOAT_EQ(seen[frame - 1], cDiscoBallFX::BlinkBrightness(frame, 10)) << frame;
        }
        // Frame 10 ends the blink dark and asks for a new place.
        EXPECT_FLOAT_EQ(seen[9], 0.0f);
        // update() only raises this request. It is still set one update later because the new
        // place is chosen when the glint is drawn.
        EXPECT_TRUE(g.needsNewPosition);
        EXPECT_FLOAT_EQ(seen[10], cDiscoBallFX::BlinkBrightness(1, 10));

        cRenderToggles::m_DisableDiscoBall = 1;
        const int frame = g.frame;
        disco.update();
        // The toggle freezes the glints where they are instead of resetting them. It is a static
        // switch, so it has to be cleared again for other tests.
        EXPECT_EQ(g.frame, frame);
        cRenderToggles::m_DisableDiscoBall = 0;
    });
}

TEST(DiscoBallFX, DrawsOneSpritePerGlintOnlyAroundABall) {
    WithManager([](cNGCGraphicsMan&) {
        cDiscoBallFX disco;
        const int before = gDeferMan.LayerCount(5);
        // No world, so no ball.
        disco.render();
        EXPECT_EQ(gDeferMan.LayerCount(5), before);

        for (int k = 0; k < disco.m_count; ++k) {
            // Marks the waits as over, since a glint still in its delay might not be drawn and the
            // count below expects all of them.
            disco.m_glitters[k].delayCounter = disco.m_glitters[k].startDelay;
        }
        const t4Vector centre(100.0f, 50.0f, 300.0f, 1.0f);
        // Calls the drawing step directly with a chosen centre, because without a world render()
        // finds no ball to draw around.
        disco.RenderGlitterAround(centre);
        EXPECT_EQ(gDeferMan.LayerCount(5), before + disco.m_count);
        for (int k = 0; k < disco.m_count; ++k) {
            const t4Vector& offset = disco.m_glitters[k].offset;
            const float length =
                std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
            // A glint's offset is relative to the ball, and a new place always lies on the sphere
            // of radius kRadius.
            EXPECT_NEAR(length, cDiscoBallFX::kRadius, 1e-3f) << k;
            // Drawing has answered the request for a new place, so the glint stays put until its
            // next blink ends.
            EXPECT_FALSE(disco.m_glitters[k].needsNewPosition) << k;
        }
        const support::ProbedElement e =
            support::ProbeElement(gDeferMan.Layer(5)[gDeferMan.LayerCount(5) - 1]);
        EXPECT_EQ(e.ablend, 7u);
        EXPECT_EQ(e.ztest, 4u);
    });
}

// A texture for the effect slot an emitter draws with (an emitter without
// one draws nothing).
void BindEmitterTexture(cNGCGraphicsMan& man, int slot) {
    // The slot has to match the one the emitter uses: 6 for the stage particles, as block 4's
    // texture field shows, and 30 for the tokens.
    man.setEffectTexMap(slot, man.RenderTextureCreate(8, 8, GM_TEXFMT_COPY_R8, 0));
}

TEST(StageParticles, OnlyStageTwoRunsBlocksFourAndFive) {
    const eStage saved = cCommonBE::Data.stage;
    struct tCase {
        int32_t stage;
        int32_t slot0, slot1;
    };
    // Stage 2 is the only row with particles; the value 6 in the other rows means that the slot
    // has no block. Stage -1 checks that a value below the valid stages also ends up without
    // particles.
    const tCase cases[] = {{2, 4, 5}, {0, 6, 6}, {1, 6, 6}, {3, 6, 6}, {-1, 6, 6}};
    for (const tCase& c : cases) {
        WithManager([&c](cNGCGraphicsMan& man) {
            BindEmitterTexture(man, 6);
            // The stage has to be set before the object is made, because the active blocks are
            // already chosen when the constructor returns.
            cCommonBE::Data.stage = static_cast<eStage>(c.stage);
            cStageParticles particles;
            EXPECT_EQ(particles.m_active[0], c.slot0) << c.stage;
            EXPECT_EQ(particles.m_active[1], c.slot1) << c.stage;
            EXPECT_EQ(particles.m_active[2], cStageParticles::kNone) << c.stage;
            EXPECT_EQ(particles.m_active[3], cStageParticles::kNone) << c.stage;
            const bool runs = c.slot0 != cStageParticles::kNone;
            for (int32_t block = 0; block < cStageParticles::kBlocks; ++block) {
                const bool setUp = particles.m_emitters[block].isSetUp != 0;
                // Only the emitters of the blocks in use are set up; the others stay untouched on
                // every stage.
                EXPECT_EQ(setUp, runs && (block == 4 || block == 5)) << c.stage << " " << block;
            }
            const int before = gDeferMan.LayerCount(cStageParticles::kParticleLayer);
            particles.update();
            particles.render();
            // The exact number of queued elements is not fixed here, only that the layer grows
            // when blocks run and does not grow when none do.
            EXPECT_EQ(gDeferMan.LayerCount(cStageParticles::kParticleLayer) > before, runs)
                << c.stage;
        });
    }
    // The stage is global game data, so the earlier value is restored.
    cCommonBE::Data.stage = saved;
}

TEST(StageParticles, BlocksCarryTheirWordsAndUnusedOnesAreZero) {
    // The stage is not set here: the parameter blocks have to be filled in whichever stage is
    // current, since the stage only decides which of them run.
    cStageParticles particles;
    const tParticleData& four = particles.m_blocks[4];
    EXPECT_EQ(four.particlesPerFrame, 1);
    EXPECT_EQ(four.blurSamples, 8);
    EXPECT_FLOAT_EQ(four.origin.x, 710.2773f);
    EXPECT_FLOAT_EQ(four.terminalVelocity.z, 23.277826f);
    EXPECT_FLOAT_EQ(four.colourVariation2.b, 0.15451635f);
    EXPECT_EQ(four.texture, 6);
    const tParticleData& five = particles.m_blocks[5];
    EXPECT_FLOAT_EQ(five.extentA.y, -1248.6179f);
    EXPECT_FLOAT_EQ(five.colourVariation2.r, 0.0f);
    EXPECT_FLOAT_EQ(five.endSize, 41.07365f);
    // Blocks 0 to 3 are not used. Fields from the start to the end of the record are sampled, so a
    // partly filled block would show up.
    for (int32_t block = 0; block < 4; ++block) {
        const tParticleData& b = particles.m_blocks[block];
        EXPECT_EQ(b.particlesPerFrame, 0) << block;
        EXPECT_FLOAT_EQ(b.origin.x, 0.0f) << block;
        EXPECT_FLOAT_EQ(b.startColour.a, 0.0f) << block;
        EXPECT_EQ(b.ownerWords[0], 0u) << block;
    }
}

TEST(TokenParticles, ATokenEmitsForThirteenUpdatesAndEndsAfterAge180) {
    WithManager([](cNGCGraphicsMan& man) {
        BindEmitterTexture(man, 30);
        cTokenParticles tokens;
        cTokenParticles::tTokenRecord& token = tokens.m_tokens[3];
        // The test plays the part of the code that starts a token: it marks the record active and
        // assigns an emitter by hand. Token 3 uses emitter 0, which shows that the two indices are
        // independent.
        token.active = true;
        token.emitterIndex = 0;
        token.position = t4Vector(1.0f, 2.0f, 3.0f, 1.0f);
        cDynamicColourEmitter& emitter = tokens.m_emitter[0];
        bool emitted[2] = {false, false};
        int drawnWhileMoving = -1;
        while (token.active) {
            // Both are read before update(), which moves them on. The slot has to be the one this
            // update is about to write, or the check would look at the wrong entry of the ring.
            const int32_t age = token.age;
            const int32_t slot = emitter.slot;
            tokens.update();
            ASSERT_TRUE(token.setUp);
            ASSERT_TRUE(emitter.HasRing());
            if (age == 12 || age == 13) {
                // A w above 0 marks a ring slot that received particles. Ages 0 to 12 make
                // thirteen emitting updates, so age 12 must emit and age 13 must not.
                emitted[age - 12] = emitter.slotFrames[slot].w > 0.0f;
            }
            if (age == 20) {
                const int before = gDeferMan.LayerCount(cTokenParticles::kLayer);
                tokens.render();
                // At age 20 the token no longer emits but is still active, so its earlier
                // particles must be drawn, as a single element.
                drawnWhileMoving = gDeferMan.LayerCount(cTokenParticles::kLayer) - before;
            }
            // Also keeps the loop finite: a token that never ended would fail here on the update
            // after age 180.
            ASSERT_LE(age, 180);
        }
        EXPECT_TRUE(emitted[0]);
        EXPECT_FALSE(emitted[1]);
        EXPECT_EQ(drawnWhileMoving, 1);
        EXPECT_EQ(token.age, 181);
        EXPECT_FALSE(token.active);
        // Ending clears only the active flag. The record stays set up, so particles that are still
        // in flight can go on being drawn.
        EXPECT_TRUE(token.setUp);
        EXPECT_EQ(DS_GET(emitter.drawState, 1, ZTEST), 4u);

        // Only reset() gives the emitter back and clears the age, after which the record can be
        // used for a new token.
        tokens.reset();
        EXPECT_EQ(token.emitterIndex, cTokenParticles::kNoEmitter);
        EXPECT_FALSE(token.setUp);
        EXPECT_EQ(token.age, 0);
    });
}

TEST(TokenParticles, AnEndedTokenDrawsItsParticlesUntilReset) {
    WithManager([](cNGCGraphicsMan& man) {
        BindEmitterTexture(man, 30);
        cTokenParticles tokens;
        cTokenParticles::tTokenRecord& token = tokens.m_tokens[0];
        token.active = true;
        token.emitterIndex = 0;
        for (int i = 0; i < 5; ++i) {
            tokens.update();
        }
        // Ends the token by hand after five updates, while it would still be emitting, so there
        // are particles left to draw.
        token.active = false;
        const int before = gDeferMan.LayerCount(cTokenParticles::kLayer);
        tokens.render();
        EXPECT_EQ(gDeferMan.LayerCount(cTokenParticles::kLayer), before + 1);
        tokens.reset();
        tokens.render();
        // The count is the same as before the last render, so the reset token added nothing.
        EXPECT_EQ(gDeferMan.LayerCount(cTokenParticles::kLayer), before + 1);
    });
}

TEST(TokenParticles, AnActiveTokenWithoutAnEmitterIsSkipped) {
    WithManager([](cNGCGraphicsMan&) {
        cTokenParticles tokens;
        // The emitter index is left as the constructor set it. update() must then leave the record
        // alone, neither setting it up nor letting it age.
        tokens.m_tokens[0].active = true;
        tokens.update();
        EXPECT_FALSE(tokens.m_tokens[0].setUp);
        EXPECT_EQ(tokens.m_tokens[0].age, 0);
        const int before = gDeferMan.LayerCount(cTokenParticles::kLayer);
        tokens.render();
        EXPECT_EQ(gDeferMan.LayerCount(cTokenParticles::kLayer), before);
    });
}

// A transition object that records the opacities it was drawn with.
class cRecordingTransition final : public cTransitionObj {
public:
    // Both pointers are borrowed. The vector and the counter must outlive this object, whose
    // destructor still writes to the counter.
    explicit cRecordingTransition(std::vector<float>* drawn, int* destroyed)
        : mDrawn(drawn), mDestroyed(destroyed) {}
    ~cRecordingTransition() override { ++*mDestroyed; }
    void render(float opacity) override { mDrawn->push_back(opacity); }

private:
    std::vector<float>* mDrawn;
    int* mDestroyed;
};

// A game whose current view can be set.
class cViewGame final : public iTransitionGame {
public:
    int32_t currentView() override { return view; }
    int32_t missionControlState() override { return state; }
    int32_t view = 0;
    int32_t state = 0;
};

// Declared before the manager it starts: a manager still running at its end
// deletes the recording objects, which count into `destroyed`.
struct tTransitionRun {
    std::vector<float> first;
    std::vector<float> second;
    int destroyed = 0;
    void start(cTransitionMan& man, float in, float hold, float out) {
        man.m_fadeIn = in;
        man.m_holdTime = hold;
        man.m_fadeOut = out;
        // The manager owns the two objects from here on and deletes them when the transition ends
        // or when it is itself destroyed.
        man.m_first = new cRecordingTransition(&first, &destroyed);
        man.m_second = new cRecordingTransition(&second, &destroyed);
        man.m_time = 0.0f;
        man.m_active = true;
    }
};

TEST(TransitionMan, PhasesEndAfterTheirLengthAndSnapTheCameraWhileOpaque) {
    WithManager([](cNGCGraphicsMan&) {
        tWPImageSource source = effectstest::EmptySource();
        source.slots[18] = effectstest::EverywhereLayer(18, {{"IrradianceR", 0.5}});
        effectstest::tPaintedStage stage(source);
        cViewGame game;
        SetTransitionGame(&game);
        tTransitionRun run;
        cTransitionMan man(3, 0);
        // The constructor enters the manager in a table under its view number, its second
        // argument. The check after the block shows that the destructor takes it out again.
        EXPECT_EQ(cTransitionMan::getTransitionMan(0), &man);
        run.start(man, 0.5f, 1.0f, 0.5f);
        int updates = 0;
        int snaps = 0;
        while (man.m_active && updates < 1000) {
            man.update();
            ++updates;
            // The update that ends the transition has already deleted both objects, so there is
            // nothing left to draw or measure.
            if (!man.m_active) {
                break;
            }
            // A refresh takes the record out of its snapped state; the
            // overlay's render snaps it again while at least 0.93 opaque.
            cRenderStateMan::update(kRenderStateView0, 10.0f, 10.0f, kWPFreshDistance);
            ASSERT_FALSE(effectstest::tPaintedStage::Fresh(kRenderStateView0));
            // Read before render() to predict whether this frame will snap the record. The
            // argument is optional, and null means that the drawing object is not wanted.
            const float a = man.opacity(nullptr);
            man.render();
            const bool snapped = effectstest::tPaintedStage::Fresh(kRenderStateView0);
            EXPECT_EQ(snapped, a >= cTransitionMan::kOpaqueEnough) << man.m_time;
            snaps += snapped ? 1 : 0;
        }
        // 2.0 s of 1/60 s updates: the 120th (float sums may need one more).
        EXPECT_GE(updates, 120);
        EXPECT_LE(updates, 121);
        EXPECT_FALSE(man.m_active);
        EXPECT_EQ(run.destroyed, 2);
        EXPECT_EQ(man.m_first, nullptr);
        ASSERT_FALSE(run.first.empty());
        ASSERT_FALSE(run.second.empty());
        // The first drawing comes after one update, at 1/60 s of a 0.5 s fade-in: (1/60) / 0.5 =
        // 1/30.
        EXPECT_NEAR(run.first.front(), 1.0f / 30.0f, 1e-4f);
        EXPECT_FLOAT_EQ(*std::max_element(run.first.begin(), run.first.end()), 1.0f);
        // The last drawn frame is at about 119/60 s, which leaves (2 - 1.9833) / 0.5 = 0.033.
        EXPECT_LT(run.second.back(), 0.05f);
        // Above 0.93 from 0.465 s of the fade-in to 1.535 s of the fade-out.
        EXPECT_NEAR(snaps, 64, 2);
        // The game is a local object, so the global pointer to it is cleared before it goes out of
        // scope. The other tests that install a game do the same.
        SetTransitionGame(nullptr);
    });
    EXPECT_EQ(cTransitionMan::getTransitionMan(0), nullptr);
}

TEST(TransitionMan, HoldFlagStopsTimeUntilEndTransition) {
    WithManager([](cNGCGraphicsMan&) {
        tTransitionRun run;
        cTransitionMan man(3, 1);
        run.start(man, 0.5f, 1.0f, 0.5f);
        man.m_holdAtEnd = true;
        // Six hundred updates are about ten seconds, far beyond the transition's two seconds, so
        // the time can only be held and not merely late.
        for (int i = 0; i < 600; ++i) {
            man.update();
        }
        EXPECT_TRUE(man.m_active);
        // The time stops exactly at the end of the hold, 0.5 + 1.0, and does not enter the
        // fade-out.
        EXPECT_FLOAT_EQ(man.m_time, 1.5f);
        man.EndTransition();
        EXPECT_FALSE(man.m_active);
        // The hold flag is cleared together with the objects, so it does not carry over into the
        // next transition.
        EXPECT_FALSE(man.m_holdAtEnd);
        EXPECT_EQ(run.destroyed, 2);
        // Ending twice does nothing more.
        man.EndTransition();
        EXPECT_EQ(run.destroyed, 2);
    });
}

TEST(TransitionMan, OnlyTheCurrentViewsOverlayDraws) {
    WithManager([](cNGCGraphicsMan&) {
        cViewGame game;
        SetTransitionGame(&game);
        tTransitionRun run0;
        tTransitionRun run1;
        cTransitionMan view0(3, 0);
        cTransitionMan view1(3, 1);
        run0.start(view0, 0.5f, 1.0f, 0.5f);
        run1.start(view1, 0.5f, 1.0f, 0.5f);
        view0.render();
        view1.render();
        // At time 0 the opacity is still 0, yet the object of the current view is drawn; only the
        // view decides here, not the opacity.
        EXPECT_EQ(run0.first.size(), 1u);
        EXPECT_TRUE(run1.first.empty());
        game.view = 1;
        view0.render();
        view1.render();
        EXPECT_EQ(run0.first.size(), 1u);
        EXPECT_EQ(run1.first.size(), 1u);
        SetTransitionGame(nullptr);
    });
}

TEST(TransitionMan, OpacityOfEachPhaseAndZeroLengthPhases) {
    struct tCase {
        const char* what;
        float in, hold, out, time;
        bool first, second;
        float opacity;
        int drawer;  // 1 first, 2 second
    };
    // The fade-out runs from 1.5 to 2.0, so at 1.75 it gives (2.0 - 1.75) / 0.5 = 0.5. Without a
    // second object the first stays opaque. Without a first object the fade-in is left out: the
    // hold ends at 1.0, and 1.25 is halfway through the fade-out. Phases of length zero must give
    // 1 or 0 at their border, not a division by zero.
    const tCase cases[] = {
        {"fading in", 0.5f, 1.0f, 0.5f, 0.25f, true, true, 0.5f, 1},
        {"holding", 0.5f, 1.0f, 0.5f, 1.0f, true, true, 1.0f, 1},
        {"fading out", 0.5f, 1.0f, 0.5f, 1.75f, true, true, 0.5f, 2},
        {"no second object", 0.5f, 1.0f, 0.5f, 1.75f, true, false, 1.0f, 1},
        {"no first object", 0.5f, 1.0f, 0.5f, 1.25f, false, true, 0.5f, 2},
        {"no fade-in", 0.0f, 1.0f, 0.5f, 0.0f, true, true, 1.0f, 1},
        {"no fade-in, no second", 0.0f, 1.0f, 0.5f, 0.5f, true, false, 1.0f, 1},
        {"no fade-out", 0.5f, 1.0f, 0.0f, 1.5f, true, true, 0.0f, 2},
        {"no fade-out, no first", 0.5f, 1.0f, 0.0f, 1.0f, false, true, 0.0f, 2},
    };
    for (const tCase& c : cases) {
        tTransitionRun run;
        cTransitionMan man(3, 0);
        run.start(man, c.in, c.hold, c.out);
        if (!c.first) {
            // The manager would delete the object later, so its pointer is cleared together with
            // this delete to avoid a second one.
            delete man.m_first;
            man.m_first = nullptr;
        }
        if (!c.second) {
            delete man.m_second;
            man.m_second = nullptr;
        }
        man.m_time = c.time;
        // opacity() also reports which object draws the frame, and render() needs the two to
        // belong together.
        cTransitionObj* drawer = nullptr;
        EXPECT_FLOAT_EQ(man.opacity(&drawer), c.opacity) << c.what;
        EXPECT_EQ(drawer, c.drawer == 1 ? man.m_first : man.m_second) << c.what;
    }
}

TEST(TransitionMan, AutomaticLayerFollowsMissionControl) {
    cViewGame game;
    SetTransitionGame(&game);
    cTransitionMan man(3, 0);
    // The layer is automatic until m_layer is set: mission control state 0 gives the play layer
    // and state 1 the loading layer. A layer set by hand takes precedence, as 9 shows below.
    EXPECT_EQ(man.drawLayer(), cTransitionMan::kPlayLayer);
    game.state = 1;
    EXPECT_EQ(man.drawLayer(), cTransitionMan::kLoadingLayer);
    man.m_layer = 9;
    EXPECT_EQ(man.drawLayer(), 9);
    SetTransitionGame(nullptr);
}

TEST(TransitionMan, EndedGrabIsReleasedThreeGPUFramesLater) {
    WithManager([](cNGCGraphicsMan& graphics) {
        tTransitionRun run;
        cTransitionMan man(3, 0);
        run.start(man, 0.5f, 1.0f, 0.5f);
        ASSERT_GE(graphics.CreateScreenGrabTexture(man.m_grab, 64, 64, -1,
                                                   static_cast<eGMTexelFormat>(14), nullptr),
                  0);
        // The id is copied now because the grab record may change on release, and the test still
        // has to ask about this texture afterwards.
        const int texture = man.m_grab.id;
        ASSERT_NE(texture, -1);
        man.m_useGrab = true;
        man.m_grabPending = true;
        const uint32_t frame = cNGCSyncMan::mNumGPUFrame;
        man.EndTransition();
        // Ending the transition stops the use of the grab at once but only schedules its release,
        // because GPU frames already under way may still read the texture.
        EXPECT_TRUE(man.m_grabReleasePending);
        EXPECT_FALSE(man.m_useGrab);
        man.update();
        // The frame counter has not moved since the end, so this update must keep the texture.
        EXPECT_TRUE(graphics.TextureInUse(texture));
        // Moves the GPU frame counter by hand, since no real frames are drawn in this test. The
        // old value is restored at the end because the counter is static.
        cNGCSyncMan::mNumGPUFrame = frame + 3;
        man.update();
        EXPECT_FALSE(man.m_grabReleasePending);
        EXPECT_FALSE(graphics.TextureInUse(texture));
        cNGCSyncMan::mNumGPUFrame = frame;
    });
}

// Links three halo records the way a lens manager keeps them.
struct tLensList {
    tLensList() {
        for (int k = 0; k < 3; ++k) {
            // Each record owns a small node that points to the previous and the next record, not
            // to their nodes. The first record has no previous one and the last has no next one.
            records[k].m_lensEffect = new tLensFxNode{k > 0 ? &records[k - 1] : nullptr,
                                                      k < 2 ? &records[k + 1] : nullptr};
        }
        lens.m_first = &records[0];
    }
    cLensFxMan lens;
    tHaloRecord records[3];
};

TEST(LensFxMan, DeletingLinksKeepsTheListWhole) {
    {
        cLensFxMan lens;
        tHaloRecord only;
        only.m_lensEffect = new tLensFxNode{};
        lens.m_first = &only;
        // Removing the only record empties the list. The node is deleted as well, and the record's
        // pointer to it is cleared, while the record itself stays with its owner.
        lens.DeleteHaloRecord(&only);
        EXPECT_EQ(lens.m_first, nullptr);
        EXPECT_EQ(only.m_lensEffect, nullptr);
    }
    {
        tLensList list;
        list.lens.DeleteHaloRecord(&list.records[0]);
        // When the head goes, the manager's own pointer has to move on and the new head must
        // forget its predecessor.
        EXPECT_EQ(list.lens.m_first, &list.records[1]);
        EXPECT_EQ(list.records[1].m_lensEffect->previous, nullptr);
        EXPECT_EQ(list.records[0].m_lensEffect, nullptr);
    }
    {
        tLensList list;
        list.lens.DeleteHaloRecord(&list.records[1]);
        EXPECT_EQ(list.lens.m_first, &list.records[0]);
        // The neighbours of a removed middle record are joined in both directions; if one side
        // were missed, a walk that way would reach a record without a node.
        EXPECT_EQ(list.records[0].m_lensEffect->next, &list.records[2]);
        EXPECT_EQ(list.records[2].m_lensEffect->previous, &list.records[0]);
        EXPECT_EQ(list.records[1].m_lensEffect, nullptr);
    }
    {
        tLensList list;
        list.lens.DeleteAllHaloRecords();
        EXPECT_EQ(list.lens.m_first, nullptr);
        // Clearing the list must also detach each record, so none of them keeps a pointer to a
        // deleted node.
        for (const tHaloRecord& record : list.records) {
            EXPECT_EQ(record.m_lensEffect, nullptr);
        }
    }
}

TEST(LensFxMan, DestroyingTheManagerClearsTheSunFlag) {
    cLensFxMan::mbDrawSun = true;
    { cLensFxMan lens; }
    EXPECT_FALSE(cLensFxMan::mbDrawSun);
    // The flag is static, so it is set to true again for the code that runs after this test.
    cLensFxMan::mbDrawSun = true;
}

}  // namespace

namespace {

// A stage host whose dancer 0 stands where the test puts her and whose star
// is a real spotlight effect.
class cStarHost final : public iDanceStageHost {
public:
    bool dancerWorldPosition(int32_t dancer, t4Vector* position) const override {
        // Reports a position for dancer 0 only. Any other dancer, or a missing output pointer,
        // gets false and nothing is written.
        if (dancer != 0 || position == nullptr) {
            return false;
        }
        *position = at;
        return true;
    }
    iSpotFX* spotFX() const override { return &spot; }
    t4Vector at{100.0f, 0.0f, 0.0f, 1.0f};
    // Mutable because spotFX() is const but hands out a pointer through which the spotlight
    // changes the star.
    mutable cSpotFX spot;
};

TEST(SpotFX, TheDanceSpotlightEasesOnceTheStarIsShown) {
    const tBEGameType saved = cCommonBE::Data.gameType;
    cCommonBE::Data.gameType = kGameTypeDance;
    cStarHost host;
    SetDanceStageHost(&host);
    // Made after the host is installed and the game type is set, so both are in place whenever the
    // spotlight asks for them.
    Spotlight light(static_cast<eDancer>(0), kGameTypeDance);
    // One step early: the star waits under the dancer; not shown yet, so it
    // jumps there.
    light.Update(nullptr, true, true, false, t2Vector(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(light.GetPosition().x, 100.0f);
    // One Update() both places the star and shows it, and this is what makes the next call ease
    // instead of jump.
    EXPECT_TRUE(host.spot.isActive(0));
    EXPECT_FLOAT_EQ(host.spot.m_stars[0].position.x, 100.0f);
    // Shown now: a tenth of the way towards her new place each frame.
    host.at = t4Vector(200.0f, 0.0f, 0.0f, 1.0f);
    light.Update(nullptr, true, true, false, t2Vector(0.0f, 0.0f));
    // A tenth of the remaining way: 100 + (200 - 100) * 0.1 = 110.
    EXPECT_FLOAT_EQ(light.GetPosition().x, 110.0f);
    // The star is given the eased position of the light and not the dancer's own place, which
    // would be 200.
    EXPECT_FLOAT_EQ(host.spot.m_stars[0].position.x, 110.0f);
    // One dancer on the stage: the single colour.
    EXPECT_FLOAT_EQ(host.spot.m_stars[0].colour.r, kSpotColorSingle.r);
    SetDanceStageHost(nullptr);
    cCommonBE::Data.gameType = saved;
}

}  // namespace
