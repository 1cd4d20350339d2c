// Particle emitters: the seed generator, stepping and wrapping the clock,
// setting up from a record, the particle model and its bounding box, and
// the static emitter's update.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "render/cStaticEmitter.h"
#include "render/tParticleEmitter.h"
#include "support/particle_fixture.h"

namespace particle_emitter {
namespace {

using support::IdentityPlacement;
using support::ParticleRecord;

// Holds copies, so slots taken before a step can still be compared after the emitter has moved on.
struct Slot {
    int32_t index;
    float age;
    tParticleSample sample;
};

// Only slots the walk visits are collected, so the size is the number of particles born so far and
// the order is that of the slots, oldest first.
std::vector<Slot> Slots(const tParticleEmitter& e) {
    std::vector<Slot> out;
    WalkParticleSlots(e, [&](int32_t i, float age, const tParticleSample& s) {
        out.push_back({i, age, s});
    });
    return out;
}

// The comparison is exact, with no tolerance, and leaves w out.
void ExpectSameVector(const t4Vector& a, const t4Vector& b, const char* what) {
    EXPECT_EQ(a.x, b.x) << what;
    EXPECT_EQ(a.y, b.y) << what;
    EXPECT_EQ(a.z, b.z) << what;
}

// The bits of the seed go through a multiply and add that wraps at 32 bits; the low 23 bits are
// kept and the exponent of 1.0 is put back, which is what holds the result in [1, 2). From 1.0 the
// product adds nothing to the low bits, leaving 15290492 - 8388608 = 6901884, or about 1.8228.
TEST(ParticleEmitter, NextRandIsTheMantissaGeneratorAndStaysInOneToTwo) {
    float seed = 1.0f;
    const uint32_t want = ((0x3F800000u * 102349u + 15290492u) & 0x7FFFFFu) | 0x3F800000u;
    EXPECT_EQ(std::bit_cast<uint32_t>(tParticleEmitter::nextRand(seed)), want);
    EXPECT_EQ(std::bit_cast<uint32_t>(seed), want) << "the seed itself advances";
    for (int i = 0; i < 100000; ++i) {
        const float r = tParticleEmitter::nextRand(seed);
        ASSERT_GE(r, 1.0f);
        ASSERT_LT(r, 2.0f);
    }
}

// With 8 slots, a cycle of 2 and a time scale of 2 the interval is 2 × 2 / 8 = 0.5. The terminal
// velocity is divided by 2² = 4, so 8 becomes 2 and -16 becomes -4.
TEST(ParticleEmitter, InitScalesTimeAndTheTerminalVelocity) {
    tParticleEmitter e{};
    e.init(8, 2, 2.0f, 0.5f, t4Vector(8.0f, -16.0f, 0.0f, 0.0f), 2.0f);
    EXPECT_EQ(e.interval, 0.5f) << "cycle × ts / N";
    EXPECT_EQ(e.terminalVelocity.x, 2.0f) << "÷ ts²";
    EXPECT_EQ(e.terminalVelocity.y, -4.0f);
    EXPECT_EQ(e.blurStep, 1.0f);
    EXPECT_FLOAT_EQ(e.blurFade, 1.0f / 3.0f);
    EXPECT_TRUE(e.isRunnable());
}

// A prewarmed endless emitter starts with its clock at a full cycle, so its slots are already
// born. The longest life is 2 + 1 / 2 = 2.5 s, times the scale 2 gives 5. Only a negative duration
// counts as endless; 0 is finite and starts at time 0.
TEST(ParticleEmitter, SetupPrewarmsOnlyEndlessEmitters) {
    struct Case {
        float duration;
        bool prewarm;
        float wantTime;
    };
    // life 2, variation 1: maxLife 2.5 s; ts 2.
    const Case cases[] = {
        {-1.0f, true, 5.0f},
        {-1.0f, false, 0.0f},
        {0.0f, true, 0.0f},
        {3.0f, true, 0.0f},
    };
    for (const Case& c : cases) {
        tParticleData d = ParticleRecord();
        d.life = 2.0f;
        d.lifeVariation = 1.0f;
        d.timeScale = 2.0f;
        d.duration = c.duration;
        tParticleEmitter e{};
        e.init(16, 0, 2.5f, 0.0f, t4Vector(0, 0, 0, 0), d.timeScale);
        tBoundBox box;
        e.setupEmitter(IdentityPlacement(), &d, box, -1.0f, c.prewarm);
        EXPECT_EQ(e.time, c.wantTime) << "duration " << c.duration << " prewarm " << c.prewarm;
    }
}

// A seed argument of 0.5 is stored as it is, though it lies outside the [1, 2) of drawn seeds, and
// the other eight stay untouched. A negative argument is a request to draw and is not stored.
TEST(ParticleEmitter, ASeedArgumentSetsSeedZeroAndANegativeOneDrawsAllNine) {
    const tParticleData d = ParticleRecord();
    tParticleEmitter e{};
    e.init(4, 0, 1.0f, 0.0f, t4Vector(0, 0, 0, 0), 1.0f);
    // The marker value 1.25 in all the seeds shows which ones setupEmitter writes.
    for (int k = 0; k < tParticleEmitter::kSeeds; ++k) {
        e.seed(k) = 1.25f;
    }
    tBoundBox box;
    e.setupEmitter(IdentityPlacement(), &d, box, 0.5f, false);
    EXPECT_EQ(e.seed(0), 0.5f);
    for (int k = 1; k < tParticleEmitter::kSeeds; ++k) {
        EXPECT_EQ(e.seed(k), 1.25f) << "seed " << k;
    }
    e.setupEmitter(IdentityPlacement(), &d, box, -1.0f, false);
    for (int k = 0; k < tParticleEmitter::kSeeds; ++k) {
        EXPECT_NE(e.seed(k), 1.25f) << "seed " << k;
        EXPECT_GE(e.seed(k), 1.0f);
        EXPECT_LT(e.seed(k), 2.0f);
    }
}

// The stored base is the centre less 1.5 spreads, so base + r × spread is centred when r averages
// 1.5. For the origin that is 10 - 1.5 × 4 = 4, and r = 1.5 gives 10 again; for the size it is 3 -
// 1.5 × 2 = 0.
TEST(ParticleEmitter, SetupCentresTheSpreadsAboutTheRecord) {
    tParticleData d = ParticleRecord();
    d.origin = t3Vector(10.0f, 0.0f, 0.0f);
    d.extentA = t3Vector(4.0f, 0.0f, 0.0f);
    d.startSize = 3.0f;
    d.sizeVariation = 2.0f;
    d.velocity = t3Vector(0.0f, 6.0f, 0.0f);
    d.velocityVariation1 = t3Vector(0.0f, 2.0f, 0.0f);
    d.timeScale = 2.0f;
    tParticleEmitter e{};
    e.init(4, 0, 1.0f, 0.0f, t4Vector(0, 0, 0, 0), d.timeScale);
    tBoundBox box;
    t4Matrix placement = IdentityPlacement();
    placement.m[3][2] = 5.0f;  // moved 5 along z
    e.setupEmitter(placement, &d, box, -1.0f, false);
    // A draw r in [1, 2) lands at centre + (r − 1.5) × spread.
    EXPECT_EQ(e.origin.x + 1.5f * e.extent[0].x, 10.0f);
    // Row 3 of the placement is its translation, and w = 1 marks the origin as a point, so the
    // move applies to it.
    EXPECT_EQ(e.origin.z, 5.0f);
    EXPECT_EQ(e.origin.w, 1.0f);
    EXPECT_EQ(e.sizeBase + 1.5f * e.sizeRange, 3.0f);
    // The velocity of 6 is divided by the time scale 2, giving a centre of 3 per scaled unit;
    // multiplying by the scale brings back 6.
    EXPECT_EQ((e.velocityBase.y + 1.5f * e.velocityRange[0].y) * d.timeScale, 6.0f)
        << "velocities are per scaled unit";
}

// When the clock passes the cycle, whole intervals are taken off it. For each one the oldest slot
// goes, every seed advances by one draw and the origin moves by one originStep. The slots that
// remain shift down by one index and must keep their particle.
TEST(ParticleEmitter, StepContinousRetiresWholeSlotsWithoutAJump) {
    tParticleData d = ParticleRecord();
    d.duration = -1.0f;
    d.life = 2.0f;
    d.extentA = t3Vector(1.0f, 0.0f, 0.0f);
    d.velocity = t3Vector(0.0f, 1.0f, 0.0f);
    d.velocityVariation1 = t3Vector(0.5f, 0.0f, 0.0f);
    tParticleEmitter e{};
    e.init(8, 0, 2.0f, 0.0f, t4Vector(0, -1, 0, 0), 1.0f);  // interval 0.25
    tBoundBox box;
    e.setupEmitter(IdentityPlacement(), &d, box, -1.0f, true);
    // A step other than zero is needed to show that spawn points stay put while the origin moves.
    e.originStep = t4Vector(1.0f, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(e.time, 2.0f);
    const auto before = Slots(e);
    const t4Vector originBefore = e.origin;
    float seeds[tParticleEmitter::kSeeds];
    for (int k = 0; k < tParticleEmitter::kSeeds; ++k) {
        seeds[k] = e.seed(k);
    }

    constexpr int kRetired = 3;
    // The step of 0.75 takes the clock to 2.75, and three intervals of 0.25 bring it back to 2.
    e.stepContinous(kRetired * 0.25f);
    EXPECT_EQ(e.time, 2.0f) << "the clock stays within the cycle";
    EXPECT_EQ(e.origin.x, originBefore.x + kRetired);
    for (int k = 0; k < tParticleEmitter::kSeeds; ++k) {
        // Drawing three times from the saved seed gives the value the emitter must have reached,
        // one draw for each retired slot.
        float advanced = seeds[k];
        for (int n = 0; n < kRetired; ++n) {
            tParticleEmitter::nextRand(advanced);
        }
        EXPECT_EQ(e.seed(k), advanced) << "seed " << k;
    }
    const auto after = Slots(e);
    ASSERT_EQ(after.size(), before.size());
    // Old slot j + 3 is now slot j. Slot 3 had age 2 - 3 × 0.25 = 1.25 and is now slot 0 with age
    // 2. The last three slots are new births with nothing to compare against, so the loop stops
    // before them.
    for (size_t j = 0; j + kRetired < before.size(); ++j) {
        const Slot& was = before[j + kRetired];
        const Slot& now = after[j];
        EXPECT_EQ(now.age, was.age + kRetired * 0.25f) << "slot " << j << " aged by the step";
        ExpectSameVector(now.sample.spawn, was.sample.spawn, "spawn");
        ExpectSameVector(now.sample.velocity, was.sample.velocity, "velocity");
        EXPECT_EQ(now.sample.life, was.sample.life);
        EXPECT_EQ(now.sample.sizeDraw, was.sample.sizeDraw);
    }
}

// The age of slot i is the time less i intervals of 0.25, so ages fall with the index and
// everything after the first unborn slot is unborn too. At 0.6 slot 3 would be at -0.15, which
// ends the walk. An age of exactly 0 is still unborn.
TEST(ParticleEmitter, TheWalkStopsAtTheFirstUnbornSlot) {
    const tParticleData d = ParticleRecord();
    tParticleEmitter e{};
    e.init(8, 0, 2.0f, 0.0f, t4Vector(0, 0, 0, 0), 1.0f);
    tBoundBox box;
    e.setupEmitter(IdentityPlacement(), &d, box, -1.0f, false);
    EXPECT_TRUE(Slots(e).empty()) << "time 0: slot 0 has age 0";
    e.step(0.6f);  // slots 0, 1, 2 born (ages 0.6, 0.35, 0.1)
    const auto slots = Slots(e);
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_FLOAT_EQ(slots[2].age, 0.1f);
}

// With start and terminal velocity equal there is nothing to drift, and with no spread every slot
// has the same path, so the position is just velocity × age. The ages lie on both sides of the
// drift age of 2.7, covering the drift and the settled motion.
TEST(ParticleEmitter, WithoutSpreadsAndAtTerminalVelocityParticlesMoveInAStraightLine) {
    tParticleData d = ParticleRecord();
    d.velocity = t3Vector(3.0f, -2.0f, 1.0f);
    d.terminalVelocity = d.velocity;
    d.timeScale = 1.0f;
    tParticleEmitter e{};
    e.init(4, 0, 4.0f, 0.0f, t4Vector(d.terminalVelocity, 0.0f), 1.0f);
    tBoundBox box;
    e.setupEmitter(IdentityPlacement(), &d, box, -1.0f, false);
    e.step(3.9f);
    const auto slots = Slots(e);
    ASSERT_FALSE(slots.empty());
    for (const Slot& s : slots) {
        for (float age : {0.5f, 2.0f, 3.5f}) {
            const t4Vector p =
                ParticlePosition(s.sample.spawn, s.sample.velocity, e.terminalVelocity, age);
            EXPECT_FLOAT_EQ(p.x, 3.0f * age);
            EXPECT_FLOAT_EQ(p.y, -2.0f * age);
            EXPECT_FLOAT_EQ(p.z, 1.0f * age);
        }
    }
}

// The start velocity drifts towards the terminal one over kDriftAge; from
// then on the particle moves at the terminal velocity alone, its position
// growing linearly with its age.
TEST(ParticleEmitter, PastTheDriftAgeAParticleMovesAtItsTerminalVelocity) {
    const t4Vector spawn(1.0f, 2.0f, -1.0f, 0.0f);
    const t4Vector velocity(0.0f, 8.0f, 0.0f, 0.0f);
    const t4Vector terminal(0.0f, -3.0f, 0.0f, 0.0f);
    const float drift = tParticleEmitter::kDriftAge;
    // The position at the drift age is the base for all later ones. Its y is 2 - 3 × 2.7 + 11 ×
    // 1.14723, about 6.52; at age 10 it is 7.3 seconds further on, 6.52 - 21.9 = -15.38.
    const t4Vector settled = ParticlePosition(spawn, velocity, terminal, drift);
    for (float age : {drift + 0.5f, 5.0f, 10.0f, 40.0f}) {
        const t4Vector p = ParticlePosition(spawn, velocity, terminal, age);
        EXPECT_NEAR(p.x, 1.0f, 1e-5f) << age;
        EXPECT_NEAR(p.y, settled.y - 3.0f * (age - drift), 1e-3f) << age;
        EXPECT_NEAR(p.z, -1.0f, 1e-5f) << age;
    }
    // At age 10: 10 × -3, less the drift of the start velocity's 11 units
    // a second over its 2.7 seconds (2.7 × (0.113 × 2.7 - 0.73) = -1.14723).
    EXPECT_NEAR(ParticlePosition(spawn, velocity, terminal, 10.0f).y, 2.0f - 17.3805f, 1e-3f);
}

// The box comes from setupEmitter alone, before any step, and must hold for every random draw
// within the spreads.
TEST(ParticleEmitter, TheBoundBoxHoldsEveryParticleOverItsLife) {
    struct Case {
        t3Vector velocity, spread, terminal;
    };
    // The fountain starts upwards and ends falling, so its highest point lies inside the life,
    // where a box built from the start and end positions alone would miss it.
    const Case cases[] = {
        {{0.0f, 8.0f, 0.0f}, {2.0f, 2.0f, 2.0f}, {0.0f, -3.0f, 0.0f}},   // a fountain
        {{5.0f, 0.0f, -5.0f}, {1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}},   // drifting to rest
        {{0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},  // no turning point
    };
    for (const Case& c : cases) {
        tParticleData d = ParticleRecord();
        d.life = 3.0f;
        d.lifeVariation = 2.0f;
        d.extentA = t3Vector(2.0f, 0.0f, 0.0f);
        d.extentB = t3Vector(0.0f, 0.0f, 2.0f);
        d.velocity = c.velocity;
        d.velocityVariation1 = c.spread;
        d.terminalVelocity = c.terminal;
        tParticleEmitter e{};
        e.init(32, 0, 4.0f, 0.0f, t4Vector(c.terminal, 0.0f), 1.0f);
        tBoundBox box;
        e.setupEmitter(IdentityPlacement(), &d, box, -1.0f, false);
        // Lives reach 3 + 2 / 2 = 4, the same as the cycle. Stopping just short of it has all 32
        // slots born, as slot 31 starts at 31 × 0.125 = 3.875.
        e.step(3.99f);
        int checked = 0;
        for (const Slot& s : Slots(e)) {
            // Each particle is followed over its whole life from age 0, whatever age its slot has
            // at the moment.
            for (float age = 0.0f; age < s.sample.life; age += 0.05f) {
                const t4Vector p =
                    ParticlePosition(s.sample.spawn, s.sample.velocity, e.terminalVelocity, age);
                EXPECT_GE(p.x, box.min.x - 1e-3f);
                EXPECT_LE(p.x, box.max.x + 1e-3f);
                EXPECT_GE(p.y, box.min.y - 1e-3f);
                EXPECT_LE(p.y, box.max.y + 1e-3f);
                EXPECT_GE(p.z, box.min.z - 1e-3f);
                EXPECT_LE(p.z, box.max.z + 1e-3f);
                ++checked;
            }
        }
        // Without this the test would pass on an empty walk.
        EXPECT_GT(checked, 0);
    }
}

// Each row spoils one argument and keeps the others usable, so a failure points at the check for
// that argument.
TEST(ParticleEmitter, SetUpsThatCannotRunStayStopped) {
    struct Case {
        const char* what;
        int count;
        float cycle, timeScale;
    };
    const Case cases[] = {
        {"no slot", 0, 1.0f, 1.0f},
        {"negative slots", -4, 1.0f, 1.0f},
        {"time scale 0", 4, 1.0f, 0.0f},
        {"negative time scale", 4, 1.0f, -1.0f},
        {"cycle 0", 4, 0.0f, 1.0f},
        {"cycle NaN", 4, std::nanf(""), 1.0f},
        {"cycle infinite", 4, INFINITY, 1.0f},
    };
    for (const Case& c : cases) {
        tParticleData d = ParticleRecord();
        d.duration = -1.0f;
        d.timeScale = c.timeScale;
        cStaticEmitter s;
        s.duration = -1.0f;
        s.emitter.init(c.count, 0, c.cycle, 0.0f, t4Vector(0, 0, 0, 0), c.timeScale);
        // Prewarming an endless emitter would normally move the clock to a full cycle; the 0
        // expected below shows that a stopped one is not prewarmed either.
        s.emitter.setupEmitter(IdentityPlacement(), &d, s.bounds, -1.0f, true);
        EXPECT_FALSE(s.emitter.isRunnable()) << c.what;
        s.emitter.stepContinous(1.0f);  // would spin on time −= 0
        s.update(0.5f);
        EXPECT_EQ(s.emitter.time, 0.0f) << c.what;
        EXPECT_EQ(s.updated, 0) << c.what << ": never drawn";
        EXPECT_TRUE(Slots(s.emitter).empty()) << c.what;
    }
}

// Only 0.1 s is left but the step is 0.25 s. The clock still moves by the full 0.25 × 2 = 0.5,
// while the duration is held at 0 instead of going to -0.15, which would read as endless.
TEST(StaticEmitter, AFiniteEmitterCountsDownThenStandsStill) {
    cStaticEmitter s;
    s.emitter.init(8, 0, 1.0f, 0.0f, t4Vector(0, 0, 0, 0), 2.0f);
    s.emitter.time = 0.0f;
    s.duration = 0.1f;
    s.update(0.25f);
    EXPECT_EQ(s.emitter.time, 0.5f) << "the whole step, scaled";
    EXPECT_EQ(s.duration, 0.0f) << "clamped at 0";
    EXPECT_EQ(s.updated, 1);
    s.update(0.25f);
    EXPECT_EQ(s.emitter.time, 0.5f) << "stopped: the particles stay as they are";
}

// The clock starts at a full cycle, so the step of 0.5 must retire two slots of 0.25 to bring it
// back to 1. A duration of -1 is a marker and is not counted down.
TEST(StaticEmitter, EndlessEmittersWrapAndStepsAtOrBelowZeroDoNothing) {
    cStaticEmitter s;
    s.emitter.init(4, 0, 1.0f, 0.0f, t4Vector(0, 0, 0, 0), 1.0f);
    s.emitter.time = 1.0f;
    s.emitter.originStep = t4Vector(0, 0, 0, 0);
    s.duration = -1.0f;
    s.update(0.0f);
    s.update(-1.0f);
    // Neither the zero step nor the negative one may mark the emitter as updated.
    EXPECT_EQ(s.updated, 0);
    s.update(0.5f);
    EXPECT_LE(s.emitter.time, 1.0f);
    EXPECT_EQ(s.duration, -1.0f);
    EXPECT_EQ(s.updated, 1);
}

// The frame moves by rate × step and goes back to 0 on reaching the frame count, dropping the
// remainder. From 1.0, 10 × 0.05 gives 1.5 and stays; with one frame, 0 + 1 reaches the count and
// gives 0. A count of 0 also yields frame 0.
TEST(StaticEmitter, TheTextureFrameWrapsToExactlyZero) {
    struct Case {
        float frame, rate, step;
        int32_t frames;
        float want;
    };
    const Case cases[] = {
        {3.5f, 10.0f, 0.06f, 4, 0.0f},  // 4.1 → 0, not 0.1
        {1.0f, 10.0f, 0.05f, 4, 1.5f},
        {0.0f, 10.0f, 0.1f, 1, 0.0f},
        {0.0f, 10.0f, 0.1f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        cStaticEmitter s;
        s.emitter.init(4, 0, 1.0f, 0.0f, t4Vector(0, 0, 0, 0), 1.0f);
        s.emitter.time = 0.0f;
        s.duration = -1.0f;
        s.textureFrame = c.frame;
        s.textureFrameRate = c.rate;
        s.textureFrames = c.frames;
        s.update(c.step);
        EXPECT_FLOAT_EQ(s.textureFrame, c.want) << "from " << c.frame;
    }
}

}  // namespace
}  // namespace particle_emitter
