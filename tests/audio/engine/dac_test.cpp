// The hardware output: ring wrapping and the Pro Logic II fold, the Dac's
// events and processing modes, and the whole road from a voice through the
// master voice, the audio thread and the auxiliary-bus B return to the host
// output, deterministically.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "audio/engine/Dac.h"
#include "audio/engine/DacRing.h"
#include "audio/engine/Send.h"
#include "graph_fixture.h"
#include "host/audio.h"
#include "rvl/os.h"

namespace {

using namespace qz::audio::core;
using graphtest::MasterVoice;
using graphtest::Pointer;

// ---------------------------------------------------------------------------
// Rings and fold

TEST(AudioDacRing, BlocksAndFramesWrapAtTheRingsEnd) {
    std::vector<s16> storage(kDacChannels * kDacRingSamples, 0);
    s16* rings[kDacChannels];
    for (u32 c = 0; c < kDacChannels; ++c) {
        rings[c] = storage.data() + c * kDacRingSamples;
    }
    std::vector<float> block(kBlockSamples);
    for (u32 i = 0; i < kBlockSamples; ++i) {
        block[i] = static_cast<float>(i + 1) / 32767.0f;
    }
    const float* rows[kDacChannels] = {block.data(), block.data(), block.data(), block.data()};

    const struct {
        u16 start, end;
        u32 firstAt;  // ring index of the block's sample 0
    } writes[] = {{0, 256, 0}, {128, 384, 128}, {256, 0, 256}, {384, 128, 384}};
    for (const auto& test : writes) {
        SCOPED_TRACE(test.start);
        u16 position = test.start;
        WriteBlockToRings(rings, position, rows);
        EXPECT_EQ(position, test.end);
        for (u32 i = 0; i < kBlockSamples; ++i) {
            ASSERT_EQ(rings[3][(test.firstAt + i) % kDacRingSamples], static_cast<s16>(i + 1)) << i;
        }
    }

    for (u32 i = 0; i < kDacRingSamples; ++i) {
        for (u32 c = 0; c < kDacChannels; ++c) {
            rings[c][i] = static_cast<s16>(i * (c + 1));
        }
    }
    const struct { u16 start, end; } reads[] = {{0, 96}, {384, 480}, {416, 0}, {480, 64}};
    for (const auto& test : reads) {
        SCOPED_TRACE(test.start);
        std::vector<s32> frame(kDacChannels * kDacFrameSamples, -1);
        s32* out[kDacChannels];
        for (u32 c = 0; c < kDacChannels; ++c) {
            out[c] = frame.data() + c * kDacFrameSamples;
        }
        u16 position = test.start;
        ReadFrameFromRings(rings, position, out);
        EXPECT_EQ(position, test.end);
        for (u32 i = 0; i < kDacFrameSamples; ++i) {
            const u32 at = (test.start + i) % kDacRingSamples;
            ASSERT_EQ(out[2][i], static_cast<s32>(at * 3)) << i;
        }
    }
}

TEST(AudioDac, ProLogicFoldMixesTheRears) {
    std::vector<float> in(4 * kBlockSamples), out(4 * kBlockSamples, 9.0f);
    float* inRows[4];
    float* outRows[4];
    const float values[4] = {0.1f, -0.2f, 0.5f, 0.25f};
    for (u32 c = 0; c < 4; ++c) {
        inRows[c] = in.data() + c * kBlockSamples;
        outRows[c] = out.data() + c * kBlockSamples;
        std::fill(inRows[c], inRows[c] + kBlockSamples, values[c]);
    }
    SpeakerFoldDown4x4_PL2(outRows, inRows);
    EXPECT_EQ(outRows[0][255], 0.1f);
    EXPECT_EQ(outRows[1][255], -0.2f);
    EXPECT_FLOAT_EQ(outRows[2][0], 0.87f * 0.5f + 0.492f * 0.25f);
    EXPECT_FLOAT_EQ(outRows[3][0], 0.87f * 0.25f + 0.492f * 0.5f);
}

// ---------------------------------------------------------------------------
// Events and modes

TEST(AudioDac, ModeQueriesAnswerAtOnce) {
    graphtest::WithGraph([](System* system) {
        MasterVoice master;
        ASSERT_TRUE(master.Create(system, false));
        const struct {
            float mode;
            float supported;
            const char* name;
        } cases[] = {{5, 1.0f, "Dolby Pro Logic II"},    {1, 0.0f, "Stereo"}, {0, 0.0f, "Mono"},
                     {4.6f, 1.0f, "Dolby Pro Logic II"}, {6, 0.0f, nullptr},  {-1, 0.0f, nullptr}};
        for (const auto& test : cases) {
            SCOPED_TRACE(test.mode);
            Param params[3] = {Param::FromFloat(test.mode), Param::FromFloat(-1.0f),
                               Param::FromPointer("unset")};
            system->Lock();
            master.dac->Event1(kDacEventQueryMode, params);
            system->Unlock();
            EXPECT_EQ(params[1].GetFloat(), test.supported);
            if (test.name == nullptr) {
                EXPECT_EQ(params[2].GetString(), nullptr);
            } else {
                EXPECT_STREQ(params[2].GetString(), test.name);
            }
        }
        float attribute = 0.0f;
        master.dac->GetAttribute(0, &attribute);
        EXPECT_EQ(attribute, 5.0f);
        master.dac->GetAttribute(1, &attribute);
        EXPECT_EQ(attribute, 32000.0f);
        EXPECT_EQ(system->mSampleRate, 32000.0f);
        EXPECT_EQ(system->mCpuClock, CpuLoadBalancer::kProcessorClock);
        master.Release(system);
    });
}

// Offline, the game thread runs every pass and mix itself, so each step of
// the Dac's state can be seen.
TEST(AudioDac, OfflineFramesRestartsAndStartStopRules) {
    std::vector<s32> heard;
    graphtest::WithGraph([&](System* system) {
        host::audio::SetFrameObserver([&](const int32_t* const* channels, uint32_t count) {
            for (u32 c = 0; c < 4; ++c) {
                heard.insert(heard.end(), channels[c], channels[c] + count);
            }
        });
        MasterVoice master;
        ASSERT_TRUE(master.Create(system, false));
        auto* dac = static_cast<Dac*>(master.dac);
        graphtest::PostEvent(system, dac, kDacEventStartWithMode, {Param::FromFloat(1.0f)});
        OSSleepMilliseconds(10);
        ASSERT_EQ(Dac::sProcessingMode, kDacOffline);

        auto frame = [&](unsigned event, std::vector<Param> params) {
            if (event != kDacEventOfflineMixFrame) {
                graphtest::PostEvent(system, dac, event, std::move(params));
            }
            graphtest::PostEvent(system, dac, kDacEventOfflineMixFrame, {});
        };
        const double start = system->mMixTime;
        frame(kDacEventOfflineMixFrame, {});
        EXPECT_EQ(system->mMixTime, start + system->mBlockSeconds);
        EXPECT_EQ(dac->mWritePosition, 256u);
        EXPECT_EQ(dac->GetQueuedSamples(), 0u) << "offline output stays silent";

        frame(kDacEventSetSampleRate, {Param::FromFloat(48000.0f)});
        float rate = 0.0f;
        dac->GetAttribute(1, &rate);
        EXPECT_EQ(rate, 32000.0f) << "the only rate there is";
        EXPECT_EQ(system->mSampleRate, 32000.0f);
        EXPECT_EQ(dac->mWritePosition, 256u) << "restarted from the ring's start, then mixed";
        EXPECT_EQ(Dac::sProcessingMode, kDacOffline) << "restarted in the same mode";

        frame(kDacEventStart, {});
        EXPECT_EQ(Dac::sProcessingMode, kDacOffline) << "a second start does nothing";
        EXPECT_EQ(dac->mWritePosition, 0u) << "no restart: the block wrapped the ring";

        frame(kDacEventSetMode, {Param::FromFloat(1.0f)});
        float mode = 0.0f;
        dac->GetAttribute(0, &mode);
        EXPECT_EQ(mode, 5.0f);

        const double beforeStop = system->mMixTime;
        frame(kDacEventStop, {});
        EXPECT_EQ(Dac::sProcessingMode, kDacStopped);
        EXPECT_EQ(system->mMixTime, beforeStop) << "a stopped Dac mixes nothing";
        master.Release(system);
    });
    ASSERT_FALSE(heard.empty());
    for (s32 sample : heard) {
        ASSERT_EQ(sample, 0);
    }
}

TEST(AudioDac, StoppedOutputRunsAPassOnEveryEmptyFrame) {
    graphtest::WithGraph([](System* system) {
        MasterVoice master;
        ASSERT_TRUE(master.Create(system, false));
        OSSleepMilliseconds(3);
        const u32 before = system->mCommandPass;
        OSSleepMilliseconds(30);
        const u32 passes = system->mCommandPass - before;
        EXPECT_GE(passes, 9u) << "one silent frame every 3 ms, each wakes the thread";
        EXPECT_LE(passes, 11u);
        graphtest::PostEvent(system, master.dac, kDacEventStop, {});
        OSSleepMilliseconds(10);
        EXPECT_EQ(Dac::sProcessingMode, kDacStopped) << "stopping a stopped Dac does nothing";
        // Outside offline mode a frame request returns without mixing (the
        // audio thread owns the execute lock).
        graphtest::PostEvent(system, master.dac, kDacEventOfflineMixFrame, {});
        EXPECT_EQ(system->mMixTime, 0.0);
        master.Release(system);
    });
}

// ---------------------------------------------------------------------------
// The whole road

struct Output {
    std::vector<s32> channels[4];
    u32 underruns = 0;
    double mixTime = 0.0;
};

using Signal = std::function<float(u32, u64)>;

// A stretch of the run during which the game holds the engine's lock, so the
// audio thread cannot run its command pass and mix.
struct Stall {
    int afterMilliseconds = 0;
    int forMilliseconds = 0;
};

// Under the engine's lock: creates `master` and a stereo source playing
// `signal` (through `script`, which outlives the voice) by a Send at
// `sendGain` into it.
void PlayIntoMaster(System* system, const Signal& signal, float sendGain,
                    graphtest::SignalScript& script, MasterVoice& master) {
    script.channels = 2;
    script.sample = signal;
    ASSERT_TRUE(master.Create(system));
    Voice* source = graphtest::BuildVoice(
        system, 0,
        {{graphtest::SignalDesc(), 2, Pointer(&script)}, {Send::GetPlugInDescRunTime(), 2}});
    ASSERT_NE(source, nullptr);
    graphtest::SetAttribute(system, source->GetPlugIn(1), 0, sendGain);
    graphtest::PostEvent(system, source->GetPlugIn(1), 0, Pointer(master.subMix));
}

// Plays a stereo source through a Send into the master voice in real time for
// `milliseconds` of virtual time and records the host output.
Output Play(const Signal& signal, float sendGain, int milliseconds, const std::string& wav = "",
            Stall stall = {}) {
    if (!wav.empty()) {
        host::audio::SetWavOutput(wav);
    }
    Output output;
    graphtest::WithGraph([&](System* system) {
        host::audio::SetFrameObserver([&](const int32_t* const* channels, uint32_t count) {
            for (u32 c = 0; c < 4; ++c) {
                output.channels[c].insert(output.channels[c].end(), channels[c],
                                          channels[c] + count);
            }
        });
        graphtest::SignalScript script;
        MasterVoice master;
        // One pass builds the whole graph and starts the output.
        system->Lock();
        ASSERT_NO_FATAL_FAILURE(PlayIntoMaster(system, signal, sendGain, script, master));
        system->Unlock();

        if (stall.forMilliseconds > 0) {
            OSSleepMilliseconds(stall.afterMilliseconds);
            system->Lock();
            OSSleepMilliseconds(stall.forMilliseconds);
            system->Unlock();
            milliseconds -= stall.afterMilliseconds + stall.forMilliseconds;
        }
        OSSleepMilliseconds(milliseconds);
        output.underruns = static_cast<Dac*>(master.dac)->mUnderrunFrames;
        output.mixTime = system->mMixTime;
        master.Release(system);
    });
    host::audio::SetNoOutput();
    return output;
}

float Tone(u32 channel, u64 index) {
    const double phase = 2.0 * std::numbers::pi * 440.0 * static_cast<double>(index) / 32000.0;
    return static_cast<float>(channel == 0 ? 0.8 * std::cos(phase) : -0.6 * std::cos(phase));
}

size_t FirstSound(const std::vector<s32>& samples) {
    size_t i = 0;
    while (i < samples.size() && samples[i] == 0) {
        ++i;
    }
    return i;
}

std::vector<char> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(AudioDacOutput, ToneSentAtHalfReachesTheHostOutputThroughBusB) {
    const Output output = Play(Tone, 0.5f, 1100);
    const size_t start = FirstSound(output.channels[0]);
    ASSERT_GT(start, 0u) << "the output starts with silence";
    EXPECT_EQ(start % kDacFrameSamples, 0u) << "the first block starts a hardware frame";
    ASSERT_GE(output.channels[0].size(), start + 32000);
    for (u32 n = 0; n < 32000; ++n) {
        for (u32 c = 0; c < 2; ++c) {
            const s32 expected = static_cast<s32>(0.5f * Tone(c, n) * 32767.0f);
            ASSERT_NEAR(output.channels[c][start + n], expected, 1)
                << "channel " << c << " at " << n;
        }
        ASSERT_EQ(output.channels[2][start + n], 0) << n;
        ASSERT_EQ(output.channels[3][start + n], 0) << n;
    }
    EXPECT_EQ(output.underruns, 0u);
}

TEST(AudioDacOutput, FramesTheThreadDidNotFillAreSilentAndCounted) {
    // The game holds the engine's lock for 30 ms, ten times what the rings
    // hold: the audio thread, woken for the next block, waits on the lock,
    // and every hardware frame that finds the rings short is output silent.
    const Output output = Play(Tone, 0.5f, 400, "", {200, 30});
    const std::vector<s32>& left = output.channels[0];
    const size_t start = FirstSound(left);
    ASSERT_LT(start, 32000u / 10) << "the tone starts within 100 ms";

    // The silent frames: whole hardware frames in all four channels, after
    // the tone began.
    size_t silentFrames = 0;
    std::vector<s32> heard;  // the left channel without the silent frames
    for (size_t frame = start; frame + kDacFrameSamples <= left.size(); frame += kDacFrameSamples) {
        bool silent = true;
        for (u32 c = 0; c < 4; ++c) {
            for (u32 n = 0; n < kDacFrameSamples; ++n) {
                silent = silent && output.channels[c][frame + n] == 0;
            }
        }
        if (silent) {
            ++silentFrames;
        } else {
            heard.insert(heard.end(), left.begin() + static_cast<std::ptrdiff_t>(frame),
                         left.begin() + static_cast<std::ptrdiff_t>(frame + kDacFrameSamples));
        }
    }
    EXPECT_GE(silentFrames, 5u) << "about 30 ms of 3 ms frames, less the up to five the rings held";
    EXPECT_LE(silentFrames, 11u);
    EXPECT_EQ(output.underruns, silentFrames) << "each silent frame is counted once";

    // Around the gap the tone goes on where it stopped: nothing mixed was
    // lost or repeated, and the thread mixed again once it could run.
    ASSERT_GT(heard.size(), 32000u / 4);
    for (u32 n = 0; n < heard.size(); ++n) {
        const s32 expected = static_cast<s32>(0.5f * Tone(0, n) * 32767.0f);
        ASSERT_NEAR(heard[n], expected, 1) << "at " << n;
    }
    EXPECT_NEAR(output.mixTime, 0.4, 0.04) << "mixing kept pace after the stall";
}

// The hardware frame, counted from power-on, that first carries the tone when
// the game starts the output `startAfterMilliseconds` after power-on. The
// hardware frames run from power-on, as they do for the game.
size_t FirstToneFrame(int startAfterMilliseconds) {
    std::vector<s32> left;
    graphtest::WithGraph([&](System* system) {
        host::audio::SetFrameObserver([&](const int32_t* const* channels, uint32_t count) {
            left.insert(left.end(), channels[0], channels[0] + count);
        });
        host::audio::StartFrames();
        OSSleepMilliseconds(startAfterMilliseconds);
        graphtest::SignalScript script;
        MasterVoice master;
        system->Lock();
        ASSERT_NO_FATAL_FAILURE(PlayIntoMaster(system, Tone, 0.5f, script, master));
        system->Unlock();
        OSSleepMilliseconds(60);
        master.Release(system);
    });
    host::audio::SetNoOutput();
    return FirstSound(left) / kDacFrameSamples;
}

TEST(AudioDacOutput, BlocksKeepTheirHardwareFramesWheneverTheOutputStarts) {
    // Blocks of 256 samples and frames of 96 meet every eight frames. Whether
    // the boot's loads end a little earlier or later, the first block, and so
    // every block after it, falls on the same frame of that cycle, and within
    // one cycle of the start.
    std::string cycleFrames;  // per start time, the tone's first frame in the cycle
    for (int start = 0; start < 30; ++start) {
        SCOPED_TRACE(start);
        const size_t frame = FirstToneFrame(start);
        const size_t startFrame = static_cast<size_t>(start) / 3;
        ASSERT_GT(frame, startFrame);
        EXPECT_LE(frame, startFrame + Dac::kCycleFrames + 2);
        cycleFrames += static_cast<char>('0' + frame % Dac::kCycleFrames);
    }
    EXPECT_EQ(cycleFrames, std::string(cycleFrames.size(), cycleFrames.front()));
}

TEST(AudioDacOutput, SamplesBeyondFullScaleAreClipped) {
    const Output output =
        Play([](u32 channel, u64) { return channel == 0 ? 1.5f : -1.5f; }, 1.0f, 100);
    const size_t start = FirstSound(output.channels[0]);
    ASSERT_LT(start + 1000, output.channels[0].size());
    EXPECT_EQ(output.channels[0][start], 32767);
    EXPECT_EQ(output.channels[1][start], -32767);
    EXPECT_EQ(output.channels[0][start + 1000], 32767);
}

TEST(AudioDacOutput, SameGraphGivesTheSameBytesTwice) {
    const std::string first = testing::TempDir() + "/dac_output_first.wav";
    const std::string second = testing::TempDir() + "/dac_output_second.wav";
    const Output a = Play(Tone, 0.5f, 300, first);
    const Output b = Play(Tone, 0.5f, 300, second);
    for (u32 c = 0; c < 4; ++c) {
        EXPECT_EQ(a.channels[c], b.channels[c]) << c;
    }
    const std::vector<char> bytesA = ReadFile(first);
    const std::vector<char> bytesB = ReadFile(second);
    EXPECT_GT(bytesA.size(), 44u + 4u * 9000u) << "about 300 ms of 16-bit stereo";
    EXPECT_EQ(bytesA, bytesB);
    std::remove(first.c_str());
    std::remove(second.c_str());
}

TEST(AudioDacOutput, IdleGraphNeverUnderrunsAndTheThreadEndsWithTheMasterVoice) {
    graphtest::WithGraph([](System* system) {
        MasterVoice master;
        ASSERT_TRUE(master.Create(system));
        OSSleepMilliseconds(10000);
        auto* dac = static_cast<Dac*>(master.dac);
        EXPECT_EQ(dac->mUnderrunFrames, 0u);
        EXPECT_NEAR(system->mMixTime, 10.0, 0.02) << "a block every 8 ms";
        OSThread* thread = system->GetRoVuvodIdazThreadId();
        ASSERT_NE(thread, nullptr);
        EXPECT_FALSE(OSIsThreadTerminated(thread));

        master.Release(system);
        OSSleepMilliseconds(20);
        EXPECT_EQ(gWiiThreadActive, 0u);
        EXPECT_EQ(system->GetRoVuvodIdazThreadId(), nullptr);
        EXPECT_TRUE(OSIsThreadTerminated(thread));
        EXPECT_EQ(Dac::sProcessingMode, kDacStopped);
    });
}

}  // namespace
