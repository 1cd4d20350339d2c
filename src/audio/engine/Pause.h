#pragma once

// Pause: stops everything upstream in its voice with a 64-sample fade-out,
// and resumes it with a 64-sample fade-in. While paused it asks upstream for
// nothing, so the voice's source does not advance.

#include "audio/engine/PlugIn.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

enum PauseState : u8 {
    kPausePaused = 0,
    kPauseFadingOut = 1,
    kPauseRunning = 2,
    kPauseFadingIn = 3,
};

class Pause final : public PlugIn {
public:
    static constexpr u8 kFadeSamples = 64;

    explicit Pause(const PlugInBase& base) : PlugIn(base) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static int PreProcess(PlugIn* plugIn, Mixer* mixer, bool first, int outputSamples);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);

    bool IsPauseRequested() const { return mAttributeValues[0].GetFloat() != 0.0f; }

    Param mAttributeValues[1];
    float mFadeGain = 1.0f;
    u16 mRequestedSamples = 0;
    u8 mRemaining = 0;
    u8 mState = kPauseRunning;
    u8 mSnap = 0;
};

}  // namespace qz::audio::core
