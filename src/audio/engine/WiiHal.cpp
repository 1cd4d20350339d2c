#include "audio/engine/WiiHal.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "audio/engine/System.h"
#include "audio/engine/WiiFxBuffer.h"
#include "rvl/ax.h"
#include "rvl/os.h"

namespace qz::audio::core {

WiiHal* WiiHal::spInstance = nullptr;

namespace {

// Where each send index lands among a record's levels.
constexpr WiiHal::Level kSendLevels[8] = {
    WiiHal::kALeft, WiiHal::kARight, WiiHal::kARearLeft, WiiHal::kARearRight,
    WiiHal::kBLeft, WiiHal::kBRight, WiiHal::kBRearLeft, WiiHal::kBRearRight,
};

// The main outputs follow the dry level; the effect sends do not.
bool IsDryScaled(u32 level) {
    return level == WiiHal::kSpeakerLeft || level == WiiHal::kSpeakerRight ||
           level == WiiHal::kSpeakerRearLeft || level == WiiHal::kSpeakerRearRight;
}

// Hardware units held within 16 bits, toward zero; NaN gives 0.
u16 SaturateUnits(float units) {
    if (!(units > 0.0f)) {
        return 0;
    }
    if (units >= 65535.0f) {
        return 0xFFFF;
    }
    return static_cast<u16>(units);
}

s32 ScaledLevel(u16 level, float dry) {
    return SaturateUnits(static_cast<float>(level) * dry);
}

}  // namespace

u16 ToHardwareLevel(float level) {
    return SaturateUnits(level * 32767.0f);
}

WiiHal::WiiHal() : mRecords{} {}

WiiHal* WiiHal::CreateInstance() {
    System* system = System::spInstance;
    if (system == nullptr) {
        return nullptr;
    }
    if (spInstance != nullptr) {
        return spInstance;
    }
    void* memory = system->Alloc(sizeof(WiiHal), "qz::audio::core::WiiHal", 16);
    if (memory == nullptr) {
        return nullptr;
    }
    std::memset(memory, 0, sizeof(WiiHal));
    WiiHal* hal = new (memory) WiiHal;
    spInstance = hal;
    if (hal->mTimerManager.AddTimer(&hal->mTimer, &WiiHal::HwTimerClient, hal, "WiiHal",
                                    kUpdateFrames) != 0) {
        hal->Release();
        return nullptr;
    }
    hal->mTimerRegistered = 1;
    hal->mpFxBuffer = WiiFxBuffer::CreateInstance();
    if (hal->mpFxBuffer == nullptr) {
        hal->Release();
        return nullptr;
    }
    return hal;
}

void WiiHal::Release() {
    if (mpFxBuffer != nullptr) {
        mpFxBuffer->Release();
        mpFxBuffer = nullptr;
    }
    if (mTimerRegistered != 0) {
        mTimerManager.RemoveTimer(&mTimer);
        mTimerRegistered = 0;
    }
    mTimerManager.Release();
    System* system = System::spInstance;
    this->~WiiHal();
    system->Free(this);
    spInstance = nullptr;
}

void WiiHal::ExecuteTimers() {
    mTimerManager.ExecuteTimers();
}

void WiiHal::HwTimerClient(void* context, float /*seconds*/) {
    WiiHal* hal = static_cast<WiiHal*>(context);
    for (int index = 0; index < kVoiceCount; ++index) {
        hal->UpdateVoice(index);
    }
}

WiiHal::VoiceRecord* WiiHal::LiveRecord(int index) {
    if (!IsIndexValid(index) || mRecords[index].mpVoice == nullptr) {
        return nullptr;
    }
    return &mRecords[index];
}

int WiiHal::AddVoice(void* voice, const float* speakers, float gain, float dry,
                     const float* sends) {
    auto* axVoice = static_cast<AXVoice*>(voice);
    if (axVoice == nullptr) {
        return -1;
    }
    const int index = static_cast<int>(axVoice->index);
    if (!IsIndexValid(index) || mRecords[index].mpVoice != nullptr) {
        return -1;
    }
    VoiceRecord& record = mRecords[index];
    record.mpVoice = axVoice;
    static const float kSilent[8] = {};
    SetPan(index, speakers != nullptr ? speakers : kSilent);
    for (Level level : {kSpeakerLeft, kSpeakerRight, kSpeakerRearLeft, kSpeakerRearRight}) {
        record.mLevels[level].mCurrent = record.mLevels[level].mTarget;
    }
    record.mGain = ToHardwareLevel(gain);
    for (u32 send = 0; send < 8; ++send) {
        LevelPair& pair = record.mLevels[kSendLevels[send]];
        pair.mTarget = ToHardwareLevel(sends != nullptr ? sends[send] : 0.0f);
        pair.mCurrent = pair.mTarget;
    }
    record.mDryCurrent = dry;
    record.mDryTarget = dry;
    record.mFlags = 0;

    int result = -1;
    const BOOL enabled = OSDisableInterrupts();
    // The DSP library may have taken the voice away in the meantime.
    if (record.mpVoice == axVoice) {
        axVoice->envelope.level = record.mGain;
        axVoice->envelope.delta = 0;
        WriteMix(record, false);
        axVoice->changes |= AX_CHANGE_MIXER_CONTROL | AX_CHANGE_MIX | AX_CHANGE_ENVELOPE;
        result = index;
    }
    OSRestoreInterrupts(enabled);
    return result;
}

void WiiHal::RemoveVoice(int index) {
    if (IsIndexValid(index)) {
        mRecords[index] = VoiceRecord{};
    }
}

void WiiHal::SetPan(int index, const float* speakers) {
    VoiceRecord* record = LiveRecord(index);
    if (record == nullptr || speakers == nullptr) {
        return;
    }
    // Speakers come as left, centre, right, rear left, rear right; the centre
    // has no hardware output.
    const struct {
        Level level;
        u32 speaker;
    } mapping[] = {
        {kSpeakerLeft, 0}, {kSpeakerRight, 2}, {kSpeakerRearLeft, 3}, {kSpeakerRearRight, 4}};
    bool changed = false;
    for (const auto& entry : mapping) {
        LevelPair& pair = record->mLevels[entry.level];
        pair.mTarget = ToHardwareLevel(speakers[entry.speaker]);
        changed = changed || pair.mTarget != pair.mCurrent;
    }
    if (changed) {
        record->mFlags |= kLevelsChanged;
    }
}

void WiiHal::SetGain(int index, float gain) {
    if (VoiceRecord* record = LiveRecord(index)) {
        record->mGain = ToHardwareLevel(gain);
        record->mFlags |= kGainChanged;
    }
}

void WiiHal::SetDry(int index, float dry) {
    VoiceRecord* record = LiveRecord(index);
    if (record == nullptr) {
        return;
    }
    if (record->mDryTarget != record->mDryCurrent) {
        // A ramp not yet finished is completed at once.
        record->mDryCurrent = record->mDryTarget;
        record->mFlags &= ~kDryRamping;
    }
    record->mDryTarget = dry;
    if (record->mDryTarget != record->mDryCurrent) {
        record->mFlags |= kDryChanged;
    }
}

void WiiHal::SetWet(int index, float level, unsigned send) {
    if (VoiceRecord* record = LiveRecord(index)) {
        record->mLevels[kSendLevels[send < 8 ? send : 7]].mTarget = ToHardwareLevel(level);
        record->mFlags |= kLevelsChanged;
    }
}

void WiiHal::SetPitch(int index, float ratio) {
    if (VoiceRecord* record = LiveRecord(index)) {
        const BOOL enabled = OSDisableInterrupts();
        AXSetVoiceSrcRatio(record->mpVoice, ratio);
        OSRestoreInterrupts(enabled);
    }
}

void WiiHal::SetSampleStartAddr(int index, int nibbleAddress) {
    if (VoiceRecord* record = LiveRecord(index)) {
        record->mStartAddress = static_cast<u32>(nibbleAddress);
    }
}

u32 WiiHal::SamplesPlayed(int index, bool* stopped) const {
    if (stopped != nullptr) {
        *stopped = false;
    }
    if (!IsIndexValid(index) || mRecords[index].mpVoice == nullptr) {
        return 0;
    }
    const AXVoice* voice = mRecords[index].mpVoice;
    u32 position = voice->addr.currentAddress;
    if (voice->state == AX_VOICE_STOP) {
        if (stopped != nullptr) {
            *stopped = true;
        }
        position = voice->addr.endAddress;
    }
    const int64_t nibbles =
        static_cast<int64_t>(position) - static_cast<int64_t>(mRecords[index].mStartAddress);
    if (nibbles <= 0) {
        return 0;
    }
    // DSP-ADPCM packs 14 samples into every 16 nibbles.
    return static_cast<u32>((nibbles * 7) >> 3);
}

void WiiHal::UpdateProcessHwPlugIns() {
    System* system = System::spInstance;
    if (system == nullptr || !(system->mSampleRate > 0.0f)) {
        mHwPlugInPhase = 0;
        return;
    }
    const double milliseconds = 1000.0 * system->mMixTime;
    const float period = 512000.0f / system->mSampleRate;
    if (!(milliseconds >= 0.0) || milliseconds >= 4294967295.0 || !(period >= 1.0f) ||
        period >= 4294967295.0f) {
        mHwPlugInPhase = 0;
        return;
    }
    mHwPlugInPhase = static_cast<u32>(milliseconds) % static_cast<u32>(period);
}

void WiiHal::UpdateVoice(int index) {
    if (!IsIndexValid(index)) {
        return;
    }
    VoiceRecord& record = mRecords[index];
    AXVoice* voice = record.mpVoice;
    if (voice == nullptr || voice->state == AX_VOICE_STOP) {
        return;
    }
    const bool envelope = (record.mFlags & kGainChanged) != 0;
    record.mFlags &= ~kGainChanged;
    bool mix = false;
    if ((record.mFlags & kDryRamping) != 0) {
        record.mDryCurrent = record.mDryTarget;
        record.mFlags &= ~kDryRamping;
        mix = true;
    }
    if ((record.mFlags & kDryChanged) != 0) {
        record.mFlags = (record.mFlags & ~kDryChanged) | kDryRamping;
        mix = true;
    }
    if ((record.mFlags & kLevelsRamping) != 0) {
        for (LevelPair& pair : record.mLevels) {
            pair.mCurrent = pair.mTarget;
        }
        record.mFlags &= ~kLevelsRamping;
        mix = true;
    }
    if ((record.mFlags & kLevelsChanged) != 0) {
        record.mFlags = (record.mFlags & ~kLevelsChanged) | kLevelsRamping;
        mix = true;
    }
    if (!envelope && !mix) {
        return;
    }
    const BOOL enabled = OSDisableInterrupts();
    if (record.mpVoice == voice) {
        if (envelope) {
            voice->envelope.level = record.mGain;
            voice->envelope.delta = 0;
            voice->changes |= AX_CHANGE_ENVELOPE;
        }
        if (mix) {
            WriteMix(record, true);
            voice->changes |= AX_CHANGE_MIXER_CONTROL | AX_CHANGE_MIX;
        }
    }
    OSRestoreInterrupts(enabled);
}

void WiiHal::WriteMix(VoiceRecord& record, bool ramp) {
    AXVoice* voice = record.mpVoice;
    u32 control = AX_MIXER_CONTROL_ALWAYS;
    for (u32 level = 0; level < kLevelCount; ++level) {
        const LevelPair& pair = record.mLevels[level];
        s32 start = pair.mCurrent;
        s32 end = pair.mTarget;
        if (IsDryScaled(level)) {
            start = ScaledLevel(pair.mCurrent, record.mDryCurrent);
            end = ScaledLevel(pair.mTarget, record.mDryTarget);
        }
        const s32 delta = ramp ? (end - start) / kRampSamples : 0;
        // The hardware mix has the same order as the record's levels.
        voice->mix[level].level = static_cast<u16>(start);
        voice->mix[level].delta = static_cast<s16>(delta);
        if (start != 0) {
            control |= AXMixerControlLevel(static_cast<AXMixChannel>(level));
        }
        if (delta != 0) {
            control |= AXMixerControlRamp(static_cast<AXMixChannel>(level));
        }
    }
    voice->mixerControl = control;
}

}  // namespace qz::audio::core
