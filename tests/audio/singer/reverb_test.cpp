// The reverb: room geometry to comb delays and damping, the all-pass layout
// by channel count, the silent switch-on block, switching off without a tail,
// and lines that get no memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/engine/DelayLine.h"
#include "audio/engine/ReverbModel1.h"
#include "singer_fixture.h"

namespace {

using namespace qz::audio::core;
using effectstest::EffectVoice;
using singertest::WithSinger;

// Checks the reverb in two ways. Its static functions and coefficient calculations are called
// directly and compared with worked figures, while the behaviour tests play a scripted source
// through a voice and look at the recorded blocks. In those, attributes are set first, then Run
// mixes blocks, and only then are the effect's fields and the output read, because configuration
// happens while blocks run. Block numbers passed to Out keep counting across successive Run calls
// on the same voice.
ReverbModel1* MakeReverb(System* system, EffectVoice& voice, u8 channels, float prepared = 16.0f) {
    // The channel count and one float are the only creation inputs. A failed creation returns
    // null, which callers must assert on before using the effect.
    if (!voice.Create(system, ReverbModel1::GetPlugInDescRunTime(), channels,
                      {Param::FromFloat(prepared)})) {
        return nullptr;
    }
    // The cast is unchecked. It holds because the voice was created with this class's own
    // descriptor, and the pointer is meant for use while the voice exists.
    return static_cast<ReverbModel1*>(voice.Effect());
}

// Starts from zero and takes magnitudes, so negative swings count too. An empty vector also gives
// 0, so a silence check means something only when the requested blocks were recorded.
float Peak(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float s : samples) {
        peak = std::max(peak, std::fabs(s));
    }
    return peak;
}

TEST(Reverb, PrimeTableHoldsEveryPrimeBelow14000) {
    // Entry 5 is the sixth prime: 2, 3, 5, 7, 11, 13. Whole numbers of this size are exact in a
    // float, so plain equality is enough.
    const auto& primes = ReverbModel1::Primes();
    EXPECT_EQ(primes[0], 2.0f);
    EXPECT_EQ(primes[5], 13.0f);
    EXPECT_EQ(primes.back(), 13999.0f);
    EXPECT_TRUE(std::is_sorted(primes.begin(), primes.end()));
}

// The six distances spread evenly from 0.8 to 1.2 times the size, a step of 0.08. For 15 m that is
// 12, 13.2 and so on up to 18 m. Each delay is then a prime number of samples, except above 48
// kHz: at 96 kHz a 48 kHz delay of 223 becomes 446, which is no longer prime.
TEST(Reverb, SpaceSizeGivesDistancesDelaysAndDamping) {
    struct Case {
        float size;
        float rate;
        int delays[6];
    };
    const Case cases[] = {
        {15.0f, 32000.0f, {1117, 1229, 1361, 1451, 1567, 1693}},
        {2.0f, 32000.0f, {149, 167, 179, 197, 211, 223}},
        // Above 48 kHz the primes found at 48 kHz are scaled.
        {2.0f, 96000.0f, {2 * 223, 2 * 251, 2 * 269, 2 * 293, 2 * 313, 2 * 337}},
    };
    for (const Case& c : cases) {
        // The function gets the address of this copy, so the expectations below can still rely on
        // c.size.
        float size = c.size;
        float distances[6];
        int delays[6];
        ReverbModel1::CalculateCombDistances(&size, distances);
        EXPECT_FLOAT_EQ(distances[0], c.size * 0.8f);
        EXPECT_FLOAT_EQ(distances[5], c.size * 1.2f);
        ReverbModel1::CalculateCombDelays(distances, delays, c.rate);
        EXPECT_TRUE(std::equal(delays, delays + 6, c.delays)) << c.size << " at " << c.rate;
    }

    // Damping is calculated on an instance, so this half needs a created reverb. It grows with
    // distance, from 0.166 at 12 m to 0.225 at 18 m. The looser tolerance matches reference values
    // given to three decimals.
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        EffectVoice voice;
        ReverbModel1* reverb = MakeReverb(system, voice, 1);
        ASSERT_NE(reverb, nullptr);
        float size = 15.0f;
        float distances[6];
        ReverbModel1::CalculateCombDistances(&size, distances);
        const float expected[6] = {12.0f, 13.2f, 14.4f, 15.6f, 16.8f, 18.0f};
        const float damping[6] = {0.166f, 0.180f, 0.191f, 0.203f, 0.214f, 0.225f};
        float g1[6];
        reverb->CalculateG1Values(g1, 32000.0f, distances);
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(distances[i], expected[i], 1e-4f) << i;
            EXPECT_NEAR(g1[i], damping[i], 1e-3f) << i;
        }
    });
}

TEST(Reverb, ShortReverbTimesDoNotRecirculate) {
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        EffectVoice voice;
        ReverbModel1* reverb = MakeReverb(system, voice, 1);
        ASSERT_NE(reverb, nullptr);
        const float g1[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
        float g2[6];
        for (const float time : {0.1f, 0.366f}) {
            // Writing the stored value directly makes it visible to the calculation on the next
            // line without running a block.
            reverb->mAttributeValues[ReverbModel1::kReverbTime].SetFloat(time);
            reverb->CalculateG2Values(g2, g1);
            EXPECT_TRUE(std::all_of(g2, g2 + 6, [](float g) { return g == 0.0f; })) << time;
        }
        // Twice the 0.366 limit gives 1 - 0.366 / 0.732 = 0.5, and the damping leaves 1 - 0.1 =
        // 0.9, so the first feedback gain is 0.45. At or below the limit the gain is zero, not
        // negative.
        reverb->mAttributeValues[ReverbModel1::kReverbTime].SetFloat(0.732f);
        reverb->CalculateG2Values(g2, g1);
        EXPECT_NEAR(g2[0], 0.5f * 0.9f, 1e-6f);
    });
}

TEST(Reverb, AllPassesFollowTheChannelCount) {
    struct Case {
        u8 channels;
        int count;
        std::vector<int> delays;
        float outputGain;
    };
    const std::vector<Case> cases = {
        {1, 1, {192}, 2.0f},
        {2, 2, {213, 173}, 1.0f},
        {4, 2, {213, 173}, 0.5f},
        {6, 3, {213, 192, 173}, 0.4f},
    };
    // Each layout gets its own system and voice, so no state carries over from the previous
    // channel count.
    for (const Case& c : cases) {
        WithSinger([&](System* system, enginetest::TestAllocator&) {
            EffectVoice voice;
            // A single unit impulse at sample 0 is enough input, as this test reads only the
            // configured fields and not the sound.
            voice.script.sample = [](u32, u64 i) { return i == 0 ? 1.0f : 0.0f; };
            ReverbModel1* reverb = MakeReverb(system, voice, c.channels);
            ASSERT_NE(reverb, nullptr);
            graphtest::SetAttribute(system, reverb, ReverbModel1::kReverbTime, 1.0f);
            voice.Run(system, 3);
            ASSERT_EQ(reverb->mNumAllPasses, c.count);
            // Only the first count entries are compared; the rest of the array is left unchecked.
            EXPECT_EQ(std::vector<int>(reverb->mAllPassDelays, reverb->mAllPassDelays + c.count),
                      c.delays);
            EXPECT_FLOAT_EQ(reverb->mAllPassOutputGain, c.outputGain);
            EXPECT_EQ(reverb->mState, ReverbModel1::kStateRunning);
            EXPECT_GT(reverb->mDecay, 0.0f);
        });
    }
}

// Size 2 m puts the first echo 149 samples in, inside one block.
TEST(Reverb, SwitchOnBlockIsSilentAndSwitchingOffDropsTheTail) {
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        EffectVoice voice;
        const std::vector<float> noise = effectstest::Noise(64 * kBlockSamples, 9);
        bool silentInput = false;
        // The flag is captured by reference, so changing it later silences the source for the
        // blocks that follow. The index wraps, so the noise can't run out.
        voice.script.sample = [&](u32, u64 i) {
            return silentInput ? 0.0f : noise[i % noise.size()];
        };
        ReverbModel1* reverb = MakeReverb(system, voice, 1);
        ASSERT_NE(reverb, nullptr);
        graphtest::SetAttribute(system, reverb, ReverbModel1::kSpaceSize, 2.0f);
        graphtest::SetAttribute(system, reverb, ReverbModel1::kReverbTime, 1.5f);
        voice.Run(system, 4);
        // With an echo due after 149 samples, a reverb that started at once would already be heard
        // in block 0. Zero here therefore shows that the whole switch-on block is muted, and block
        // 1 shows that sound follows.
        EXPECT_EQ(Peak(voice.Out(0, 0, 1)), 0.0f);
        EXPECT_GT(Peak(voice.Out(0, 1, 1)), 0.01f);
        EXPECT_GT(Peak(voice.Out(0, 3, 1)), 0.01f);

        // A reverb time of zero switches the effect off. Both following blocks, 4 and 5, must be
        // exactly silent although noise is still going in.
        graphtest::SetAttribute(system, reverb, ReverbModel1::kReverbTime, 0.0f);
        voice.Run(system, 2);
        EXPECT_EQ(Peak(voice.Out(0, 4, 2)), 0.0f);
        EXPECT_EQ(reverb->mState, ReverbModel1::kStateOff);

        // With silence going in, anything coming out would be the old tail.
        silentInput = true;
        graphtest::SetAttribute(system, reverb, ReverbModel1::kReverbTime, 1.5f);
        // Six blocks are far longer than the shortest comb line at this size, so samples kept in
        // the lines would have time to come out.
        voice.Run(system, 6);
        EXPECT_EQ(Peak(voice.Out(0, 6, 6)), 0.0f);
    });
}

TEST(Reverb, OversizedSpaceIsRewritten) {
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        EffectVoice voice;
        ReverbModel1* reverb = MakeReverb(system, voice, 1);
        ASSERT_NE(reverb, nullptr);
        // The limit is written back to the attribute itself, so reading it returns 83.3 and not
        // the requested 90. The farthest comb distance is then 83.3 * 1.2 = 99.96 m.
        graphtest::SetAttribute(system, reverb, ReverbModel1::kSpaceSize, 90.0f);
        graphtest::SetAttribute(system, reverb, ReverbModel1::kReverbTime, 2.0f);
        voice.Run(system, 3);
        float size = 0.0f;
        reverb->GetAttribute(ReverbModel1::kSpaceSize, &size);
        EXPECT_FLOAT_EQ(size, 83.3f);
        EXPECT_EQ(reverb->mState, ReverbModel1::kStateRunning);
    });
}

// Comb lines that get no memory at creation or at configuration are never
// run: silence, until a later configuration gives them their memory.
TEST(Reverb, LinesWithoutMemoryStaySilentUntilAConfigurationSucceeds) {
    WithSinger([&](System* system, enginetest::TestAllocator& allocator) {
        EffectVoice voice;
        const std::vector<float> noise = effectstest::Noise(16 * kBlockSamples, 3);
        voice.script.sample = [&](u32, u64 i) { return noise[i % noise.size()]; };
        // Set before creation and left in place, so allocations under this name fail both when the
        // reverb is made and when it is configured during Run. Creation still succeeds, with null
        // line buffers.
        allocator.mFailName = DelayLine::kBufferName;
        ReverbModel1* reverb = MakeReverb(system, voice, 1);
        ASSERT_NE(reverb, nullptr);
        EXPECT_EQ(reverb->mCombLines[0].mpBuffer, nullptr);
        graphtest::SetAttribute(system, reverb, ReverbModel1::kSpaceSize, 2.0f);
        graphtest::SetAttribute(system, reverb, ReverbModel1::kReverbTime, 1.5f);
        voice.Run(system, 6);
        EXPECT_EQ(reverb->mLinesReady, 0);
        EXPECT_EQ(Peak(voice.Out(0, 0, 6)), 0.0f);

        allocator.mFailName.clear();
        // Clearing the failure is not enough by itself. The changed reverb time brings about a new
        // configuration, and that is when the lines get their memory.
        graphtest::SetAttribute(system, reverb, ReverbModel1::kReverbTime, 2.0f);
        voice.Run(system, 4);
        EXPECT_EQ(reverb->mLinesReady, 1);
        // Six blocks ran before this, so blocks 8 and 9 are the last two of the four new ones,
        // well past any silent switch-on block.
        EXPECT_GT(Peak(voice.Out(0, 8, 2)), 0.01f);
    });
}

}  // namespace
