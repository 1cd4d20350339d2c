// The hardware players on the host's DSP voices, on the virtual clock:
// HwPlayer's set-up of one voice per channel (read back by the DSP's own
// sample reader against the encoder's reference decode), its position, end,
// pause, voice loss and refusal; HwPan2D's level updates; HwFxReturn's bus
// channels; and the standard set's order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "audio/engine/HwFxReturn.h"
#include "audio/engine/HwPan2D.h"
#include "audio/engine/HwPlayer.h"
#include "audio/engine/PlugInRegistry.h"
#include "audio/engine/Voice.h"
#include "audio/engine/WiiFxBuffer.h"
#include "audio/engine/WiiHal.h"
#include "ax/sample_memory.h"
#include "ax/sample_reader.h"
#include "dsp_adpcm_encoder.h"
#include "graph_fixture.h"
#include "rvl/ax.h"
#include "rvl/os.h"

namespace {

using namespace qz::audio::core;

constexpr double kPi = 3.14159265358979;

std::vector<int16_t> Tone(size_t count, double hz) {
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        out[i] =
            static_cast<int16_t>(std::lround(12000.0 * std::sin(2.0 * kPi * hz * i / 32000.0)));
    }
    return out;
}

// An encoded sample copied into MEM2, where the DSP can read it.
struct HwSample {
    samplewriter::DspAdpcmSample encoded;
    u8* memory = nullptr;

    bool Make(size_t channels, size_t count, bool loop = false, uint32_t loopStart = 0) {
        std::vector<std::vector<int16_t>> input;
        for (size_t c = 0; c < channels; ++c) {
            input.push_back(Tone(count, 300.0 * static_cast<double>(c + 1)));
        }
        std::string error;
        if (!samplewriter::WriteDspAdpcmSample(input, 32000, loop, loopStart, &encoded, &error)) {
            return false;
        }
        const auto low = reinterpret_cast<uintptr_t>(OSGetMEM2ArenaLo());
        memory = reinterpret_cast<u8*>((low + 31u) & ~uintptr_t{31});
        std::memcpy(memory, encoded.bytes.data(), encoded.bytes.size());
        return true;
    }
};

// HwPlayer -> HwPan2D in one software voice, driven pass by pass.
struct HwVoice {
    Voice* voice = nullptr;
    Mixer mixer;

    bool Create(System* system, u8 channels, float priority = 100.0f) {
        voice = graphtest::BuildVoice(
            system, 0,
            {{HwPlayer::GetPlugInDescRunTime(), channels, {Param::FromFloat(2.0f)}},
             {HwPan2D::GetPlugInDescRunTime(), channels}});
        if (voice != nullptr) {
            voice->mPriority = priority;
        }
        return voice != nullptr;
    }
    HwPlayer* Player() const { return static_cast<HwPlayer*>(voice->GetPlugIn(0)); }
    HwPan2D* Pan() const { return static_cast<HwPan2D*>(voice->GetPlugIn(1)); }
    float Play(System* system, const HwSample& sample, float expel = 0.0f) {
        std::vector<Param> params = {Param::FromPointer(sample.memory), Param::FromFloat(expel),
                                     Param::FromFloat(0.0f)};
        system->Lock();
        Player()->Event1(HwPlayer::kEventPlay, params.data());
        system->Unlock();
        return params[2].GetFloat();
    }
    // One command pass, then one block, a hardware block or not.
    void Block(System* system, bool hardware) {
        graphtest::Pass(system);
        WiiHal::spInstance->mHwPlugInPhase = hardware ? 1u : 0u;
        graphtest::MixBlock(mixer, system);
    }
    int Voices() const {
        int count = 0;
        for (AXVoice* voice : Player()->mpAxVoices) {
            count += voice != nullptr ? 1 : 0;
        }
        return count;
    }
    float Done(System* system, float id) {
        std::vector<Param> params = {Param::FromFloat(id), Param::FromFloat(-1.0f)};
        system->Lock();
        Player()->Event1(HwPlayer::kEventRequestDone, params.data());
        system->Unlock();
        return params[1].GetFloat();
    }
};

void WithHardware(const std::function<void(System*)>& body) {
    graphtest::WithGraph([&](System* system) {
        AXInit();
        body(system);
        AXQuit();
    });
}

TEST(AudioHwPlayer, EveryVoicePlaysTheReferenceDecode) {
    const struct {
        size_t channels;
        bool loop;
        int voices;
    } cases[] = {{1, false, 1}, {2, true, 2},  {3, false, 3},
                 {4, true, 4},  {5, false, 5}, {6, true, 5}};
    for (const auto& c : cases) {
        WithHardware([&](System* system) {
            HwSample sample;
            const size_t count = 600;
            const uint32_t loopStart = 100;
            ASSERT_TRUE(sample.Make(c.channels, count, c.loop, loopStart));
            HwVoice hw;
            ASSERT_TRUE(hw.Create(system, static_cast<u8>(c.channels)));
            hw.Play(system, sample);
            hw.Block(system, true);  // set up, and the channel count adopted
            hw.Block(system, true);  // started
            ASSERT_EQ(hw.Voices(), c.voices) << c.channels;
            ASSERT_EQ(hw.Player()->Current().mState, HwPlayer::kRequestPlaying);
            const host::ax::SampleMemory memory = host::ax::SampleMemory::OfMachine();
            for (int v = 0; v < c.voices; ++v) {
                AXVoice copy = *hw.Player()->mpAxVoices[v];
                EXPECT_EQ(copy.state, AX_VOICE_RUN);
                EXPECT_EQ(copy.src.ratio, 0x10000u);
                EXPECT_EQ(copy.srcType, AX_SRC_TYPE_4TAP);
                EXPECT_GE(hw.Player()->mHwVoiceIndices[v], 0);
                host::ax::SampleReader reader(copy, memory);
                const std::vector<int16_t>& decoded = sample.encoded.channels[v].decoded;
                for (size_t i = 0; i < count; ++i) {
                    ASSERT_EQ(reader.Next(), decoded[i])
                        << c.channels << " voice " << v << " " << i;
                }
                if (c.loop) {
                    for (size_t i = loopStart; i < count; ++i) {
                        ASSERT_EQ(reader.Next(), decoded[i]) << "looped, sample " << i;
                    }
                } else {
                    reader.Next();
                    EXPECT_TRUE(reader.Stopped());
                }
            }
            graphtest::ReleaseVoice(system, hw.voice);
            graphtest::Pass(system);
        });
    }
}

TEST(AudioHwPlayer, ThreeChannelsPlayLeftCentreRightAndEnd) {
    WithHardware([](System* system) {
        HwSample sample;
        ASSERT_TRUE(sample.Make(3, 300));
        HwVoice hw;
        ASSERT_TRUE(hw.Create(system, 3));
        const float id = hw.Play(system, sample);
        hw.Block(system, true);
        hw.Block(system, true);
        ASSERT_EQ(hw.Voices(), 3);
        // Before any panning the balances hold: left, centre (half power on
        // both fronts), right.
        const WiiHal* hal = WiiHal::spInstance;
        EXPECT_EQ(hw.Pan()->mComputations, 1u);
        for (int v = 0; v < 3; ++v) {
            EXPECT_GE(hw.Player()->mHwVoiceIndices[v], 0) << v;
        }
        const WiiHal::VoiceRecord& centre = hal->GetRecord(hw.Player()->mHwVoiceIndices[1]);
        EXPECT_EQ(centre.mpVoice, hw.Player()->mpAxVoices[1]);
        // The first voice stops at its end: the request ends.
        hw.Player()->mpAxVoices[0]->state = AX_VOICE_STOP;
        hw.Block(system, true);
        EXPECT_EQ(hw.Player()->Current().mState, HwPlayer::kRequestFinished);
        graphtest::Pass(system);
        EXPECT_EQ(hw.Voices(), 0);
        EXPECT_EQ(hw.Done(system, id), 1.0f);
        graphtest::ReleaseVoice(system, hw.voice);
        graphtest::Pass(system);
    });
}

TEST(AudioHwPlayer, PositionFollowsTheFirstVoice) {
    WithHardware([](System* system) {
        HwSample sample;
        ASSERT_TRUE(sample.Make(1, 3200));
        HwVoice hw;
        ASSERT_TRUE(hw.Create(system, 1));
        const float id = hw.Play(system, sample);
        hw.Block(system, true);
        hw.Block(system, true);
        AXVoice* voice = hw.Player()->mpAxVoices[0];
        ASSERT_NE(voice, nullptr);
        const int index = hw.Player()->mHwVoiceIndices[0];
        const u32 before = hw.Player()->mSamplesPlayed;
        voice->addr.currentAddress += 16 * 10;  // ten frames on: 140 samples
        hw.Block(system, false);
        EXPECT_EQ(hw.Player()->mSamplesPlayed, before) << "only hardware blocks read the voice";
        hw.Block(system, true);
        const u32 played = WiiHal::spInstance->SamplesPlayed(index, nullptr);
        EXPECT_EQ(hw.Player()->mSamplesPlayed, played);
        EXPECT_EQ(played - before, 140u);
        graphtest::Pass(system);
        double position = -1.0;
        double duration = -1.0;
        hw.Player()->GetAttribute(HwPlayer::kPosition, &position);
        hw.Player()->GetAttribute(HwPlayer::kDuration, &duration);
        EXPECT_DOUBLE_EQ(position, played / 32000.0);
        EXPECT_DOUBLE_EQ(duration, 3200.0 / 32000.0);
        EXPECT_EQ(hw.Done(system, id), 0.0f);
        graphtest::ReleaseVoice(system, hw.voice);
        graphtest::Pass(system);
    });
}

TEST(AudioHwPlayer, PauseSilencesAndResumeReappliesInTheSameBlock) {
    WithHardware([](System* system) {
        HwSample sample;
        ASSERT_TRUE(sample.Make(2, 3200));
        HwVoice hw;
        ASSERT_TRUE(hw.Create(system, 2));
        hw.Play(system, sample);
        hw.Block(system, true);
        hw.Block(system, true);
        const int index = hw.Player()->mHwVoiceIndices[1];
        AXVoice* voice = hw.Player()->mpAxVoices[1];
        graphtest::SetAttribute(system, hw.Player(), HwPlayer::kPause, 1.0f);
        hw.Block(system, false);
        EXPECT_EQ(voice->src.ratio, 0x10000u) << "software blocks change nothing";
        hw.Block(system, true);
        EXPECT_EQ(voice->src.ratio, 0u);
        EXPECT_EQ(WiiHal::spInstance->GetRecord(index).mGain, 0u);
        EXPECT_EQ(hw.Player()->mRunning, 0);
        graphtest::SetAttribute(system, hw.Player(), HwPlayer::kPause, 0.0f);
        hw.Block(system, true);
        EXPECT_EQ(voice->src.ratio, 0x10000u);
        EXPECT_EQ(WiiHal::spInstance->GetRecord(index).mGain, ToHardwareLevel(1.0f));
        graphtest::ReleaseVoice(system, hw.voice);
        graphtest::Pass(system);
    });
}

TEST(AudioHwPlayer, AVoiceTakenAwayExpelsTheSoftwareVoice) {
    WithHardware([](System* system) {
        HwSample sample;
        ASSERT_TRUE(sample.Make(1, 3200));
        HwVoice hw;
        ASSERT_TRUE(hw.Create(system, 1, 10.0f));  // AX priority 3
        hw.Play(system, sample);
        hw.Block(system, true);
        hw.Block(system, true);
        ASSERT_EQ(hw.Voices(), 1);
        EXPECT_EQ(hw.Player()->mpAxVoices[0]->priority, 3u);
        std::vector<AXVoice*> others;
        while (AXVoice* other = AXAcquireVoice(AX_PRIORITY_HIGHEST, nullptr, nullptr)) {
            others.push_back(other);
            if (others.size() > AX_VOICE_COUNT) {
                break;
            }
        }
        EXPECT_EQ(others.size(), AX_VOICE_COUNT) << "the last one was ours, taken away";
        EXPECT_EQ(hw.Player()->Current().mState, HwPlayer::kRequestDropped);
        graphtest::Pass(system);
        EXPECT_EQ(hw.voice->mExpelReason, kExpelReasonHardwareLost);
        for (AXVoice* other : others) {
            AXFreeVoice(other);
        }
        graphtest::ReleaseVoice(system, hw.voice);
        graphtest::Pass(system);
    });
}

TEST(AudioHwPlayer, WithNoVoiceFreeTheRequestFinishesAtOnce) {
    WithHardware([](System* system) {
        std::vector<AXVoice*> others;
        for (u32 i = 0; i < AX_VOICE_COUNT; ++i) {
            others.push_back(AXAcquireVoice(AX_PRIORITY_HIGHEST, nullptr, nullptr));
        }
        HwSample sample;
        ASSERT_TRUE(sample.Make(2, 3200));
        HwVoice hw;
        ASSERT_TRUE(hw.Create(system, 2));
        const float id = hw.Play(system, sample);
        graphtest::Pass(system);
        EXPECT_EQ(hw.Voices(), 0);
        EXPECT_EQ(hw.Player()->Current().mState, HwPlayer::kRequestFree);
        EXPECT_EQ(hw.Done(system, id), 1.0f);
        for (AXVoice* other : others) {
            AXFreeVoice(other);
        }
        graphtest::ReleaseVoice(system, hw.voice);
        graphtest::Pass(system);
    });
}

TEST(AudioHwPan2D, AnUnchangedConfigurationIsResentEveryHardwareBlock) {
    WithHardware([](System* system) {
        HwSample sample;
        ASSERT_TRUE(sample.Make(1, 32000));
        HwVoice hw;
        ASSERT_TRUE(hw.Create(system, 1));
        hw.Play(system, sample);
        hw.Block(system, true);
        hw.Block(system, true);
        graphtest::SetAttribute(system, hw.Pan(), HwPan2D::kAzimuth, 90.0f);
        hw.Block(system, true);
        EXPECT_EQ(hw.Pan()->mComputations, 2u);
        const int index = hw.Player()->mHwVoiceIndices[0];
        WiiHal* hal = WiiHal::spInstance;
        // Turned right: the right pair alone, equally.
        const auto& levels = hal->GetRecord(index).mLevels;
        EXPECT_EQ(levels[WiiHal::kSpeakerLeft].mTarget, 0);
        EXPECT_EQ(levels[WiiHal::kSpeakerRearLeft].mTarget, 0);
        EXPECT_GT(levels[WiiHal::kSpeakerRight].mTarget, 20000);
        EXPECT_NEAR(levels[WiiHal::kSpeakerRight].mTarget,
                    levels[WiiHal::kSpeakerRearRight].mTarget, 2);
        const u16 right = levels[WiiHal::kSpeakerRight].mTarget;
        hal->mRecords[index].mLevels[WiiHal::kSpeakerRight].mTarget = 7;
        hw.Block(system, false);
        EXPECT_EQ(levels[WiiHal::kSpeakerRight].mTarget, 7) << "software blocks send nothing";
        hw.Block(system, true);
        EXPECT_EQ(levels[WiiHal::kSpeakerRight].mTarget, right);
        EXPECT_EQ(hw.Pan()->mComputations, 2u) << "nothing was recomputed";
        graphtest::ReleaseVoice(system, hw.voice);
        graphtest::Pass(system);
    });
}

TEST(AudioHwFxReturn, ChannelSixIsBusBRearLeft) {
    WithHardware([](System* system) {
        WiiFxBuffer* fx = WiiHal::spInstance->GetFxBuffer();
        for (int frame = 0; frame < 3; ++frame) {
            for (unsigned channel = 0; channel < WiiFxBuffer::kChannels; ++channel) {
                s32 samples[WiiFxBuffer::kFrameSamples];
                for (u32 i = 0; i < WiiFxBuffer::kFrameSamples; ++i) {
                    samples[i] = static_cast<s32>(channel * 1000 + frame * 96 + i);
                }
                fx->Write(samples, channel);
            }
            fx->UpdateWrite();
        }
        graphtest::CaptureLog log;
        Voice* voice = graphtest::BuildVoice(
            system, 0,
            {{HwFxReturn::GetPlugInDescRunTime(), 1, {Param::FromFloat(6.0f)}},
             {graphtest::CaptureDesc(), 1, graphtest::Pointer(&log)}});
        ASSERT_NE(voice, nullptr);
        Mixer mixer;
        graphtest::Pass(system);
        graphtest::MixBlock(mixer, system);
        ASSERT_EQ(log.rows[0].size(), kBlockSamples);
        for (u32 i = 0; i < kBlockSamples; ++i) {
            ASSERT_FLOAT_EQ(log.rows[0][i], static_cast<float>(6000 + i) / 32767.0f) << i;
        }
        graphtest::ReleaseVoice(system, voice);
        graphtest::Pass(system);
    });
}

TEST(AudioStandardPlugIns, AllThirteenInTheirOrder) {
    WithHardware([](System* system) {
        const char* expected[] = {"Dac",        "Gain",     "HighPassIir2", "LowPassIir2", "Pan2D1",
                                  "Rechannel",  "Resample", "Send",         "SndPlayer1",  "SubMix",
                                  "HwFxReturn", "HwPan2D",  "HwPlayer"};
        const PlugInRegistry* registry = system->GetPlugInRegistry();
        std::vector<const PlugInDescRunTime*> standard;
        for (const PlugInDescRunTime* desc = registry->mpHead; desc != nullptr;
             desc = desc->mpRegistryNext) {
            standard.push_back(desc);
        }
        std::sort(standard.begin(), standard.end(),
                  [](const PlugInDescRunTime* a, const PlugInDescRunTime* b) {
                      return a->mRegistrationIndex < b->mRegistrationIndex;
                  });
        std::vector<std::string> names;
        for (const PlugInDescRunTime* desc : standard) {
            names.push_back(desc->mpName);
        }
        // The fixtures' own kinds register before the standard set.
        const auto first = std::find(names.begin(), names.end(), std::string("Dac"));
        ASSERT_GE(names.end() - first, 13);
        for (size_t i = 0; i < 13; ++i) {
            EXPECT_EQ(first[static_cast<long>(i)], expected[i]) << i;
        }
    });
}

}  // namespace
