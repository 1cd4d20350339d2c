// The DSP mixer on a machine: audio frames on the virtual timeline, the aux
// callbacks in interrupt context, voice acquisition and stealing, a voice
// played from memory, and the WAV output of a run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "adpcm_fixture.h"
#include "host/audio.h"
#include "host/machine.h"
#include "rvl/ai.h"
#include "rvl/ax.h"
#include "rvl/os.h"
#include "support/machine.h"
#include "wav_reading.h"

namespace {

using support::RunOnMachine;

constexpr OSTime kFrame = OSMillisecondsToTicks(3);

// ---------------------------------------------------------------------------
// Frames and callbacks

struct CallbackCall {
    char bus;
    OSTime at;
    bool inInterrupt;
    int32_t* channels[4];
};

struct CallbackRecorder {
    std::vector<CallbackCall> calls;
    int depth = 0;
    int deepest = 0;
    // Virtual time the next aux A callback spends with interrupts enabled.
    OSTime busyFor = 0;
    // What the callbacks write: bus A channel c = (c + 1) × 100, B × 1000.
    bool rewrite = false;
};

template <char kBus>
void Recorder(void* data, void* context) {
    auto* recorder = static_cast<CallbackRecorder*>(context);
    auto** channels = static_cast<int32_t**>(data);
    ++recorder->depth;
    recorder->deepest = std::max(recorder->deepest, recorder->depth);
    CallbackCall call{kBus, host::Now(), host::InInterrupt(), {}};
    for (int c = 0; c < 4; ++c) {
        call.channels[c] = channels[c];
        if (recorder->rewrite) {
            for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
                channels[c][i] = (c + 1) * (kBus == 'A' ? 100 : 1000);
            }
        }
    }
    recorder->calls.push_back(call);
    if (recorder->busyFor > 0 && kBus == 'A') {
        // The game's callback enables interrupts for its body; the frame
        // interrupt must not come back into it however long it takes.
        const BOOL enabled = OSEnableInterrupts();
        const OSTime until = host::Now() + recorder->busyFor;
        while (host::Now() < until) {
            host::Tick();
        }
        OSRestoreInterrupts(enabled);
        recorder->busyFor = 0;
    }
    --recorder->depth;
}

// Starts the frames, the DSP in the four-output mode and both callbacks;
// returns the frames' origin.
OSTime StartDsp(CallbackRecorder& recorder) {
    const OSTime origin = host::Now();
    host::audio::StartFrames();
    AIInit(nullptr);
    AXInit();
    AXSetCompressor(0);
    AXSetMode(AX_MODE_DPL2);
    AXRegisterAuxBCallback(&Recorder<'B'>, &recorder);
    AXRegisterAuxACallback(&Recorder<'A'>, &recorder);
    return origin;
}

TEST(AudioFrames, CallbacksRunEveryNinetySixSamplesAThenB) {
    CallbackRecorder recorder;
    OSTime origin = 0;
    ASSERT_EQ(0, RunOnMachine([&] {
                  origin = StartDsp(recorder);
                  OSSleepTicks(10 * kFrame + kFrame / 2);
              }));
    ASSERT_EQ(recorder.calls.size(), 20u);
    for (size_t k = 0; k < recorder.calls.size(); ++k) {
        const CallbackCall& call = recorder.calls[k];
        EXPECT_EQ(call.bus, k % 2 == 0 ? 'A' : 'B') << k;
        EXPECT_EQ(call.at, origin + static_cast<OSTime>(k / 2 + 1) * kFrame) << k;
        EXPECT_TRUE(call.inInterrupt);
        for (int c = 0; c < 4; ++c) {
            ASSERT_NE(call.channels[c], nullptr);
            for (int d = 0; d < c; ++d) {
                EXPECT_NE(call.channels[c], call.channels[d]);
            }
        }
    }
    EXPECT_EQ(recorder.deepest, 1);
}

TEST(AudioFrames, CallbackThatEnablesInterruptsIsNeverReentered) {
    CallbackRecorder recorder;
    // The first aux A callback runs past the second frame's time.
    recorder.busyFor = kFrame + kFrame / 2;
    OSTime origin = 0;
    ASSERT_EQ(0, RunOnMachine([&] {
                  origin = StartDsp(recorder);
                  OSSleepTicks(6 * kFrame + kFrame / 2);
              }));
    EXPECT_EQ(recorder.deepest, 1);
    ASSERT_EQ(recorder.calls.size(), 12u);
    EXPECT_EQ(recorder.calls[0].at, origin + kFrame);
    // The late frame follows the long one at once; the next is on time again.
    EXPECT_GE(recorder.calls[2].at, origin + kFrame + recorder.busyFor);
    EXPECT_LT(recorder.calls[2].at, origin + 3 * kFrame);
    for (size_t k = 4; k < recorder.calls.size(); k += 2) {
        EXPECT_EQ(recorder.calls[k].at, origin + static_cast<OSTime>(k / 2 + 1) * kFrame) << k;
    }
}

TEST(AudioFrames, OutputIsMainPlusWhatTheCallbacksReturn) {
    CallbackRecorder recorder;
    recorder.rewrite = true;
    std::vector<std::vector<int32_t>> frames;
    uint16_t defaults[3] = {};
    ASSERT_EQ(
        0, RunOnMachine([&] {
            StartDsp(recorder);
            host::audio::SetFrameObserver([&](const int32_t* const* channels, uint32_t count) {
                std::vector<int32_t> frame;
                for (int c = 0; c < 4; ++c) {
                    frame.insert(frame.end(), channels[c], channels[c] + count);
                }
                frames.push_back(frame);
            });
            defaults[0] = AXGetAuxAReturnVolume();
            defaults[1] = AXGetAuxBReturnVolume();
            defaults[2] = AXGetAuxCReturnVolume();
            OSSleepTicks(2 * kFrame);
            AXSetAuxAReturnVolume(0x4000);
            AXSetAuxBReturnVolume(0);
            OSSleepTicks(2 * kFrame);
        }));
    EXPECT_EQ(defaults[0], AX_VOLUME_UNITY);
    EXPECT_EQ(defaults[1], AX_VOLUME_UNITY);
    EXPECT_EQ(defaults[2], AX_VOLUME_UNITY);
    ASSERT_EQ(frames.size(), 4u);
    for (size_t f = 0; f < frames.size(); ++f) {
        const bool halved = f >= 2;
        for (int c = 0; c < 4; ++c) {
            const int32_t expected = halved ? (c + 1) * 50 : (c + 1) * 1100;
            for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
                ASSERT_EQ(frames[f][c * AX_SAMPLES_PER_FRAME + i], expected)
                    << "frame " << f << " channel " << c;
            }
        }
    }
}

TEST(AudioFrames, QuitRemovesCallbacksAndLeavesSilence) {
    CallbackRecorder recorder;
    uint64_t samplesAfter = 0;
    AXAuxCallback callback = nullptr;
    void* context = &recorder;
    ASSERT_EQ(0, RunOnMachine([&] {
                  StartDsp(recorder);
                  AXGetAuxACallback(&callback, &context);
                  EXPECT_EQ(callback, &Recorder<'A'>);
                  EXPECT_EQ(context, &recorder);
                  OSSleepTicks(2 * kFrame);
                  AXQuit();
                  AIReset();
                  OSSleepTicks(3 * kFrame);
                  samplesAfter = host::audio::SamplesOutput();
                  AXGetAuxBCallback(&callback, &context);
              }));
    EXPECT_EQ(recorder.calls.size(), 4u);
    EXPECT_EQ(callback, nullptr);
    EXPECT_EQ(samplesAfter, 5u * AX_SAMPLES_PER_FRAME);
}

// ---------------------------------------------------------------------------
// Voices

struct DropLog {
    std::vector<AXVoice*> voices;
    std::vector<intptr_t> contexts;
    std::vector<uint16_t> states;
};
DropLog gDrops;

void RecordDrop(AXVoice* voice) {
    gDrops.voices.push_back(voice);
    gDrops.contexts.push_back(reinterpret_cast<intptr_t>(voice->userContext));
    gDrops.states.push_back(voice->state);
}

void* Tag(intptr_t value) {
    return reinterpret_cast<void*>(value);
}

TEST(AxVoices, AcquisitionStealsTheLeastImportantVoiceBelowTheRequest) {
    gDrops = {};
    ASSERT_EQ(
        0, RunOnMachine([&] {
            AXInit();
            AXVoice* voices[AX_VOICE_COUNT];
            // Voices 0-47 at priority 10, 48-95 at 5.
            for (uint32_t i = 0; i < AX_VOICE_COUNT; ++i) {
                voices[i] = AXAcquireVoice(i < 48 ? 10 : 5, &RecordDrop, Tag(i));
                ASSERT_NE(voices[i], nullptr);
                EXPECT_EQ(voices[i]->index, i);
                AXSetVoiceState(voices[i], AX_VOICE_RUN);
            }
            // Nothing below the request, or a priority out of range: no voice.
            for (uint32_t priority : {0u, 1u, 5u, 32u}) {
                EXPECT_EQ(AXAcquireVoice(priority, &RecordDrop, Tag(-1)), nullptr) << priority;
            }
            EXPECT_TRUE(gDrops.voices.empty());

            // A request steals the least important voice, the earliest acquired
            // among equals, after its owner's drop callback.
            AXVoice* stolen = AXAcquireVoice(6, &RecordDrop, Tag(1000));
            EXPECT_EQ(stolen, voices[48]);
            EXPECT_EQ(stolen->priority, 6u);
            EXPECT_EQ(stolen->userContext, Tag(1000));
            EXPECT_EQ(stolen->state, AX_VOICE_STOP);
            EXPECT_EQ(AXAcquireVoice(31, &RecordDrop, Tag(1001)), voices[49]);
            // The stolen voice at 6 now outranks the remaining 5s.
            EXPECT_EQ(AXAcquireVoice(7, &RecordDrop, Tag(1002)), voices[50]);
            ASSERT_EQ(gDrops.voices, (std::vector<AXVoice*>{voices[48], voices[49], voices[50]}));
            EXPECT_EQ(gDrops.contexts, (std::vector<intptr_t>{48, 49, 50}));
            EXPECT_EQ(gDrops.states,
                      (std::vector<uint16_t>{AX_VOICE_STOP, AX_VOICE_STOP, AX_VOICE_STOP}));

            // A freed voice is taken before anything is stolen.
            AXFreeVoice(voices[3]);
            EXPECT_EQ(AXAcquireVoice(1, &RecordDrop, Tag(2000)), voices[3]);
            EXPECT_EQ(gDrops.voices.size(), 3u);
        }));
}

TEST(AxVoices, SettersFillTheParameterBlock) {
    ASSERT_EQ(0, RunOnMachine([] {
                  AXInit();
                  AXVoice* voice = AXAcquireVoice(15, nullptr, nullptr);
                  ASSERT_NE(voice, nullptr);
                  EXPECT_EQ(voice->state, AX_VOICE_STOP);
                  voice->changes = 0;
                  struct RatioCase {
                      float ratio;
                      uint32_t fixed;
                  };
                  for (const RatioCase& c :
                       {RatioCase{1.0f, 0x10000}, RatioCase{0.5f, 0x8000}, RatioCase{1.5f, 0x18000},
                        RatioCase{-2.0f, 0}, RatioCase{__builtin_nanf(""), 0},
                        RatioCase{1e12f, 0xFFFFFFFF}}) {
                      AXSetVoiceSrcRatio(voice, c.ratio);
                      EXPECT_EQ(voice->src.ratio, c.fixed) << c.ratio;
                  }
                  const AXVoiceAddr addr{1, AX_FORMAT_ADPCM, 0x100, 0x1FF, 0x102};
                  AXSetVoiceAddr(voice, &addr);
                  EXPECT_EQ(voice->addr.loopAddress, 0x100u);
                  EXPECT_EQ(voice->addr.endAddress, 0x1FFu);
                  EXPECT_EQ(voice->addr.currentAddress, 0x102u);
                  const AXVoiceAdpcmLoop loop{0x35, -7, 9};
                  AXSetVoiceAdpcmLoop(voice, &loop);
                  EXPECT_EQ(voice->adpcmLoop.predictorScale, 0x35);
                  EXPECT_EQ(voice->adpcmLoop.history2, 9);
                  AXSetVoiceType(voice, AX_VOICE_TYPE_NORMAL);
                  AXSetVoiceSrcType(voice, AX_SRC_TYPE_4TAP);
                  AXSetVoiceRmtOn(voice, 0);
                  EXPECT_EQ(voice->changes, AX_CHANGE_SRC_RATIO | AX_CHANGE_ADDR |
                                                AX_CHANGE_ADPCM_LOOP | AX_CHANGE_TYPE |
                                                AX_CHANGE_SRC | AX_CHANGE_REMOTE);
                  AXFreeVoice(voice);
                  EXPECT_EQ(voice->priority, 0u);
              }));
}

TEST(AxVoices, ForeignVoicePointerIsAMisuse) {
    AXVoice stray{};
    EXPECT_EQ(host::kExitHostError, RunOnMachine([&] {
                  AXInit();
                  AXSetVoiceState(&stray, AX_VOICE_RUN);
              }));
}

// Plays the three-frame ADPCM block from MEM1 on one voice at full level on
// the main left channel; returns the main left output of every frame.
std::vector<int32_t> PlayBlockFromMemory(uint32_t* startNibble, AXVoice* seen) {
    std::vector<int32_t> left;
    EXPECT_EQ(
        0, RunOnMachine([&] {
            auto* data = static_cast<uint8_t*>(OSGetMEM1ArenaLo()) + 0x200;
            uint32_t offset = 0;
            for (const auto& frame : ax_test::ThreeFrameBlock()) {
                std::memcpy(data + offset, frame.data(), frame.size());
                offset += 8;
            }
            uint32_t physical = 0;
            ASSERT_TRUE(host::ToPhysical(data, &physical));
            *startNibble = physical * 2;
            host::audio::StartFrames();
            AXInit();
            host::audio::SetFrameObserver([&](const int32_t* const* channels, uint32_t count) {
                left.insert(left.end(), channels[0], channels[0] + count);
            });
            AXVoice* voice = AXAcquireVoice(20, nullptr, nullptr);
            AXVoiceAdpcm adpcm{};
            std::copy(std::begin(ax_test::kThreeFrameCoefficients),
                      std::end(ax_test::kThreeFrameCoefficients), adpcm.coefficients);
            adpcm.predictorScale = 0x00;
            AXSetVoiceAdpcm(voice, &adpcm);
            const AXVoiceSrc src{0x10000, 0, {}};
            AXSetVoiceSrcType(voice, AX_SRC_TYPE_NONE);
            AXSetVoiceSrc(voice, &src);
            const AXVoiceAddr addr{0, AX_FORMAT_ADPCM, *startNibble + 2, *startNibble + 0x2F,
                                   *startNibble + 2};
            AXSetVoiceAddr(voice, &addr);
            const BOOL enabled = OSDisableInterrupts();
            voice->envelope = {AX_VOLUME_UNITY, 0};
            voice->mix[AX_MIX_MAIN_LEFT] = {AX_VOLUME_UNITY, 0};
            voice->mixerControl = AX_MIXER_CONTROL_ALWAYS | AXMixerControlLevel(AX_MIX_MAIN_LEFT);
            voice->changes |= AX_CHANGE_MIX | AX_CHANGE_ENVELOPE | AX_CHANGE_MIXER_CONTROL;
            AXSetVoiceState(voice, AX_VOICE_RUN);
            OSRestoreInterrupts(enabled);
            OSSleepTicks(3 * kFrame);
            *seen = *voice;
        }));
    return left;
}

TEST(AxVoices, AdpcmVoicePlaysFromMemoryAndStopsAtItsEnd) {
    uint32_t start = 0;
    AXVoice voice{};
    const std::vector<int32_t> left = PlayBlockFromMemory(&start, &voice);
    ASSERT_EQ(left.size(), 3 * AX_SAMPLES_PER_FRAME);
    // The voice starts with the first frame after it was set running.
    std::vector<int32_t> expected(3 * AX_SAMPLES_PER_FRAME, 0);
    std::copy(ax_test::kThreeFrameSamples.begin(), ax_test::kThreeFrameSamples.end(),
              expected.begin());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(voice.state, AX_VOICE_STOP);
    // The game counts what a stopped voice played from its end address.
    EXPECT_EQ(((voice.addr.endAddress - start) * 7) >> 3, 41u);
}

// ---------------------------------------------------------------------------
// WAV output

struct WavRun {
    std::vector<uint8_t> bytes;
    OSTime elapsed = 0;
    int code = 0;
};

// A run that plays the ADPCM block for `ticks` of virtual time, ended by the
// game's main returning or by `endWith`.
WavRun RunToWav(const std::string& path, OSTime ticks, int endWith = -1) {
    host::audio::SetWavOutput(path);
    WavRun run;
    run.code = RunOnMachine([&] {
        const OSTime origin = host::Now();
        host::audio::StartFrames();
        host::AddExitHook([&run, origin] { run.elapsed = host::Now() - origin; });
        AXInit();
        AXVoice* voice = AXAcquireVoice(20, nullptr, nullptr);
        auto* bytes = static_cast<uint8_t*>(OSGetMEM1ArenaLo());
        for (int i = 0; i < 0x4000; ++i) {
            bytes[i] = static_cast<uint8_t>(i * 7);
        }
        uint32_t physical = 0;
        ASSERT_TRUE(host::ToPhysical(bytes, &physical));
        const AXVoiceAddr addr{1, AX_FORMAT_PCM8, physical, physical + 0x3FFF, physical};
        AXSetVoiceAddr(voice, &addr);
        voice->mix[AX_MIX_MAIN_LEFT] = {0x6000, 0};
        voice->mix[AX_MIX_C_LEFT] = {0x2000, 0};
        AXSetVoiceSrcRatio(voice, 0.73f);
        AXSetVoiceState(voice, AX_VOICE_RUN);
        OSSleepTicks(ticks);
        if (endWith >= 0) {
            host::EndRun(endWith);
        }
    });
    host::audio::SetNoOutput();
    run.bytes = ax_test::ReadFile(path);
    std::remove(path.c_str());
    return run;
}

TEST(WavOutput, LengthMatchesTheVirtualTimeOfTheRun) {
    const std::string path = ::testing::TempDir() + "ax_run.wav";
    for (OSTime ticks : {OSTime{0}, kFrame / 3, 10 * kFrame, OSMillisecondsToTicks(1000) + 12345}) {
        const WavRun run = RunToWav(path, ticks);
        ASSERT_EQ(run.code, 0);
        const auto info = ax_test::ParseWav(run.bytes);
        ASSERT_TRUE(info.valid) << ticks;
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.sampleRate, 32000u);
        EXPECT_EQ(info.bits, 16);
        // Whole samples of 1/32000 s in the run's virtual time.
        EXPECT_EQ(info.dataBytes, static_cast<uint64_t>(run.elapsed) * 32000 / OS_TIMER_CLOCK * 4)
            << ticks;
        EXPECT_GE(run.elapsed, ticks);
    }
}

TEST(WavOutput, SameRunWritesTheSameBytesAndAnEarlyEndStillCloses) {
    const std::string path = ::testing::TempDir() + "ax_same.wav";
    const WavRun first = RunToWav(path, OSMillisecondsToTicks(200));
    const WavRun second = RunToWav(path, OSMillisecondsToTicks(200));
    ASSERT_TRUE(ax_test::ParseWav(first.bytes).valid);
    EXPECT_EQ(first.bytes, second.bytes);
    // The voice is heard: not every sample is silent.
    bool heard = false;
    for (size_t i = 44; i < first.bytes.size(); ++i) {
        heard = heard || first.bytes[i] != 0;
    }
    EXPECT_TRUE(heard);

    const WavRun ended = RunToWav(path, OSMillisecondsToTicks(50) + 77, host::kExitPanic);
    EXPECT_EQ(ended.code, host::kExitPanic);
    const auto info = ax_test::ParseWav(ended.bytes);
    ASSERT_TRUE(info.valid);
    EXPECT_EQ(info.dataBytes, static_cast<uint64_t>(ended.elapsed) * 32000 / OS_TIMER_CLOCK * 4);
    // The same audio as the longer runs up to its last whole frame; the
    // frame cut short by the end is silence.
    const size_t frameBytes = AX_SAMPLES_PER_FRAME * 4;
    const size_t whole = info.dataBytes / frameBytes * frameBytes;
    ASSERT_GT(whole, 0u);
    EXPECT_TRUE(std::equal(ended.bytes.begin() + 44, ended.bytes.begin() + 44 + whole,
                           first.bytes.begin() + 44));
    EXPECT_TRUE(std::all_of(ended.bytes.begin() + 44 + whole, ended.bytes.end(),
                            [](uint8_t byte) { return byte == 0; }));
}

}  // namespace
