// The Delay plug-in in a voice: idle pass-through, latency and decay, growth
// of the line in its timer before the block that needs it, cross-fades,
// the feedback limit, and what happens when the line cannot grow. Also the
// rule that no effect allocates while a block is processed.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "audio/engine/Delay.h"
#include "audio/engine/HighPassButterworth.h"
#include "audio/engine/Iir2PlugIns.h"
#include "audio/engine/PlugInConfig.h"
#include "effects_fixture.h"
#include "engine_fixture.h"
#include "graph_fixture.h"

namespace {

using namespace qz::audio::core;
using effectstest::EchoModel;
using effectstest::EffectVoice;
using effectstest::Noise;
using effectstest::WithEffects;
using graphtest::SetAttribute;

constexpr float kRate = 32000.0f;

// The length is in seconds and sizes the line at creation, apart from attribute 0, which picks the
// delay in use. At 32000 Hz, 0.5 gives a line of 16000 samples.
std::vector<Param> MaximumDelay(float seconds) {
    return {Param::FromFloat(seconds)};
}

// The cast is unchecked, so the voice must have been created with Delay's descriptor, and the
// result must not be used after the voice is released.
Delay* TheDelay(const EffectVoice& voice) {
    return static_cast<Delay*>(voice.Effect());
}

// An impulse at sample 0 of block `block`, then silence.
void UseImpulseAt(EffectVoice& voice, u64 block) {
    // The block number is captured by value because the script calls this long after the function
    // has returned. The channel is ignored, so each channel gets the same impulse.
    voice.script.sample = [block](u32, u64 index) {
        return index == block * kBlockSamples ? 1.0f : 0.0f;
    };
}

void UseNoise(EffectVoice& voice, unsigned seed) {
    // The copies of the callable share one buffer, which lives as long as the script holds it.
    // Samples depend on the index alone, which lets In() regenerate exactly what the voice was
    // fed.
    auto noise = std::make_shared<std::vector<float>>(Noise(200 * kBlockSamples, seed));
    voice.script.sample = [noise](u32, u64 index) {
        return index < noise->size() ? (*noise)[index] : 0.0f;
    };
}

TEST(AudioDelay, ZeroDelayTimePassesTheBlockWithNoLatencyOrDecay) {
    WithEffects([](System* system, enginetest::TestAllocator&) {
        EffectVoice voice;
        UseNoise(voice, 1);
        ASSERT_TRUE(voice.Create(system, Delay::GetPlugInDescRunTime(), 2, MaximumDelay(0.5f)));
        // Feedback is set but the delay time is left alone, so this also shows that feedback by
        // itself gives no decay.
        SetAttribute(system, voice.Effect(), 1, 0.5f);
        voice.Run(system, 3);
        for (u32 ch = 0; ch < 2; ++ch) {
            EXPECT_EQ(voice.Out(ch, 0, 3), voice.In(ch, 0, 3));
        }
        EXPECT_EQ(TheDelay(voice)->mState, kDelayIdle);
        EXPECT_EQ(voice.Effect()->mLatency, 0.0f);
        EXPECT_EQ(voice.Effect()->mDecay, 0.0f);
        EXPECT_EQ(voice.voice->mDecay, 0.0f);
    });
}

TEST(AudioDelay, QuarterSecondAtHalfFeedbackReportsLatencyAndTail) {
    WithEffects([](System* system, enginetest::TestAllocator&) {
        EffectVoice voice;
        UseImpulseAt(voice, 0);
        ASSERT_TRUE(voice.Create(system, Delay::GetPlugInDescRunTime(), 1, MaximumDelay(0.5f)));
        SetAttribute(system, voice.Effect(), 0, 0.25f);
        SetAttribute(system, voice.Effect(), 1, 0.5f);
        voice.Run(system, 70);
        EXPECT_EQ(TheDelay(voice)->mLine.GetDelay(), 8000);
        EXPECT_EQ(voice.Effect()->mLatency, 8000.0f);
        // Each trip round the line halves the signal, so 5 / log10(2), about 16.6 trips, bring it
        // down to 1e-5. With 8000 samples a trip, plus the latency, the tail is about 140877
        // samples.
        const double tail = 8000.0 + 5.0 * 8000.0 / std::log10(2.0);
        EXPECT_NEAR(voice.Effect()->mDecay, tail, 0.5);
        EXPECT_NEAR(voice.voice->mDecay, tail, 0.5);
        const std::vector<float> out = voice.Out(0, 0, 70);
        for (size_t i = 0; i < out.size(); ++i) {
            // The first echo leaves the line at full level, since feedback scales only what is
            // written back: 1 at 8000, 0.5 at 16000. These are exact powers of two, so the
            // comparison needs no tolerance. Sample 0 stays silent because the output carries no
            // dry signal.
            const float expected = i >= 8000 && i % 8000 == 0
                                       ? std::ldexp(1.0f, -static_cast<int>(i / 8000 - 1))
                                       : 0.0f;
            ASSERT_EQ(out[i], expected) << i;
        }
    });
}

TEST(AudioDelay, LineGrowsBeforeTheBlockThatNeedsIt) {
    WithEffects([](System* system, enginetest::TestAllocator&) {
        EffectVoice voice;
        UseImpulseAt(voice, 0);
        // A requested length of zero still gives a line of 256 samples, far short of the 32000
        // asked for below.
        ASSERT_TRUE(voice.Create(system, Delay::GetPlugInDescRunTime(), 2, MaximumDelay(0.0f)));
        EXPECT_EQ(TheDelay(voice)->mLine.GetMaximumDelay(), 256);
        SetAttribute(system, voice.Effect(), 0, 1.0f);
        // Run makes a pass before each block, so the timer can grow the line ahead of block 0. The
        // impulse is in that very block: had the growth come later, or dropped what was stored,
        // the echo at 32000 would be missing or misplaced.
        voice.Run(system, 130);
        EXPECT_GE(TheDelay(voice)->mLine.GetMaximumDelay(), 32000);
        EXPECT_EQ(TheDelay(voice)->mState, kDelayRunning);
        for (u32 ch = 0; ch < 2; ++ch) {
            const std::vector<float> out = voice.Out(ch, 0, 130);
            for (size_t i = 0; i < out.size(); ++i) {
                ASSERT_EQ(out[i], i == 32000 ? 1.0f : 0.0f) << "channel " << ch << " sample " << i;
            }
        }
    });
}

TEST(AudioDelay, ShorterDelayCrossFadesOverTheNextBlocksFirst128Samples) {
    WithEffects([](System* system, enginetest::TestAllocator&) {
        EffectVoice voice;
        UseNoise(voice, 4);
        ASSERT_TRUE(voice.Create(system, Delay::GetPlugInDescRunTime(), 1, MaximumDelay(0.5f)));
        SetAttribute(system, voice.Effect(), 0, 0.3f);
        SetAttribute(system, voice.Effect(), 1, 0.4f);
        // These blocks run at 0.3 s, which is 9600 samples, so that the change to 0.2 s, 6400
        // samples, fades between two taps of a line already holding sound.
        voice.Run(system, 50);
        SetAttribute(system, voice.Effect(), 0, 0.2f);
        SetAttribute(system, voice.Effect(), 1, 0.6f);
        voice.Run(system, 40);

        EchoModel model;
        // Reset rather than Set gives the first delay, because the start from idle is expected to
        // have no cross-fade.
        model.Reset(9600, 0.4f);
        std::vector<float> expected;
        for (size_t b = 0; b < 90; ++b) {
            // Set is called before each block, even with unchanged values, since it also moves the
            // current feedback into the previous one. At b = 50 it sees 9600 become 6400 and 0.4
            // become 0.6, and the fade covers that block alone.
            model.Set(b < 50 ? 9600 : 6400, b < 50 ? 0.4f : 0.6f);
            const std::vector<float> block = model.Block(voice.In(0, b, 1));
            expected.insert(expected.end(), block.begin(), block.end());
        }
        const std::vector<float> out = voice.Out(0, 0, 90);
        ASSERT_EQ(out.size(), expected.size());
        for (size_t i = 0; i < out.size(); ++i) {
            // Equality is exact, so the model has to round as the effect does; regrouping its
            // arithmetic could break this test.
            ASSERT_EQ(out[i], expected[i]) << i;
        }
        EXPECT_EQ(TheDelay(voice)->mLine.GetDelay(), 6400);
    });
}

TEST(AudioDelay, FeedbackBeyondTheLimitActsAsTheLimit) {
    // The results are kept outside the lambda because each run has its own system and voice, both
    // gone before the comparison.
    std::vector<float> outputs[2];
    const float asked[2] = {0.995f, 0.99f};
    for (int run = 0; run < 2; ++run) {
        WithEffects([&](System* system, enginetest::TestAllocator&) {
            EffectVoice voice;
            UseNoise(voice, 5);
            ASSERT_TRUE(voice.Create(system, Delay::GetPlugInDescRunTime(), 1, MaximumDelay(0.1f)));
            // This is 320 samples, short enough for the feedback to shape the output within the
            // run.
            SetAttribute(system, voice.Effect(), 0, 0.01f);
            SetAttribute(system, voice.Effect(), 1, asked[run]);
            voice.Run(system, 10);
            EXPECT_EQ(TheDelay(voice)->mFilter.GetFeedback(), 0.99f);
            outputs[run] = voice.Out(0, 0, 10);
        });
    }
    // The getter alone would not show which value the processing used; identical output from
    // identical noise does.
    EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(AudioDelay, DelayTheLineCannotGrowForIsNeverUsed) {
    // Idle, asked for 2 s with the growth refused: the block passes.
    WithEffects([](System* system, enginetest::TestAllocator& allocator) {
        EffectVoice voice;
        UseNoise(voice, 6);
        ASSERT_TRUE(voice.Create(system, Delay::GetPlugInDescRunTime(), 2, MaximumDelay(0.5f)));
        // The refusal is armed after Create, so the first ring of 16000 samples exists and it is
        // the growth that fails.
        allocator.mFailName = DelayLine::kBufferName;
        SetAttribute(system, voice.Effect(), 0, 2.0f);
        SetAttribute(system, voice.Effect(), 1, 0.5f);
        voice.Run(system, 4);
        EXPECT_EQ(TheDelay(voice)->mState, kDelayIdle);
        EXPECT_EQ(TheDelay(voice)->mLine.GetMaximumDelay(), 16000);
        for (u32 ch = 0; ch < 2; ++ch) {
            EXPECT_EQ(voice.Out(ch, 0, 4), voice.In(ch, 0, 4));
        }
        EXPECT_EQ(voice.Effect()->mLatency, 0.0f);
        // Memory again: the timer grows the line and the echo starts.
        allocator.mFailName.clear();
        // One block is enough: the pass inside Run lets the timer retry the growth without a new
        // SetAttribute, and the block that follows already uses 2 s, or 64000 samples.
        voice.Run(system, 1);
        EXPECT_EQ(TheDelay(voice)->mState, kDelayRunning);
        EXPECT_EQ(TheDelay(voice)->mLine.GetDelay(), 64000);
    });

    // Running at 0.25 s, asked for 2 s with the growth refused: it keeps
    // echoing at the old delay.
    WithEffects([](System* system, enginetest::TestAllocator& allocator) {
        EffectVoice voice;
        UseImpulseAt(voice, 0);
        ASSERT_TRUE(voice.Create(system, Delay::GetPlugInDescRunTime(), 1, MaximumDelay(0.5f)));
        SetAttribute(system, voice.Effect(), 0, 0.25f);
        voice.Run(system, 10);
        allocator.mFailName = DelayLine::kBufferName;
        SetAttribute(system, voice.Effect(), 0, 2.0f);
        voice.Run(system, 30);
        // Unlike the idle case, there is an old delay to keep, so the effect stays in the waiting
        // state with 8000 samples in use while the request is pending.
        EXPECT_EQ(TheDelay(voice)->mState, kDelayWaiting);
        EXPECT_EQ(TheDelay(voice)->mLine.GetDelay(), 8000);
        const std::vector<float> out = voice.Out(0, 0, 40);
        for (size_t i = 0; i < out.size(); ++i) {
            // The comparison covers the blocks before and after the refused request, so a jump to
            // the longer delay or a cleared line would show as a missing echo at 8000.
            ASSERT_EQ(out[i], i == 8000 ? 1.0f : 0.0f) << i;
        }
    });
}

TEST(AudioDelay, CreationFailsWithoutARing) {
    WithEffects([](System* system, enginetest::TestAllocator& allocator) {
        // Armed before Create, so that even the first ring is refused.
        allocator.mFailName = DelayLine::kBufferName;
        EffectVoice voice;
        EXPECT_FALSE(voice.Create(system, Delay::GetPlugInDescRunTime(), 1, MaximumDelay(1.0f)));
        // A failed creation must leave no timer node behind, as it would refer to a plug-in that
        // no longer exists.
        EXPECT_EQ(system->mTimerManager.mCollections[kTimerStageAfterCommands].GetNodes(), nullptr);
    });
}

TEST(AudioDelay, ReleasingTheVoiceFreesTheRingAndStopsTheTimer) {
    WithEffects([](System* system, enginetest::TestAllocator& allocator) {
        EffectVoice voice;
        ASSERT_TRUE(voice.Create(system, Delay::GetPlugInDescRunTime(), 1, MaximumDelay(1.0f)));
        // Counted once the voice is complete, so the later drop comes from the release.
        const size_t live = allocator.mLive.size();
        Delay* delay = TheDelay(voice);
        EXPECT_EQ(delay->mTimer.mStage, kTimerStageAfterCommands);
        graphtest::ReleaseVoice(system, voice.voice);
        // The release is completed by a pass; the counts below are meaningful only after it.
        graphtest::Pass(system);
        // Being below live - 1 means that at least two allocations are gone: with 10 live before,
        // 8 or fewer must remain.
        EXPECT_LT(allocator.mLive.size(), live - 1) << "the ring and the voice are freed";
        EXPECT_EQ(system->mTimerManager.mCollections[kTimerStageAfterCommands].GetNodes(), nullptr);
    });
}

TEST(AudioEffects, NoEffectAllocatesWhileABlockIsProcessed) {
    WithEffects([](System* system, enginetest::TestAllocator& allocator) {
        graphtest::SignalScript script;
        script.channels = 2;
        auto noise = std::make_shared<std::vector<float>>(Noise(64 * kBlockSamples, 8));
        // The index wraps, so the source never falls silent however many blocks are mixed.
        script.sample = [noise](u32, u64 index) { return (*noise)[index % noise->size()]; };
        graphtest::CaptureLog log;
        Voice* voice =
            graphtest::BuildVoice(system, 0,
                                  {{graphtest::SignalDesc(), 2, graphtest::Pointer(&script)},
                                   {HighPassButterworth::GetPlugInDescRunTime(), 2},
                                   {HighPassIir2::GetPlugInDescRunTime(), 2},
                                   {LowPassIir2::GetPlugInDescRunTime(), 2},
                                   {HighShelfIir2::GetPlugInDescRunTime(), 2},
                                   {LowShelfIir2::GetPlugInDescRunTime(), 2},
                                   {Delay::GetPlugInDescRunTime(), 2, MaximumDelay(0.0f)},
                                   {graphtest::CaptureDesc(), 2, graphtest::Pointer(&log)}});
        ASSERT_NE(voice, nullptr);
        auto mixer = std::make_unique<Mixer>();
        const float settings[][8] = {
            // HPB cutoff, order, HI2, LI2, HS2 f, gain, LS2 f, gain
            {200.0f, 4.0f, 50.0f, 9000.0f, 5000.0f, 0.5f, 300.0f, 2.0f},
            {1000.0f, 2.0f, 10.0f, 20000.0f, 5000.0f, 1.0f, 300.0f, 1.0f},
            {300.0f, 3.0f, 80.0f, 4000.0f, 3000.0f, 3.0f, 100.0f, 0.3f},
        };
        int calls = 0;
        // Six rounds go through the three rows twice, so the filters also change from the last row
        // back to the first.
        for (int round = 0; round < 6; ++round) {
            const float* s = settings[round % 3];
            // Index 0 of the voice is the signal source, so this view starts at the first effect;
            // plugIns[5] here is the Delay that GetPlugIn(6) returns below.
            PlugIn* const* plugIns = &voice->mppPlugIns[1];
            SetAttribute(system, plugIns[0], 0, s[0]);
            SetAttribute(system, plugIns[0], 1, s[1]);
            SetAttribute(system, plugIns[1], 0, s[2]);
            SetAttribute(system, plugIns[2], 0, s[3]);
            SetAttribute(system, plugIns[3], 0, s[4]);
            SetAttribute(system, plugIns[3], 1, s[5]);
            SetAttribute(system, plugIns[4], 0, s[6]);
            SetAttribute(system, plugIns[4], 1, s[7]);
            // The delay runs through 0, 0.05, 0.1, 0.15, 0 and 0.05 s, so the rounds cover
            // starting, lengthening, and going to zero and back.
            SetAttribute(system, plugIns[5], 0, 0.05f * static_cast<float>(round % 4));
            SetAttribute(system, plugIns[5], 1, 0.3f);
            // The pass runs the Delay's timer, which may grow its line.
            graphtest::Pass(system);
            // The count is taken after the pass, which leaves out allocations made by the timer.
            // The loop calls MixBlock directly because EffectVoice::Run would put a pass, and its
            // allocations, between the blocks.
            const int before = allocator.mCalls;
            for (int b = 0; b < 4; ++b) {
                graphtest::MixBlock(*mixer, system);
            }
            calls += allocator.mCalls - before;
        }
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(log.Blocks(), 24u);
        // Without this check the zero count could hold merely because the line was never asked to
        // grow.
        EXPECT_GT(static_cast<Delay*>(voice->GetPlugIn(6))->mLine.GetMaximumDelay(), 256)
            << "the line did grow, between blocks";
        // The voice was given pointers to script and log, so it is released while both are still
        // in scope.
        graphtest::ReleaseVoice(system, voice);
        graphtest::Pass(system);
    });
}

}  // namespace
