// Two-dimensional panning: the kernel's level tables for stereo, four and
// five speakers, and Pan2D1 in a voice (ramps, the four-speaker output
// order, the low-frequency channel).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/engine/Pan2D1.h"
#include "audio/engine/Pan2DKernel.h"
#include "graph_fixture.h"

namespace {

using namespace qz::audio::core;
using graphtest::SetAttribute;

constexpr float kHalfPower = 0.70710678f;
constexpr float kTolerance = 1e-5f;
// On the circle, r = x^2 + y^2 in floats falls a few ulps short of 1 and the
// interior term (its weight sqrt(1 - r^2)) leaks a little into every speaker.
constexpr float kOnCircleTolerance = 5e-4f;

struct Levels {
    Pan2DKernel::LevelMatrix rows = {};
};

struct Placement {
    int mode = 5;
    int emitters = 1;
    float azimuth = 0.0f;
    float distance = 1.0f;
    float centreWeight = 1.0f;
    float normalisation = 1.0f;
    float width = 1.0f;
};

Levels Compute(const Placement& p) {
    Pan2DKernel kernel;
    kernel.SpeakerConfig(p.mode, p.mode == 2 ? 90.0f : 45.0f, 135.0f);
    kernel.EmitterConfig(p.emitters, 45.0f, 135.0f, p.azimuth, p.distance, p.width, 0.0f);
    Levels levels;
    kernel.ComputeLevels(1.0f, p.centreWeight, p.normalisation, levels.rows);
    return levels;
}

TEST(AudioPan2DKernel, LevelTable) {
    const struct {
        const char* name;
        Placement placement;
        float row[5];
    } cases[] = {
        {"stereo ahead: both at half power", {2, 1, 0.0f}, {kHalfPower, kHalfPower, 0, 0, 0}},
        {"stereo at 90 to the right: right only", {2, 1, 90.0f}, {0, 1, 0, 0, 0}},
        {"stereo at -90: left only", {2, 1, -90.0f}, {1, 0, 0, 0, 0}},
        {"five ahead, centre weight 1: centre alone", {5, 1, 0.0f, 1.0f, 1.0f}, {0, 1, 0, 0, 0}},
        {"five ahead, centre weight 0: the front pair",
         {5, 1, 0.0f, 1.0f, 0.0f},
         {kHalfPower, 0, kHalfPower, 0, 0}},
        {"five at the front-left speaker", {5, 1, -45.0f}, {1, 0, 0, 0, 0}},
        {"five at the rear-right speaker", {5, 1, 135.0f}, {0, 0, 0, 0, 1}},
        {"four behind: the rear pair", {4, 1, 180.0f}, {0, 0, 0, kHalfPower, kHalfPower}},
        {"four ahead: the front pair, no centre",
         {4, 1, 0.0f, 1.0f, 1.0f},
         {kHalfPower, 0, kHalfPower, 0, 0}},
    };
    for (const auto& c : cases) {
        const Levels levels = Compute(c.placement);
        for (int k = 0; k < 5; ++k) {
            EXPECT_NEAR(levels.rows[0][k], c.row[k], kOnCircleTolerance)
                << c.name << " speaker " << k;
        }
    }
}

// An emitter on the circle is panned between two speakers so that their gain
// vectors add up to its direction, at unit power, all the way round.
TEST(AudioPan2DKernel, OnTheCircleGainsPointAtTheEmitter) {
    const float speakerAngles[5] = {45.0f, 0.0f, -45.0f, 135.0f, -135.0f};
    for (int mode : {4, 5}) {
        for (float centreWeight : {0.0f, 0.5f, 1.0f}) {
            for (float azimuth = -180.0f; azimuth < 180.0f; azimuth += 7.5f) {
                Placement p;
                p.mode = mode;
                p.azimuth = azimuth;
                p.centreWeight = centreWeight;
                const Levels levels = Compute(p);
                float x = 0.0f;
                float y = 0.0f;
                float power = 0.0f;
                for (int k = 0; k < 5; ++k) {
                    const float g = levels.rows[0][k];
                    EXPECT_GE(g, -kTolerance) << mode << " " << azimuth;
                    x += g * std::cos(speakerAngles[k] * Pan2DKernel::kDegreesToRadians);
                    y += g * std::sin(speakerAngles[k] * Pan2DKernel::kDegreesToRadians);
                    power += g * g;
                }
                const float direction = -azimuth * Pan2DKernel::kDegreesToRadians;
                const float length = std::sqrt(x * x + y * y);
                ASSERT_GT(length, 0.1f) << mode << " " << azimuth;
                EXPECT_NEAR(x / length, std::cos(direction), 1e-4f) << mode << " " << azimuth;
                EXPECT_NEAR(y / length, std::sin(direction), 1e-4f) << mode << " " << azimuth;
                EXPECT_NEAR(power, 1.0f, 1e-4f) << mode << " " << azimuth;
                if (mode == 4 || centreWeight == 0.0f) {
                    EXPECT_EQ(levels.rows[0][Pan2DKernel::kCentre], 0.0f);
                }
            }
        }
    }
}

TEST(AudioPan2DKernel, AtTheListenerFrontAndRearShareEqually) {
    for (int mode : {4, 5}) {
        for (float centreWeight : {0.0f, 1.0f}) {
            Placement p;
            p.mode = mode;
            p.distance = 0.0f;
            p.centreWeight = centreWeight;
            const Levels levels = Compute(p);
            const float* row = levels.rows[0];
            const float front = row[0] * row[0] + row[1] * row[1] + row[2] * row[2];
            const float rear = row[3] * row[3] + row[4] * row[4];
            EXPECT_NEAR(front, 0.5f, kTolerance) << mode;
            EXPECT_NEAR(rear, 0.5f, kTolerance) << mode;
            EXPECT_NEAR(row[0], row[2], kTolerance);
            EXPECT_NEAR(row[3], row[4], kTolerance);
        }
    }
}

TEST(AudioPan2DKernel, LayoutsWithoutAnArrangementSitAtTheCentrePoint) {
    for (int emitters : {3, 7, 8}) {
        for (int mode : {2, 5}) {
            Placement p;
            p.mode = mode;
            p.emitters = emitters;
            p.normalisation = PanNormalisationGain(7, emitters);
            EXPECT_EQ(p.normalisation, 1.0f) << "an unknown mode leaves the level alone";
            const Levels levels = Compute(p);
            const int rows = emitters < 5 ? emitters : 5;
            for (int e = 0; e < rows; ++e) {
                float power = 0.0f;
                for (int k = 0; k < 5; ++k) {
                    ASSERT_TRUE(std::isfinite(levels.rows[e][k])) << emitters << " " << e;
                    power += levels.rows[e][k] * levels.rows[e][k];
                }
                EXPECT_NEAR(power, 1.0f, kTolerance) << emitters << " " << e;
                EXPECT_NEAR(levels.rows[e][0], mode == 2 ? levels.rows[e][1] : levels.rows[e][2],
                            kTolerance)
                    << "centred, emitters " << emitters << " mode " << mode;
            }
        }
    }
}

TEST(AudioPan2DKernel, NormalisationModes) {
    const struct {
        int mode;
        int emitters;
        float gain;
    } cases[] = {
        {0, 4, 1.0f}, {1, 4, 0.25f}, {2, 4, 0.5f}, {2, 1, 1.0f}, {-1, 4, 1.0f}, {3, 2, 1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(PanNormalisationGain(c.mode, c.emitters), c.gain) << c.mode;
    }
}

// Signal -> Pan2D1 -> Capture, with the given channel counts.
struct PanVoice {
    graphtest::SignalScript script;
    graphtest::CaptureLog log;
    Voice* voice = nullptr;
    Mixer mixer;

    bool Create(System* system, u8 inputs, u8 outputs, std::vector<Param> params = {}) {
        script.channels = inputs;
        voice =
            graphtest::BuildVoice(system, 0,
                                  {{graphtest::SignalDesc(), inputs, graphtest::Pointer(&script)},
                                   {Pan2D1::GetPlugInDescRunTime(), outputs, std::move(params)},
                                   {graphtest::CaptureDesc(), outputs, graphtest::Pointer(&log)}});
        return voice != nullptr;
    }
    PlugIn* Pan() const { return voice->GetPlugIn(1); }
    void Run(System* system, int blocks) {
        for (int b = 0; b < blocks; ++b) {
            graphtest::Pass(system);
            graphtest::MixBlock(mixer, system);
        }
    }
    float Out(u32 channel, size_t index) const { return log.rows[channel][index]; }
};

TEST(AudioPan2D1, StereoMonoInputFollowsTheAzimuth) {
    graphtest::WithGraph([](System* system) {
        PanVoice pan;
        pan.script.sample = [](u32, u64 index) { return static_cast<float>(index % 7) - 3.0f; };
        ASSERT_TRUE(pan.Create(system, 1, 2));
        pan.Run(system, 1);
        for (size_t i = 0; i < kBlockSamples; ++i) {
            const float in = static_cast<float>(i % 7) - 3.0f;
            ASSERT_NEAR(pan.Out(0, i), in * kHalfPower, kTolerance) << i;
            ASSERT_NEAR(pan.Out(1, i), in * kHalfPower, kTolerance) << i;
        }
        SetAttribute(system, pan.Pan(), Pan2D1::kAzimuth, 90.0f);
        pan.Run(system, 2);
        for (size_t i = 2 * kBlockSamples; i < 3 * kBlockSamples; ++i) {
            const float in = static_cast<float>(i % 7) - 3.0f;
            ASSERT_EQ(pan.Out(0, i), 0.0f) << i;
            ASSERT_NEAR(pan.Out(1, i), in, kTolerance) << i;
        }
        graphtest::ReleaseVoice(system, pan.voice);
    });
}

TEST(AudioPan2D1, AChangeRampsEveryGainOverTheFirst64Samples) {
    graphtest::WithGraph([](System* system) {
        PanVoice pan;
        pan.script.sample = [](u32, u64) { return 1.0f; };
        ASSERT_TRUE(pan.Create(system, 1, 6));
        pan.Run(system, 1);
        const Pan2D1* self = static_cast<const Pan2D1*>(pan.Pan());
        Pan2DKernel::LevelMatrix before;
        std::copy(&self->mLevels[0][0], &self->mLevels[0][0] + 25, &before[0][0]);
        SetAttribute(system, pan.Pan(), Pan2D1::kAzimuth, 100.0f);
        pan.Run(system, 1);
        const int columns[5] = {0, 1, 2, 3, 4};
        int moved = 0;
        for (int o = 0; o < 5; ++o) {
            const float from = before[0][columns[o]];
            const float to = self->mLevels[0][columns[o]];
            if (std::fabs(to - from) > 0.05f) {
                ++moved;
            }
            const float step = (to - from) / 64.0f;
            for (size_t i = 0; i < 64; ++i) {
                EXPECT_NEAR(pan.Out(o, kBlockSamples + i), from + step * static_cast<float>(i),
                            1e-4f)
                    << "output " << o << " sample " << i;
            }
            for (size_t i = 64; i < kBlockSamples; ++i) {
                EXPECT_NEAR(pan.Out(o, kBlockSamples + i), to, 1e-4f) << o << " " << i;
            }
        }
        EXPECT_GE(moved, 3) << "the move from ahead to the right changes several speakers";
        // Nothing changed since: the next block holds the new levels.
        pan.Run(system, 1);
        for (int o = 0; o < 5; ++o) {
            EXPECT_FLOAT_EQ(pan.Out(o, 2 * kBlockSamples), self->mLevels[0][o]);
        }
        graphtest::ReleaseVoice(system, pan.voice);
    });
}

TEST(AudioPan2D1, FourSpeakerOutputIsFrontPairThenRearPair) {
    graphtest::WithGraph([](System* system) {
        PanVoice pan;
        pan.script.sample = [](u32, u64) { return 1.0f; };
        ASSERT_TRUE(pan.Create(system, 1, 4));
        SetAttribute(system, pan.Pan(), Pan2D1::kAzimuth, 180.0f);
        pan.Run(system, 1);
        const float expected[4] = {0.0f, 0.0f, kHalfPower, kHalfPower};
        for (int o = 0; o < 4; ++o) {
            EXPECT_NEAR(pan.Out(o, 0), expected[o], kTolerance) << o;
            EXPECT_NEAR(pan.Out(o, 255), expected[o], kTolerance) << o;
        }
        graphtest::ReleaseVoice(system, pan.voice);
    });
}

TEST(AudioPan2D1, LowFrequencyChannel) {
    const struct {
        const char* name;
        u8 inputs;
        float expected;  // output 5 for inputs of 1, 2, 3, ... and level 0.5
    } cases[] = {
        {"six inputs: input 5 alone, unpanned", 6, 0.5f * 6.0f},
        {"five inputs: the emitters' sum", 5, 0.5f * 15.0f},
        {"mono: the one emitter", 1, 0.5f * 1.0f},
    };
    for (const auto& c : cases) {
        graphtest::WithGraph([&](System* system) {
            PanVoice pan;
            pan.script.sample = [](u32 channel, u64) { return static_cast<float>(channel + 1); };
            ASSERT_TRUE(pan.Create(system, c.inputs, 6));
            SetAttribute(system, pan.Pan(), Pan2D1::kLowFrequencyLevel, 0.5f);
            pan.Run(system, 1);
            EXPECT_FLOAT_EQ(pan.Out(5, 0), c.expected) << c.name;
            EXPECT_FLOAT_EQ(pan.Out(5, 255), c.expected) << c.name;
            if (c.inputs == 6) {
                // The panned outputs carry inputs 0-4 only.
                const Pan2D1* self = static_cast<const Pan2D1*>(pan.Pan());
                for (int o = 0; o < 5; ++o) {
                    float sum = 0.0f;
                    for (int e = 0; e < 5; ++e) {
                        sum += static_cast<float>(e + 1) * self->mLevels[e][o];
                    }
                    EXPECT_NEAR(pan.Out(o, 0), sum, 1e-4f) << o;
                }
            }
            graphtest::ReleaseVoice(system, pan.voice);
        });
    }
}

TEST(AudioPan2D1, ConstructorAnglesAndModeReachTheAttributes) {
    graphtest::WithGraph([](System* system) {
        PanVoice pan;
        ASSERT_TRUE(pan.Create(
            system, 2, 4,
            {Param::FromFloat(30.0f), Param::FromFloat(120.0f), Param::FromFloat(1.0f)}));
        const Pan2D1* self = static_cast<const Pan2D1*>(pan.Pan());
        EXPECT_EQ(self->mAttributeValues[Pan2D1::kFrontSpread].GetFloat(), 30.0f);
        EXPECT_EQ(self->mAttributeValues[Pan2D1::kRearSpread].GetFloat(), 120.0f);
        EXPECT_EQ(self->mNormalisationGain, 0.5f);
        PanVoice stereo;
        ASSERT_TRUE(stereo.Create(system, 1, 2));
        const Pan2D1* defaults = static_cast<const Pan2D1*>(stereo.Pan());
        EXPECT_EQ(defaults->mAttributeValues[Pan2D1::kFrontSpread].GetFloat(), 90.0f)
            << "stereo output takes the front angle as 90";
        EXPECT_EQ(defaults->mAttributeValues[Pan2D1::kRearSpread].GetFloat(), 135.0f);
        EXPECT_EQ(defaults->mNormalisationGain, 1.0f);
        graphtest::ReleaseVoice(system, pan.voice);
        graphtest::ReleaseVoice(system, stereo.voice);
    });
}

}  // namespace
