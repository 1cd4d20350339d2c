// The beat ball: timing of its phase, the path of each metronome type, the
// shake walk, the trail and the ends it draws.

#include <cmath>
#include <map>
#include <vector>

#include "core/hash/console_rand.h"
#include "hud/HUDElement_Metronome.h"
#include "hud/hud_dance_services.h"
#include "hud_fakes.h"

namespace hudtest {
namespace {

// Seconds by which the phase runs ahead of the song time. The tests subtract it from the clock to
// land on an exact phase.
constexpr float kLead = 0.0502997264f;

class HudMetronome : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        SetHudDance(&dance);
        game.numBeats = 1000;  // the last beat at 499.5 s
        game.beatMs = 500.0f;
        MakeMan();
        // Each slot its own picture, 16 × 16.
        for (int slot = 97; slot <= 109; ++slot) {
            man->mTextureIds[slot] = 1000 + slot;
            graphics.sizes[1000 + slot] = {16, 16};
        }
    }
    void TearDown() override {
        SetHudDance(nullptr);
        HudTest::TearDown();
    }
    cHUDElement_Metronome& Show(int32_t type, int32_t beatMs, int player = 0) {
        man->DisplayElement(player, HUD_METRONOME, tUniVar32(type), tUniVar32(beatMs));
        return *static_cast<cHUDElement_Metronome*>(List(player).GetElement(HUD_METRONOME));
    }
    // The quads drawn with a sort key.
    std::vector<tQuad> Keyed(uint32_t key) const {
        // Sort keys tell the parts of the picture apart: 270 the two ends, 260 the pulse, 250 the
        // ring, and from 210 up the trail, newest first.
        std::vector<tQuad> out;
        for (const tQuad& quad : graphics.quads) {
            if (quad.sortKey == key) {
                out.push_back(quad);
            }
        }
        return out;
    }
    static float Width(const tQuad& quad) {
        float low = quad.v[0].pos.x, high = quad.v[0].pos.x;
        for (const tVkVertex& v : quad.v) {
            low = std::fmin(low, v.pos.x);
            high = std::fmax(high, v.pos.x);
        }
        return high - low;
    }
    // The width of the 16 × 16 ball drawn centred at `scale`.
    float WidthAt(float scale) {
        const size_t before = graphics.quads.size();
        // Draws a reference ball, measures it and takes it off the list again, so the recorded
        // frame stays as it was. Widths can then be compared without assuming how a scale turns
        // into pixels.
        cHUDElement::RenderTexture(1097, t2Vector(100.0f, 100.0f), tARGB(1.0f, 1.0f, 1.0f, 1.0f),
                                   t2Vector(scale, scale), 20);
        EXPECT_EQ(graphics.quads.size(), before + 1);
        const float width = Width(graphics.quads.back());
        graphics.quads.pop_back();
        return width;
    }
    static float CentreX(const tQuad& quad) {
        float sum = 0.0f;
        for (const tVkVertex& v : quad.v) {
            sum += v.pos.x;
        }
        return sum / 4.0f;
    }

    cHudNoDance dance;
};

TEST_F(HudMetronome, FastTrigonometryStaysCloseToTheLibrary) {
    // An integer counter keeps rounding errors from adding up; it covers -6.28 to 6.28, about one
    // turn each way.
    for (int i = -628; i <= 628; i += 7) {
        const float x = static_cast<float>(i) / 100.0f;
        EXPECT_NEAR(cHUDElement_Metronome::FastCos(x), std::cos(x), 2e-3f) << x;
        EXPECT_NEAR(cHUDElement_Metronome::FastSin(x), std::sin(x), 2e-3f) << x;
    }
}

TEST_F(HudMetronome, PhaseFromTheDisplayTime) {
    game.songTime = 10.0f;
    cHUDElement_Metronome& ball = Show(0, 500);
    EXPECT_FLOAT_EQ(ball.mBeatLength, 0.5f);
    EXPECT_FLOAT_EQ(ball.mReferenceTime, 10.0f);
    EXPECT_FLOAT_EQ(ball.mEndTime, 499.5f);
    // 10.1997 + 0.0503 = 10.25 s, which is 0.25 s after the reference; at 0.5 s a beat that is
    // phase 0.5.
    game.songTime = 10.1997f;
    man->Update();
    EXPECT_NEAR(ball.mPhase, 0.5f, 1e-4f);
    // Half a beat in, the swing is at 1 - cos(pi/4) of its way.
    EXPECT_NEAR(ball.mProgress, 1.0f - std::cos(3.14159265f / 4.0f), 2e-3f);
}

TEST_F(HudMetronome, RedisplayKeepsTheDirection) {
    game.songTime = 10.0f;
    cHUDElement_Metronome& ball = Show(0, 500);
    // Phase 1.3: on its way back.
    game.songTime = 10.0f + 1.3f * 0.5f - kLead;
    man->Update();
    ASSERT_NEAR(ball.mPhase, 1.3f, 1e-4f);
    man->DisplayElement(0, HUD_METRONOME, tUniVar32(0), tUniVar32(500));
    // The ball was in the second beat of its two-beat cycle, so the reference is set one beat into
    // the past. The phase then restarts at 1 + 0.0503 / 0.5, about 1.1, and not at 0.1, which
    // would turn the ball round.
    EXPECT_NEAR(ball.mReferenceTime, game.songTime - 0.5f, 1e-5f);
    man->Update();
    EXPECT_NEAR(ball.mPhase, 1.0f + kLead / 0.5f, 1e-4f);

    // Phase 2.2 is near the start of a cycle: no step back.
    game.songTime += 1.2f * 0.5f - kLead;
    // From 1 + kLead / 0.5 the clock has moved on by 1.2 - kLead / 0.5 beats, which gives 2.2; the
    // remainder 0.2 puts the ball in the first beat of a cycle.
    man->Update();
    ASSERT_NEAR(std::fmod(ball.mPhase, 2.0f), 0.2f, 1e-3f);
    man->DisplayElement(0, HUD_METRONOME, tUniVar32(0), tUniVar32(500));
    EXPECT_FLOAT_EQ(ball.mReferenceTime, game.songTime);
}

TEST_F(HudMetronome, EndsAndPulsesByType) {
    struct {
        int32_t type;
        float phase;
        bool leftHalf, rightHalf;  // the end shows the half base
        bool leftPulse, rightPulse;
    } cases[] = {
        {2, 0.2f, true, false, false, true},  {2, 1.2f, true, false, false, true},
        {0, 0.2f, false, false, true, false}, {0, 1.2f, false, false, false, true},
        {1, 0.2f, false, true, true, false},  {1, 1.2f, false, true, false, false},
    };
    // Type 2 has its half base on the left and type 1 on the right, in both beats. Type 0 has full
    // bases and its pulse changes sides with the beat, while type 1 pulses in the first beat only.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " phase " << c.phase);
        // A new manager for each case, so that no fade or trail carries over from the one before.
        delete man;
        man = nullptr;
        SetUp();
        game.songTime = 20.0f;
        Show(c.type, 500);
        game.songTime = 20.0f + c.phase * 0.5f - kLead;
        man->Update();
        graphics.quads.clear();
        man->Render();
        const std::vector<tQuad> bases = Keyed(270);
        ASSERT_EQ(bases.size(), 2u);
        const tQuad& left = CentreX(bases[0]) < CentreX(bases[1]) ? bases[0] : bases[1];
        const tQuad& right = CentreX(bases[0]) < CentreX(bases[1]) ? bases[1] : bases[0];
        EXPECT_EQ(left.texture == 1109, c.leftHalf);
        EXPECT_EQ(right.texture == 1109, c.rightHalf);
        EXPECT_EQ(right.texture == 1103, !c.rightHalf);
        const std::vector<tQuad> pulses = Keyed(260);
        const std::vector<tQuad> rings = Keyed(250);
        const size_t count = (c.leftPulse ? 1u : 0u) + (c.rightPulse ? 1u : 0u);
        ASSERT_EQ(pulses.size(), count);
        ASSERT_EQ(rings.size(), count);
        if (count == 1) {
            EXPECT_EQ(pulses[0].texture, 1105);
            EXPECT_EQ(rings[0].texture, 1107);
            const bool pulseOnRight = CentreX(pulses[0]) > (CentreX(left) + CentreX(right)) / 2;
            EXPECT_EQ(pulseOnRight, c.rightPulse);
        }
    }
}

TEST_F(HudMetronome, SecondPlayerUsesItsOwnEnds) {
    game.songTime = 20.0f;
    Show(0, 500, 1);
    man->Update();
    man->Render();
    const std::vector<tQuad> bases = Keyed(270);
    ASSERT_EQ(bases.size(), 2u);
    // The second player's pictures are one slot after the first's: 1104 for 1103, 1106 for 1105
    // and 1108 for 1107.
    EXPECT_EQ(bases[0].texture, 1104);
    ASSERT_EQ(Keyed(260).size(), 1u);
    EXPECT_EQ(Keyed(260)[0].texture, 1106);
    EXPECT_EQ(Keyed(250)[0].texture, 1108);
}

TEST_F(HudMetronome, ShakingBallStaysInItsFunnel) {
    // A fixed seed makes the random walk the same on each run.
    crt::srand(7);
    game.songTime = 30.0f;
    cHUDElement_Metronome& ball = Show(0, 500);
    ball.mSabotaged = 1;
    constexpr float k = 0.10024795f;
    float nearEnd = 0.0f;
    for (int step = 0; step < 10000; ++step) {
        // A step is 0.0013 s or 0.0026 beats, so the 10000 steps cover 26 beats.
        game.songTime = 30.0f + static_cast<float>(step) * 0.0013f;
        man->Update();
        const float f = std::fmod(ball.mPhase, 1.0f);
        const float v = ball.mWander;
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        ASSERT_GE(ball.mProgress, 0.0f);
        ASSERT_LE(ball.mProgress, 1.0f);
        // The funnel closes at both ends of a beat. At f = 0.05 the wander may be at most 0.05 /
        // 0.1002, about 0.5, and at f = 0.95 it must be at least about 0.5; between f = k and f =
        // 1 - k both limits lie outside 0 to 1 and leave it free. At f = 0.99 the lower limit is
        // 0.9002, hence the 0.9 below.
        ASSERT_LE(v, f / k + 1e-6f) << step;
        ASSERT_GE(v, 1.0f - (1.0f - f) / k - 1e-6f) << step;
        if (f > 0.99f) {
            nearEnd = std::fmax(nearEnd, 0.0f);
            EXPECT_GT(v, 0.9f);
        }
        if (f < 0.01f) {
            EXPECT_LT(v, 0.1f);
        }
    }
    EXPECT_TRUE(ball.mShaking);
}

TEST_F(HudMetronome, TrailShrinksAndSkipsHiddenBalls) {
    game.songTime = 40.0f;
    cHUDElement_Metronome& ball = Show(0, 500);
    // Oldest first.
    const int32_t types[] = {1, 1, 0, 6, 0};
    for (int32_t type : types) {
        ball.mBallType = type;
        game.songTime += 0.05f;
        man->Update();
    }
    graphics.quads.clear();
    man->Render();
    std::map<uint32_t, tQuad> trail;
    for (uint32_t key = 210; key < 222; ++key) {
        const std::vector<tQuad> quads = Keyed(key);
        ASSERT_LE(quads.size(), 1u);
        if (!quads.empty()) {
            trail[key - 210] = quads[0];
        }
    }
    // Types run one entry ahead of positions: entries 0 and 1 both hold the
    // newest type.
    ASSERT_EQ(ball.mTrailCount, 5);
    // Newest first, the positions carry the types 0, 0, 6, 0, 1: the last type set counts twice,
    // and the oldest of the two leading 1s has no position left.
    ASSERT_EQ(trail.count(0), 1u);
    ASSERT_EQ(trail.count(2), 0u);  // hidden: a gap
    ASSERT_EQ(trail.count(3), 1u);
    EXPECT_EQ(trail[0].texture, 1097);
    EXPECT_EQ(trail[1].texture, 1097);
    EXPECT_EQ(trail[3].texture, 1097);
    ASSERT_EQ(trail.count(4), 1u);
    EXPECT_EQ(trail[4].texture, 1102);  // an older too-slow ball is average
    // Each older drawn entry is 0.9 times the one before: 1, 0.9, then 0.81 for entry 3 and 0.729
    // for entry 4. Had the hidden entry counted, entry 3 would be at 0.729.
    const float s = ball.mScale;
    EXPECT_NEAR(Width(trail[0]), WidthAt(s), 1e-3f);
    EXPECT_NEAR(Width(trail[1]), WidthAt(0.9f * s), 1e-3f);
    // The gap does not shrink the next drawn entry.
    EXPECT_NEAR(Width(trail[3]), WidthAt(0.81f * s), 1e-3f);
    EXPECT_NEAR(Width(trail[4]), WidthAt(0.729f * s), 1e-3f);

    // A newest too-fast ball is drawn bigger with its own picture.
    ball.mBallType = 2;
    game.songTime += 0.05f;
    man->Update();
    graphics.quads.clear();
    man->Render();
    ASSERT_EQ(Keyed(210).size(), 1u);
    EXPECT_EQ(Keyed(210)[0].texture, 1099);
    EXPECT_NEAR(Width(Keyed(210)[0]), WidthAt(1.60002f * s), 1e-3f);
}

TEST_F(HudMetronome, FadesOutroAndKeepVisible) {
    game.songTime = 50.0f;
    cHUDElement_Metronome& ball = Show(0, 500);
    // The fade grows by 0.1 per update, so ten updates reach 1 and the last two show that it stops
    // there.
    for (int i = 0; i < 12; ++i) {
        man->Update();
    }
    EXPECT_FLOAT_EQ(ball.mFade, 1.0f);
    man->Update();
    // While mKeepVisible is set, an outro leaves the fade at 1; after it is cleared, the outro is
    // sent again and the ball fades out.
    ball.mKeepVisible = 1;
    ball.ProcessMsg(HUDMSG_OUTRO, tUniVar32(1), tUniVar32(0));
    man->Update();
    EXPECT_FLOAT_EQ(ball.mFade, 1.0f);
    ball.mKeepVisible = 0;
    ball.ProcessMsg(HUDMSG_OUTRO, tUniVar32(1), tUniVar32(0));
    for (int i = 0; i < 25; ++i) {
        man->Update();
    }
    EXPECT_FLOAT_EQ(ball.mFade, 0.0f);
    graphics.quads.clear();
    man->Render();
    EXPECT_TRUE(graphics.quads.empty());
    // A redisplay fades it in again.
    man->DisplayElement(0, HUD_METRONOME, tUniVar32(0), tUniVar32(500));
    man->Update();
    EXPECT_NEAR(ball.mFade, 0.1f, 1e-6f);
}

class cLoopingDance final : public cHudNoDance {
public:
    bool IsSongLooping() override { return looping; }
    bool looping = true;
};

TEST_F(HudMetronome, FinishesAtTheLastBeatUnlessLooping) {
    cLoopingDance looping;
    SetHudDance(&looping);
    game.songTime = 499.0f;
    cHUDElement_Metronome& ball = Show(0, 500);
    // 600 s is far past the last beat at 499.5 s; looping alone keeps the ball alive and drawn
    // until the flag is cleared.
    game.songTime = 600.0f;
    man->Update();
    EXPECT_FALSE(ball.mFinished);
    man->Render();
    EXPECT_FALSE(graphics.quads.empty());
    looping.looping = false;
    graphics.quads.clear();
    man->Update();
    EXPECT_TRUE(ball.mFinished);
    man->Render();
    EXPECT_TRUE(graphics.quads.empty());
    // Finished for good, even if the clock goes back.
    game.songTime = 100.0f;
    man->Update();
    EXPECT_TRUE(ball.mFinished);
}

}  // namespace
}  // namespace hudtest
