// The hardware voice layer: voice registration in hardware units, the
// two-stage ramps of its updates, play positions, the hardware-plug-in phase,
// and the effect-return rings.

#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/WiiFxBuffer.h"
#include "audio/engine/WiiHal.h"
#include "engine_fixture.h"
#include "rvl/ax.h"

namespace {

using namespace qz::audio::core;
using enginetest::TestAllocator;
using enginetest::WithSystem;

// A voice parameter block as the DSP library hands it out, running.
AXVoice RunningVoice(u32 index) {
    AXVoice voice{};
    voice.index = index;
    voice.state = AX_VOICE_RUN;
    return voice;
}

constexpr float kSpeakers[5] = {1.0f, 0.3f, 0.5f, 0.25f, 0.125f};  // L C R RL RR
constexpr float kSends[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};

void RunUpdate(WiiHal* hal) {
    for (u32 frame = 0; frame < WiiHal::kUpdateFrames; ++frame) {
        hal->ExecuteTimers();
    }
}

TEST(AudioWiiHal, AddVoiceWritesEveryLevelInHardwareUnits) {
    WithSystem([](System*, TestAllocator&) {
        WiiHal* hal = WiiHal::spInstance;
        ASSERT_NE(hal, nullptr);
        AXVoice voice = RunningVoice(7);
        ASSERT_EQ(hal->AddVoice(&voice, kSpeakers, 0.5f, 0.5f, kSends), 7);
        EXPECT_EQ(voice.envelope.level, ToHardwareLevel(0.5f));
        EXPECT_EQ(voice.envelope.delta, 0);
        // Main outputs follow the dry level; sends do not. The centre has no
        // output.
        const struct {
            AXMixChannel channel;
            u16 level;
        } expected[] = {
            {AX_MIX_MAIN_LEFT, 16383},
            {AX_MIX_MAIN_RIGHT, 8191},
            {AX_MIX_MAIN_SURROUND, 4095},
            {AX_MIX_C_LEFT, 2047},
            {AX_MIX_A_LEFT, ToHardwareLevel(0.1f)},
            {AX_MIX_A_RIGHT, ToHardwareLevel(0.2f)},
            {AX_MIX_A_SURROUND, ToHardwareLevel(0.3f)},
            {AX_MIX_C_RIGHT, ToHardwareLevel(0.4f)},
            {AX_MIX_B_LEFT, ToHardwareLevel(0.5f)},
            {AX_MIX_B_RIGHT, ToHardwareLevel(0.6f)},
            {AX_MIX_B_SURROUND, ToHardwareLevel(0.7f)},
            {AX_MIX_C_SURROUND, ToHardwareLevel(0.8f)},
        };
        for (const auto& entry : expected) {
            EXPECT_EQ(voice.mix[entry.channel].level, entry.level) << entry.channel;
            EXPECT_EQ(voice.mix[entry.channel].delta, 0) << entry.channel;
        }
        EXPECT_EQ(voice.mixerControl, AX_MIXER_CONTROL_ALWAYS | 0xFFFu);
        EXPECT_EQ(voice.changes & (AX_CHANGE_MIX | AX_CHANGE_MIXER_CONTROL | AX_CHANGE_ENVELOPE),
                  AX_CHANGE_MIX | AX_CHANGE_MIXER_CONTROL | AX_CHANGE_ENVELOPE);

        AXVoice other = RunningVoice(7);
        EXPECT_EQ(hal->AddVoice(&other, kSpeakers, 1.0f, 1.0f, kSends), -1) << "record in use";
        AXVoice invalid = RunningVoice(96);
        EXPECT_EQ(hal->AddVoice(&invalid, kSpeakers, 1.0f, 1.0f, kSends), -1);
        hal->RemoveVoice(7);
        EXPECT_EQ(hal->AddVoice(&other, kSpeakers, 1.0f, 1.0f, kSends), 7);
        hal->RemoveVoice(7);
    });
}

TEST(AudioWiiHal, PanChangeRampsOverOneUpdateThenSettles) {
    WithSystem([](System*, TestAllocator&) {
        WiiHal* hal = WiiHal::spInstance;
        AXVoice voice = RunningVoice(3);
        const float silent[8] = {};
        ASSERT_EQ(hal->AddVoice(&voice, kSpeakers, 1.0f, 1.0f, silent), 3);
        const float moved[5] = {0.0f, 0.0f, 1.0f, 0.25f, 0.125f};
        hal->SetPan(3, moved);
        EXPECT_NE(hal->GetRecord(3).mFlags & WiiHal::kLevelsChanged, 0u);

        voice.changes = 0;
        for (u32 frame = 0; frame + 1 < WiiHal::kUpdateFrames; ++frame) {
            hal->ExecuteTimers();
        }
        EXPECT_EQ(voice.changes, 0u) << "updates come every sixth frame";
        hal->ExecuteTimers();
        EXPECT_EQ(voice.mix[AX_MIX_MAIN_LEFT].level, 32767);
        EXPECT_EQ(voice.mix[AX_MIX_MAIN_LEFT].delta, -32767 / 576);
        EXPECT_EQ(voice.mix[AX_MIX_MAIN_RIGHT].level, 16383);
        EXPECT_EQ(voice.mix[AX_MIX_MAIN_RIGHT].delta, (32767 - 16383) / 576);
        EXPECT_EQ(voice.mix[AX_MIX_MAIN_SURROUND].delta, 0);
        EXPECT_NE(voice.mixerControl & AXMixerControlRamp(AX_MIX_MAIN_LEFT), 0u);
        EXPECT_EQ(voice.mixerControl & AXMixerControlRamp(AX_MIX_MAIN_SURROUND), 0u);

        RunUpdate(hal);
        EXPECT_EQ(voice.mix[AX_MIX_MAIN_LEFT].level, 0);
        EXPECT_EQ(voice.mix[AX_MIX_MAIN_LEFT].delta, 0);
        EXPECT_EQ(voice.mix[AX_MIX_MAIN_RIGHT].level, 32767);
        EXPECT_EQ(voice.mixerControl & AXMixerControlLevel(AX_MIX_MAIN_LEFT), 0u);
        EXPECT_EQ(hal->GetRecord(3).mFlags, 0u);

        voice.changes = 0;
        hal->SetPan(3, moved);
        EXPECT_EQ(hal->GetRecord(3).mFlags, 0u) << "unchanged levels set no flag";
        RunUpdate(hal);
        EXPECT_EQ(voice.changes, 0u) << "and write nothing";
        hal->RemoveVoice(3);
    });
}

TEST(AudioWiiHal, SecondDryChangeBeforeAnUpdateRampsFromTheFirst) {
    WithSystem([](System*, TestAllocator&) {
        WiiHal* hal = WiiHal::spInstance;
        AXVoice voice = RunningVoice(0);
        const float speakers[5] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        ASSERT_EQ(hal->AddVoice(&voice, speakers, 1.0f, 1.0f, nullptr), 0);
        hal->SetDry(0, 0.5f);
        hal->SetDry(0, 0.25f);
        EXPECT_EQ(hal->GetRecord(0).mDryCurrent, 0.5f) << "the first target applies at once";
        EXPECT_EQ(hal->GetRecord(0).mDryTarget, 0.25f);
        RunUpdate(hal);
        EXPECT_EQ(voice.mix[AX_MIX_MAIN_LEFT].level, 16383);
        EXPECT_EQ(voice.mix[AX_MIX_MAIN_LEFT].delta, (8191 - 16383) / 576);
        RunUpdate(hal);
        EXPECT_EQ(voice.mix[AX_MIX_MAIN_LEFT].level, 8191);
        EXPECT_EQ(voice.mix[AX_MIX_MAIN_LEFT].delta, 0);
        hal->RemoveVoice(0);
    });
}

TEST(AudioWiiHal, GainAndSendsReachTheVoiceAtTheNextUpdateOnlyWhilePlaying) {
    WithSystem([](System*, TestAllocator&) {
        WiiHal* hal = WiiHal::spInstance;
        AXVoice voice = RunningVoice(95);
        ASSERT_EQ(hal->AddVoice(&voice, kSpeakers, 1.0f, 1.0f, nullptr), 95);
        voice.state = AX_VOICE_STOP;
        hal->SetGain(95, 0.25f);
        hal->SetWet(95, 1.0f, 9);  // any index past 6 is B rear right
        RunUpdate(hal);
        EXPECT_EQ(voice.envelope.level, 32767) << "a stopped voice is not updated";
        voice.state = AX_VOICE_RUN;
        RunUpdate(hal);
        EXPECT_EQ(voice.envelope.level, 8191);
        EXPECT_EQ(voice.mix[AX_MIX_C_SURROUND].delta, 32767 / 576);
        // Setters on free or invalid records do nothing.
        hal->SetGain(-1, 0.0f);
        hal->SetGain(12, 0.0f);
        EXPECT_EQ(hal->GetRecord(12).mFlags, 0u);
        hal->RemoveVoice(95);
    });
}

TEST(AudioWiiHal, SamplesPlayedCountsFourteenSamplesPerSixteenNibbles) {
    WithSystem([](System*, TestAllocator&) {
        WiiHal* hal = WiiHal::spInstance;
        AXVoice voice = RunningVoice(40);
        ASSERT_EQ(hal->AddVoice(&voice, kSpeakers, 1.0f, 1.0f, nullptr), 40);
        hal->SetSampleStartAddr(40, 1000);
        voice.addr.currentAddress = 1000 + 32;
        voice.addr.endAddress = 1000 + 160;
        bool stopped = true;
        EXPECT_EQ(hal->SamplesPlayed(40, &stopped), 28u);
        EXPECT_FALSE(stopped);
        voice.state = AX_VOICE_STOP;
        EXPECT_EQ(hal->SamplesPlayed(40, &stopped), 140u) << "a stopped voice is at its end";
        EXPECT_TRUE(stopped);
        EXPECT_EQ(hal->SamplesPlayed(41, &stopped), 0u);
        EXPECT_FALSE(stopped);
        EXPECT_EQ(hal->SamplesPlayed(200, &stopped), 0u);
        hal->RemoveVoice(40);
    });
}

TEST(AudioWiiHal, SetPitchGoesToTheVoice) {
    WithSystem([](System*, TestAllocator&) {
        AXInit();
        AXVoice* voice = AXAcquireVoice(AX_PRIORITY_HIGHEST, nullptr, nullptr);
        ASSERT_NE(voice, nullptr);
        WiiHal* hal = WiiHal::spInstance;
        const int index = hal->AddVoice(voice, kSpeakers, 1.0f, 1.0f, nullptr);
        ASSERT_EQ(index, static_cast<int>(voice->index));
        hal->SetPitch(index, 1.5f);
        EXPECT_EQ(voice->src.ratio, 0x18000u);
        hal->RemoveVoice(index);
        AXFreeVoice(voice);
        AXQuit();
    });
}

TEST(AudioWiiHal, HardwarePlugInsActInEveryOtherBlock) {
    WithSystem([](System* system, TestAllocator&) {
        WiiHal* hal = WiiHal::spInstance;
        system->SetSampleRate(32000.0f);
        const struct {
            double mixTime;
            u32 phase;
        } cases[] = {{0.0, 0}, {0.008, 8}, {0.016, 0}, {0.024, 8}, {1.0, 8}};
        for (const auto& test : cases) {
            system->mMixTime = test.mixTime;
            hal->UpdateProcessHwPlugIns();
            EXPECT_EQ(hal->mHwPlugInPhase, test.phase) << test.mixTime;
            EXPECT_EQ(hal->ProcessHwPlugIns(), test.phase != 0);
        }
        system->mMixTime = 0.0;
    });
}

// ---------------------------------------------------------------------------
// Effect returns

// Writes one frame of samples base, base + 1, ... into every channel.
void WriteFrame(WiiFxBuffer* fx, s32 base) {
    s32 frame[WiiFxBuffer::kFrameSamples];
    for (u32 i = 0; i < WiiFxBuffer::kFrameSamples; ++i) {
        frame[i] = base + static_cast<s32>(i);
    }
    for (u32 c = 0; c < WiiFxBuffer::kChannels; ++c) {
        fx->Write(frame, c);
    }
    fx->UpdateWrite();
}

TEST(AudioWiiFxBuffer, ReadsWhatWasWrittenAndWrapsAtTheEnd) {
    WithSystem([](System*, TestAllocator&) {
        WiiFxBuffer* fx = WiiHal::spInstance->GetFxBuffer();
        std::vector<float> out(256, -1.0f);
        EXPECT_EQ(fx->Read(out.data(), 0, 256), 0u) << "nothing written yet";
        EXPECT_EQ(out[0], -1.0f);
        for (s32 frame = 0; frame < 8; ++frame) {
            WriteFrame(fx, frame * 96);
        }
        EXPECT_EQ(fx->mFill, 768u);
        fx->UpdateRead();
        fx->UpdateRead();
        EXPECT_EQ(fx->mReadIndex, 512u);
        ASSERT_EQ(fx->Read(out.data(), 3, 256), 256u);
        EXPECT_FLOAT_EQ(out[0], 512.0f / 32767.0f);
        EXPECT_FLOAT_EQ(out[255], 767.0f / 32767.0f);

        // Three more frames: the ring is rewritten from its start.
        for (s32 frame = 8; frame < 11; ++frame) {
            WriteFrame(fx, frame * 96);
        }
        fx->UpdateRead();
        EXPECT_EQ(fx->mReadIndex, 0u);
        fx->mReadIndex = 700;  // a read that crosses the end of the ring
        ASSERT_EQ(fx->Read(out.data(), 0, 100), 100u);
        EXPECT_FLOAT_EQ(out[67], 767.0f / 32767.0f);
        EXPECT_FLOAT_EQ(out[68], 768.0f / 32767.0f) << "continues at sample 0";
    });
}

TEST(AudioWiiFxBuffer, FullRingDropsItsOldestBlock) {
    WithSystem([](System*, TestAllocator&) {
        WiiFxBuffer* fx = WiiHal::spInstance->GetFxBuffer();
        for (s32 frame = 0; frame < 8; ++frame) {
            WriteFrame(fx, frame * 96);
        }
        WriteFrame(fx, 8 * 96);
        EXPECT_EQ(fx->mReadIndex, 256u);
        EXPECT_EQ(fx->mFill, 768u - 256u + 96u);
        fx->UpdateRead();
        fx->UpdateRead();
        EXPECT_EQ(fx->mFill, 96u);
        EXPECT_EQ(fx->mReadIndex, 0u) << "the read index wraps";
        fx->UpdateRead();
        EXPECT_EQ(fx->mFill, 96u) << "less than a block is not consumed";
        EXPECT_EQ(fx->mReadIndex, 0u);
    });
}

}  // namespace
