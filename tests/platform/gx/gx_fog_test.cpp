// The fog weights of a span worked out where they may change, against the
// weight worked out at every depth.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "gx/pixel_engine.h"

namespace gx {
namespace {

struct FogCase {
    const char* name;
    uint8_t type;  // 8: orthographic
    float a, b, c;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint32_t kFar = 0xFFFFFF;

// Every curve, in perspective and orthographic; divides whose pole lies in
// the depth range (the weight jumps there and may come back to the same
// value on the other side); values that overflow or are not numbers.
const FogCase kCases[] = {
    {"linear", 2, 4.0f, 1.25f, 2.0f},
    {"exponential", 4, 3.0f, 1.1f, 2.5f},
    {"exponentialSquared", 5, 2.0f, 1.05f, 1.9f},
    {"reverseExponential", 6, 1.5f, 1.2f, 1.0f},
    {"reverseExponentialSquared", 7, 1.0f, 1.3f, 0.5f},
    {"linearOrthographic", 2 | 8, 1.0f, 0.0f, 0.25f},
    {"exponentialOrthographic", 4 | 8, -3.0f, 0.0f, -2.0f},
    {"linearPoleInRange", 2, 1.0f, 0.5f, -10.0f},
    {"exponentialPoleInRange", 4, -1.0f, 0.5f, -3.0f},
    {"squaredPoleInRange", 5, 0.5f, 0.25f, -1.0f},
    {"linearOverflowAtPole", 2, 3.0e38f, 0.75f, 0.0f},
    {"exponentialNaNDistance", 4, 1.0f, 1.5f, kNaN},
    {"linearNaNDivide", 2, kNaN, 0.5f, 0.0f},
    {"noCurve", 1, 1.0f, 0.5f, 0.0f},
};

PixelState StateOf(const FogCase& c) {
    PixelState s;
    s.fogType = c.type;
    s.fogA = c.a;
    s.fogB = c.b;
    s.fogC = c.c;
    return s;
}

// Depth runs as spans give them (steps up and down, flat runs), whole-range
// sweeps and runs that cross a divide's pole, and random depths.
std::vector<std::vector<uint32_t>> DepthRuns(const FogCase& c) {
    std::vector<std::vector<uint32_t>> runs;
    auto ramp = [&](int64_t from, int64_t step, int count) {
        std::vector<uint32_t> run;
        for (int i = 0; i < count; ++i) {
            run.push_back(static_cast<uint32_t>(std::clamp<int64_t>(from + step * i, 0, kFar)));
        }
        runs.push_back(run);
    };
    ramp(0, 4099, 4100);
    ramp(kFar, -4099, 4100);
    ramp(kFar / 3, 7, 640);
    ramp(kFar - 2000, 3, 640);
    ramp(kFar / 2, 0, 16);
    if ((c.type & 8) == 0 && c.b > 0.0f && c.b < 1.0f) {
        const auto pole = static_cast<int64_t>(c.b * 16777215.0f);
        ramp(pole - 300, 1, 600);
        ramp(pole + 300, -1, 600);
        // Either side of the pole first, then the depths between.
        runs.push_back({0, kFar, static_cast<uint32_t>(pole + 1), static_cast<uint32_t>(pole - 1),
                        static_cast<uint32_t>(pole), kFar / 2, 1, kFar - 1});
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<uint32_t> depth(0, kFar);
    std::vector<uint32_t> scattered;
    for (int i = 0; i < 5000; ++i) {
        scattered.push_back(depth(random));
    }
    runs.push_back(scattered);
    return runs;
}

class GxFogWeights : public testing::TestWithParam<FogCase> {};

TEST_P(GxFogWeights, AgreeWithTheWeightAtEveryDepth) {
    const PixelState state = StateOf(GetParam());
    FogWeights kept(state);  // one object over every run, as a long span
    int run = 0;
    for (const std::vector<uint32_t>& depths : DepthRuns(GetParam())) {
        FogWeights fresh(state);
        for (size_t i = 0; i < depths.size(); ++i) {
            const uint32_t expected = FogAmount(state, depths[i]);
            ASSERT_EQ(fresh(depths[i]), expected) << "run " << run << " depth " << depths[i];
            ASSERT_EQ(kept(depths[i]), expected) << "run " << run << " depth " << depths[i];
        }
        ++run;
    }
}

// The weights are kept by the thread from span to span for the last few fog
// settings: spans of several settings taking turns (more than are kept, so
// settings are dropped and found again), one state changed in place between
// spans, and settings that differ only in one number (or a NaN's bits) must
// each see their own weights.
TEST(GxFogWeightsKept, SettingsTakingTurnsKeepTheirOwnWeights) {
    std::vector<PixelState> states;
    for (const FogCase& c : kCases) {
        states.push_back(StateOf(c));
    }
    PixelState nearTwin = StateOf(kCases[1]);
    nearTwin.fogC = std::nextafter(nearTwin.fogC, 10.0f);
    states.push_back(nearTwin);
    PixelState otherNaN = StateOf(kCases[11]);
    otherNaN.fogC = -kNaN;
    states.push_back(otherNaN);
    PixelState changing = StateOf(kCases[0]);

    std::mt19937 random(11);
    std::uniform_int_distribution<uint32_t> depth(0, kFar), near(kFar - 40000, kFar);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(states.size()) - 1),
        step(-900, 900);
    for (int span = 0; span < 3000; ++span) {
        const int which = pick(random);
        PixelState* state = &states[which];
        if (span % 7 == 0) {
            // The same object with another fog (as a state written again).
            changing = states[(which + span) % states.size()];
            changing.fogColour = Rgba{1, 2, 3, 4};
            state = &changing;
        }
        FogWeights weights(*state);
        int64_t z = span % 2 == 0 ? depth(random) : near(random);
        for (int i = 0; i < 32; ++i) {
            z = std::clamp<int64_t>(z + step(random), 0, kFar);
            const auto d = static_cast<uint32_t>(z);
            ASSERT_EQ(weights(d), FogAmount(*state, d)) << "span " << span << " depth " << d;
        }
    }
}

// Two settings taking turns that differ in one thing alone (the type, a, b
// or c), their weights changing all over the depths: each keeps its own.
TEST(GxFogWeightsKept, SettingsDifferingInOneNumberKeepTheirOwnWeights) {
    const PixelState base = StateOf({"gradual", 2, 0.25f, 1.25f, 0.2f});
    for (int field = 0; field < 4; ++field) {
        SCOPED_TRACE(field);
        PixelState twin = base;
        switch (field) {
            case 0:
                twin.fogType = 4;
                break;
            case 1:
                twin.fogA += 0.05f;
                break;
            case 2:
                twin.fogB += 0.05f;
                break;
            default:
                twin.fogC += 0.05f;
                break;
        }
        for (int span = 0; span < 400; ++span) {
            const PixelState& state = span % 2 == 0 ? base : twin;
            FogWeights weights(state);
            const uint32_t first = static_cast<uint32_t>(span / 2) * (kFar / 200);
            for (uint32_t i = 0; i < 32; ++i) {
                const uint32_t z = std::min(first + i * 997, kFar);
                ASSERT_EQ(weights(z), FogAmount(state, z)) << "span " << span << " depth " << z;
            }
        }
    }
}

// One span's weights kept while spans of more other settings than the
// thread keeps come and go: its ranges' place goes to another setting, and
// it must find its own again rather than fill the other's.
TEST(GxFogWeightsKept, ASpanOutlivingItsSettingsPlaceKeepsItsOwnWeights) {
    const PixelState first = StateOf({"gradual", 2, 0.25f, 1.25f, 0.2f});
    FogWeights kept(first);
    for (int round = 0; round < 6; ++round) {
        for (int other = 0; other < 6; ++other) {
            PixelState state = first;
            state.fogC += 0.05f * static_cast<float>(1 + other);
            FogWeights weights(state);
            for (uint32_t i = 0; i < 64; ++i) {
                const uint32_t z = i * (kFar / 64) + static_cast<uint32_t>(round);
                ASSERT_EQ(weights(z), FogAmount(state, z)) << "other " << other << " depth " << z;
                const uint32_t y = kFar - z;
                ASSERT_EQ(kept(y), FogAmount(first, y)) << "round " << round << " depth " << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Curves, GxFogWeights, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FogCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace gx
