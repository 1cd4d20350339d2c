#pragma once

// The engine's single object over the DSP's hardware voices. Hardware players
// register their voices here with speaker levels, gain, dry level and effect
// sends; the layer keeps them in hardware units and, every sixth hardware
// frame, writes them to the voices with per-sample ramps so that changes
// never click. It also owns the effect-return buffer and decides in which
// mixer blocks the hardware plug-ins act.

#include "audio/engine/HwTimerManager.h"
#include "audio/engine/Types.h"

struct AXVoice;

namespace qz::audio::core {

class System;
class WiiFxBuffer;

class WiiHal {
public:
    static constexpr int kVoiceCount = 96;
    static constexpr u32 kLevelCount = 12;
    static constexpr u32 kUpdateFrames = 6;
    // Hardware samples between two updates: each ramp ends at the next one.
    static constexpr s32 kRampSamples = 576;

    // Record flags.
    static constexpr u32 kGainChanged = 1u << 0;
    static constexpr u32 kDryChanged = 1u << 28;
    static constexpr u32 kDryRamping = 1u << 29;
    static constexpr u32 kLevelsChanged = 1u << 30;
    static constexpr u32 kLevelsRamping = 1u << 31;

    // Levels of a record, in the order of the voice's hardware mix.
    enum Level : u32 {
        kSpeakerLeft,
        kSpeakerRight,
        kSpeakerRearLeft,
        kALeft,
        kARight,
        kARearLeft,
        kBLeft,
        kBRight,
        kBRearLeft,
        kSpeakerRearRight,
        kARearRight,
        kBRearRight,
    };

    struct LevelPair {
        u16 mCurrent;
        u16 mTarget;
    };

    struct VoiceRecord {
        AXVoice* mpVoice;
        u32 mStartAddress;
        u32 mFlags;
        float mDryCurrent;
        float mDryTarget;
        u16 mGain;
        LevelPair mLevels[kLevelCount];
    };

    static WiiHal* spInstance;

    // Null without a System or when an allocation fails; the existing
    // instance when there is one.
    static WiiHal* CreateInstance();
    void Release();

    void ExecuteTimers();
    static bool IsIndexValid(int index) { return index >= 0 && index < kVoiceCount; }

    // The voice's index, or -1 when it is invalid, its record is in use, or
    // the voice was taken away before its levels were written.
    int AddVoice(void* voice, const float* speakers, float gain, float dry, const float* sends);
    void RemoveVoice(int index);
    // Speakers: left, centre (no hardware output), right, rear left, rear right.
    void SetPan(int index, const float* speakers);
    void SetGain(int index, float gain);
    void SetDry(int index, float dry);
    // Sends: 0-3 bus A left, right, rear left, rear right; 4-7 the same of B.
    void SetWet(int index, float level, unsigned send);
    void SetPitch(int index, float ratio);
    void SetSampleStartAddr(int index, int nibbleAddress);
    u32 SamplesPlayed(int index, bool* stopped) const;

    void UpdateProcessHwPlugIns();
    bool ProcessHwPlugIns() const { return mHwPlugInPhase != 0; }
    void UpdateVoice(int index);
    static void HwTimerClient(void* context, float seconds);

    WiiFxBuffer* GetFxBuffer() const { return mpFxBuffer; }
    const VoiceRecord& GetRecord(int index) const { return mRecords[index]; }

    VoiceRecord mRecords[kVoiceCount];
    WiiFxBuffer* mpFxBuffer = nullptr;
    HwTimerManager mTimerManager;
    HwTimerHandle mTimer;
    u8 mTimerRegistered = 0;
    u32 mHwPlugInPhase = 0;

private:
    WiiHal();
    VoiceRecord* LiveRecord(int index);
    void WriteMix(VoiceRecord& record, bool ramp);
};

// A level of 1.0 is 32767 in hardware units (toward zero, saturated to 16
// bits; NaN gives 0).
u16 ToHardwareLevel(float level);

}  // namespace qz::audio::core
