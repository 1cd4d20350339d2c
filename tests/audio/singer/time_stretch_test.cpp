// The time stretcher: window sizes, pass-through at ratio 1, the produced
// length and the pitch at 1.25, the window consumption at 0.8, the unlinked
// clamp, the drain back to pass-through, and its memory limits.

#include <gtest/gtest.h>

#include <cmath>

#include "audio/engine/TimeStretch.h"
#include "singer_fixture.h"

namespace {

using namespace qz::audio::core;
using effectstest::EffectVoice;
using singertest::WithSinger;

std::vector<Param> StretchParams(float milliseconds, float linked, float step) {
    return {Param::FromFloat(milliseconds), Param::FromFloat(linked), Param::FromFloat(step)};
}

TimeStretch* MakeStretch(System* system, EffectVoice& voice, u8 channels,
                         std::vector<Param> params = StretchParams(9.0f, 1.0f, 16.0f)) {
    if (!voice.Create(system, TimeStretch::GetPlugInDescRunTime(), channels, std::move(params))) {
        return nullptr;
    }
    return static_cast<TimeStretch*>(voice.Effect());
}

TEST(TimeStretch, WindowIsRoundedToAMultipleOfEight) {
    struct Case {
        float rate;
        float milliseconds;
        int expected;
    };
    const Case cases[] = {
        {32000.0f, 9.0f, 288}, {22050.0f, 10.0f, 216}, {22050.0f, 13.0f, 288},
        {32000.0f, 1.0f, 32},  {48000.0f, 15.0f, 720}, {44100.0f, 9.0f, 392},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeStretch::WindowSamples(c.rate, c.milliseconds), c.expected)
            << c.rate << " " << c.milliseconds;
    }
}

TEST(TimeStretch, RatioOnePassesSamplesUntouched) {
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        EffectVoice voice;
        TimeStretch* stretch = MakeStretch(system, voice, 1);
        ASSERT_NE(stretch, nullptr);
        EXPECT_EQ(stretch->mN, 288);
        voice.Run(system, 4);
        EXPECT_EQ(voice.Out(0, 0, 4), voice.In(0, 0, 4));
        for (int request : voice.script.requests) {
            EXPECT_EQ(request, static_cast<int>(kBlockSamples));
        }
    });
}

// 10 s at 1.25: the output is 1.25 times the input taken, within a window,
// and a 440 Hz tone keeps its pitch.
TEST(TimeStretch, LengtheningKeepsLengthAndPitch) {
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        EffectVoice voice;
        voice.script.sample = [](u32, u64 i) {
            return 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * i / 32000.0));
        };
        TimeStretch* stretch = MakeStretch(system, voice, 1);
        ASSERT_NE(stretch, nullptr);
        graphtest::SetAttribute(system, stretch, 0, 1.25f);
        const int blocks = 1250;  // 10 s
        float worstError = 0.0f;
        for (int b = 0; b < blocks; ++b) {
            voice.Run(system, 1);
            worstError = std::max(worstError, std::fabs(stretch->Channels()[0].mTimingError));
        }
        // What came out plus what waits to come out, against 1.25 times what
        // went into the splices (the rest still fills the window).
        const double output =
            static_cast<double>(voice.log.rows[0].size()) + stretch->Channels()[0].mBacklog;
        const double input = static_cast<double>(voice.script.produced - stretch->mFill);
        EXPECT_NEAR(output, 1.25 * input, static_cast<double>(stretch->mN));
        EXPECT_GT(input, 10.0 * 32000.0 / 1.25 - 2.0 * stretch->mN);
        // Each window keeps whichever candidate has the smaller error.
        EXPECT_LE(worstError, static_cast<float>(stretch->mN) / 2.0f);

        const std::vector<float> tail = voice.Out(0, blocks - 250, 250);
        EXPECT_NEAR(singertest::PeakFrequency(tail, 32000.0f, 400.0f, 480.0f, 0.25f), 440.0f, 2.0f);
    });
}

// Shortening takes two windows (576 samples) for every splice.
TEST(TimeStretch, ShorteningConsumesTwoWindowsPerSplice) {
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        EffectVoice voice;
        voice.script.sample = [](u32, u64 i) {
            return 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 300.0 * i / 32000.0));
        };
        TimeStretch* stretch = MakeStretch(system, voice, 1);
        ASSERT_NE(stretch, nullptr);
        graphtest::SetAttribute(system, stretch, 0, 0.8f);
        float worstError = 0.0f;
        for (int b = 0; b < 400; ++b) {
            voice.Run(system, 1);
            // The window is only ever emptied by a splice of 2N.
            ASSERT_GE(stretch->mFill, 0);
            ASSERT_LE(stretch->mFill, 2 * stretch->mN);
            worstError = std::max(worstError, std::fabs(stretch->Channels()[0].mTimingError));
        }
        const u64 produced = voice.script.produced;
        EXPECT_EQ((produced - static_cast<u64>(stretch->mFill)) % 576u, 0u)
            << produced << " " << stretch->mFill;
        EXPECT_NEAR(static_cast<double>(voice.log.rows[0].size()), 0.8 * produced,
                    static_cast<double>(2 * stretch->mN) + kBlockSamples);
        EXPECT_LE(worstError, static_cast<float>(stretch->mN));
    });
}

TEST(TimeStretch, UnlinkedChannelsAreClampedToANarrowRange) {
    struct Case {
        float linked;
        float attribute;
        float used;
    };
    const Case cases[] = {{0.0f, 2.0f, 1.5f}, {0.0f, 0.5f, 0.75f}, {1.0f, 2.0f, 2.0f}};
    for (const Case& c : cases) {
        WithSinger([&](System* system, enginetest::TestAllocator&) {
            EffectVoice voice;
            TimeStretch* stretch =
                MakeStretch(system, voice, 2, StretchParams(9.0f, c.linked, 16.0f));
            ASSERT_NE(stretch, nullptr);
            graphtest::SetAttribute(system, stretch, 0, c.attribute);
            voice.Run(system, 1);
            EXPECT_EQ(stretch->mRatio, c.used);
        });
    }
}

// Unlinked stereo whose channels splice differently: the drain aligns them,
// plays the rest out and returns to pass-through without a gap.
TEST(TimeStretch, BackToOneDrainsAndReturnsToPassThrough) {
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        EffectVoice voice;
        voice.script.sample = [](u32 channel, u64 i) {
            const double hertz = channel == 0 ? 220.0 : 377.0;
            return 0.5f * static_cast<float>(std::sin(2.0 * M_PI * hertz * i / 32000.0));
        };
        TimeStretch* stretch = MakeStretch(system, voice, 2, StretchParams(9.0f, 0.0f, 16.0f));
        ASSERT_NE(stretch, nullptr);
        graphtest::SetAttribute(system, stretch, 0, 1.25f);
        voice.Run(system, 40);
        graphtest::SetAttribute(system, stretch, 0, 1.0f);
        bool sawPlayOut = false;
        int blocks = 0;
        for (; blocks < 40 && stretch->mState != TimeStretch::kStatePassThrough; ++blocks) {
            voice.Run(system, 1);
            if (stretch->mState == TimeStretch::kStatePlayOut) {
                sawPlayOut = true;
                EXPECT_EQ(stretch->Channels()[0].mBacklog, stretch->Channels()[1].mBacklog);
            }
        }
        EXPECT_TRUE(sawPlayOut);
        ASSERT_EQ(stretch->mState, TimeStretch::kStatePassThrough);
        for (u32 count : voice.log.sampleCounts) {
            ASSERT_EQ(count, kBlockSamples);
        }
        // Pass-through again: the next block is the next input, untouched.
        const u64 next = voice.script.produced;
        voice.Run(system, 1);
        const std::vector<float> out = voice.Out(1, voice.log.Blocks() - 1, 1);
        for (u32 i = 0; i < kBlockSamples; ++i) {
            ASSERT_EQ(out[i], voice.script.sample(1, next + i)) << i;
        }
        EXPECT_EQ(stretch->mLatency, 0.0f);
    });
}

TEST(TimeStretch, CreationFailsWithoutSampleMemory) {
    WithSinger([&](System* system, enginetest::TestAllocator& allocator) {
        allocator.mFailName = TimeStretch::kSamplesName;
        EffectVoice voice;
        EXPECT_EQ(MakeStretch(system, voice, 1), nullptr);
    });
}

// A source that delivers more than was asked for cannot overrun the window.
TEST(TimeStretch, InputBeyondTheRequestIsClampedToTheWindow) {
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        EffectVoice voice;
        TimeStretch* stretch = MakeStretch(system, voice, 1);
        ASSERT_NE(stretch, nullptr);
        graphtest::SetAttribute(system, stretch, 0, 1.25f);
        graphtest::Pass(system);
        Mixer& mixer = *voice.mixer;
        for (int pull = 0; pull < 6; ++pull) {
            const int wanted = TimeStretch::PreProcess(stretch, &mixer, pull == 0, 256);
            EXPECT_LE(wanted, 2 * stretch->mN);
            mixer.mSampleCount = kBlockSamples;  // more than asked for once the window fills
            TimeStretch::Process(stretch, &mixer, pull == 0);
            ASSERT_LE(stretch->mFill, 2 * stretch->mN);
            ASSERT_LE(stretch->Channels()[0].mBacklog, stretch->m3N);
        }
    });
}

}  // namespace
