// The compressor: off settings pass blocks bit for bit; the attack and the
// ratio curve; the exponent's three regions; threshold rewriting; linked
// channels sharing the smallest gain.

#include <gtest/gtest.h>

#include <cmath>

#include "audio/engine/Compressor1.h"
#include "singer_fixture.h"

namespace {

using namespace qz::audio::core;
using effectstest::EffectVoice;
using singertest::WithSinger;

Compressor1* MakeCompressor(System* system, EffectVoice& voice, u8 channels) {
    if (!voice.Create(system, Compressor1::GetPlugInDescRunTime(), channels)) {
        return nullptr;
    }
    return static_cast<Compressor1*>(voice.Effect());
}

void Set(System* system, PlugIn* plugIn, float threshold, float ratio, float attack,
         float release) {
    graphtest::SetAttribute(system, plugIn, Compressor1::kThreshold, threshold);
    graphtest::SetAttribute(system, plugIn, Compressor1::kRatio, ratio);
    graphtest::SetAttribute(system, plugIn, Compressor1::kAttack, attack);
    graphtest::SetAttribute(system, plugIn, Compressor1::kRelease, release);
}

TEST(Compressor, OffSettingsPassTheBlockBitForBit) {
    struct Case {
        float threshold;
        float ratio;
    };
    const Case cases[] = {{-20.0f, 1.0f}, {20.0f, 4.0f}, {25.0f, 100.0f}};
    for (const Case& c : cases) {
        WithSinger([&](System* system, enginetest::TestAllocator&) {
            EffectVoice voice;
            const std::vector<float> noise = effectstest::Noise(4 * kBlockSamples, 5);
            voice.script.sample = [&](u32, u64 i) { return noise[i % noise.size()]; };
            Compressor1* compressor = MakeCompressor(system, voice, 1);
            ASSERT_NE(compressor, nullptr);
            Set(system, compressor, c.threshold, c.ratio, 0.0f, 0.0f);
            voice.Run(system, 3);
            EXPECT_EQ(voice.Out(0, 0, 3), voice.In(0, 0, 3)) << c.threshold << " " << c.ratio;
            EXPECT_EQ(compressor->mActive, 0);
        });
    }
}

// Threshold -20 dB, ratio 4, attack 0.01 s at 32 kHz: the exponent falls by
// 0.75/320 on every sample the level is above 0.1, and once settled a
// full-scale level comes out on the ratio curve T * (env/T)^(1/4).
TEST(Compressor, AttackRampsTheExponentAndSettlesOnTheRatioCurve) {
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        EffectVoice voice;
        voice.script.sample = [](u32, u64) { return 1.0f; };
        Compressor1* compressor = MakeCompressor(system, voice, 1);
        ASSERT_NE(compressor, nullptr);
        Set(system, compressor, -20.0f, 4.0f, 0.01f, 0.5f);
        voice.Run(system, 1);
        const CompressorLimiter1& kernel = compressor->mKernel;
        EXPECT_EQ(kernel.mAttackSamples, 320);
        EXPECT_EQ(kernel.mReleaseSamples, 16000);
        EXPECT_FLOAT_EQ(kernel.mTargetExponent, -0.75f);
        EXPECT_NEAR(kernel.mThreshold, 0.1f, 1e-7f);

        // The follower's level crosses 0.1 after a few dozen samples.
        float envelope = 0.0f;
        int above = 0;
        for (u32 i = 0; i < kBlockSamples; ++i) {
            envelope = CompressorLimiter1::FilterAbsSignal(1.0f, envelope);
            above += envelope > 0.1f ? 1 : 0;
        }
        ASSERT_GT(above, 200);
        EXPECT_NEAR(kernel.mExponent[0], -0.75f / 320.0f * static_cast<float>(above), 1e-4f);

        voice.Run(system, 60);
        const std::vector<float> out = voice.Out(0, 60, 1);
        const float settled = 0.1f * std::pow(kernel.mEnvelope[0] / 0.1f, 0.25f);
        EXPECT_NEAR(out.back(), settled, 2e-3f);
        EXPECT_NEAR(out.back(), 0.1778f, 3e-3f);
    });
}

TEST(Compressor, ZeroAttackReachesTheTargetOnTheFirstSampleAbove) {
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        EffectVoice voice;
        voice.script.sample = [](u32, u64) { return 1.0f; };
        Compressor1* compressor = MakeCompressor(system, voice, 1);
        ASSERT_NE(compressor, nullptr);
        Set(system, compressor, -20.0f, 2.0f, 0.0f, 0.5f);
        voice.Run(system, 1);
        EXPECT_EQ(compressor->mKernel.mAttackSamples, 1);
        EXPECT_EQ(compressor->mKernel.mExponent[0], -0.5f);
    });
}

TEST(Compressor, ExponentFallsHoldsAndReleasesByRegion) {
    CompressorLimiter1 kernel;
    kernel.Configure(0.5f, 0.475f, -0.75f, 3, 5, true);
    struct Case {
        float exponent;
        float envelope;
        float expected;
    };
    const Case cases[] = {
        {0.0f, 0.6f, -0.25f},    // above: one attack step down
        {-0.75f, 0.6f, -0.75f},  // at the target: stays
        {-0.3f, 0.49f, -0.3f},   // between 0.95 T and T: frozen
        {-0.3f, 0.4f, -0.15f},   // below: one release step back up
        {-0.1f, 0.4f, 0.0f},     // within one step of 0: released
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(kernel.CalcExponent(c.exponent, c.envelope), c.expected)
            << c.exponent << " " << c.envelope;
    }
}

TEST(Compressor, ThresholdBelowTheFloorIsRewritten) {
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        EffectVoice voice;
        Compressor1* compressor = MakeCompressor(system, voice, 1);
        ASSERT_NE(compressor, nullptr);
        Set(system, compressor, -600.0f, 2.0f, 0.1f, 0.1f);
        voice.Run(system, 1);
        float threshold = 0.0f;
        compressor->GetAttribute(Compressor1::kThreshold, &threshold);
        EXPECT_EQ(threshold, -500.0f);
    });
}

// A loud left and a quiet right: linked, the right takes the left's gain;
// unlinked, the quiet channel passes unchanged.
TEST(Compressor, LinkedChannelsShareTheSmallestGain) {
    for (const bool linked : {true, false}) {
        WithSinger([&](System* system, enginetest::TestAllocator&) {
            EffectVoice voice;
            voice.script.sample = [](u32 channel, u64 i) {
                const float level = channel == 0 ? 1.0f : 0.01f;
                return (i % 2 == 0 ? 1.0f : -1.0f) * level;
            };
            Compressor1* compressor = MakeCompressor(system, voice, 2);
            ASSERT_NE(compressor, nullptr);
            Set(system, compressor, -20.0f, 4.0f, 0.001f, 0.5f);
            graphtest::SetAttribute(system, compressor, Compressor1::kLink, linked ? 1.0f : 0.0f);
            voice.Run(system, 4);
            const std::vector<float> left = voice.Out(0, 3, 1);
            const std::vector<float> right = voice.Out(1, 3, 1);
            const std::vector<float> rightIn = voice.In(1, 3, 1);
            const std::vector<float> leftIn = voice.In(0, 3, 1);
            for (size_t i = 0; i < left.size(); ++i) {
                const float leftGain = left[i] / leftIn[i];
                ASSERT_LT(leftGain, 0.5f);
                if (linked) {
                    ASSERT_FLOAT_EQ(right[i] / rightIn[i], leftGain) << i;
                } else {
                    ASSERT_EQ(right[i], rightIn[i]) << i;
                }
            }
        });
    }
}

}  // namespace
