#pragma once

// The host of the legacy sound library inside the audio engine: a source
// plug-in whose stage-1 timer serves the library and renders exactly one
// block of its six-channel mix per audio pass, and whose Process hands that
// mix to the rest of its voice. The library's 100 Hz clock ticks at sample
// positions that are multiples of 16, as close as possible to every
// hundredth of a second of output.

#include "audio/engine/PlugIn.h"
#include "audio/engine/TimerManager.h"
#include "audio/engine/Types.h"
#include "audio/legacy/Aur9Library.h"

namespace qz::audio::core {

// The library routines the host calls, in one table so that the host's
// timing can be checked against a recording library.
struct Aur9ServiceLibrary {
    void (*mService)();
    void (*mHundredHzServer)();
    void (*mVariableTimerService)();
    void (*mMix)(void** outputs, int samples);
    void (*mFlushCallbackData)();
    void (*mDestroyMixer)();
    int (*mCreateMixer)(MIXCONFIG* config);
    int (*mRestore)();
};

class Aur9Service final : public PlugIn {
public:
    static constexpr u32 kChannels = kAur9OutputChannels;
    // The tick counters start again after this many ticks (five minutes).
    static constexpr s32 kTickWrap = 30000;
    static constexpr u32 kShareMask = 0x0FFFFFF0;

    explicit Aur9Service(const PlugInBase& base) : PlugIn(base) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);
    void ReleaseEvent() override;
    u32 GetPpuTicksEvent() const override { return mTimer.mTicks; }

    static void QzacTimerClient(void* context, float seconds);
    void UpdateAur9SampleRate(float rate);

    // The library the host drives; the legacy library unless replaced.
    static const Aur9ServiceLibrary* spLibrary;

    TimerHandle mTimer;
    bool mTimerRegistered = false;
    float* mpMixBufStart = nullptr;
    // The library's channel k is written to area kLibraryArea[k].
    float* mpOutputs[kChannels] = {};
    float mSampleRate = 0.0f;
    s32 mTicks = 0;
    s32 mAccountedSamples = 0;
    s32 mSamplesToTick = 0;
};

}  // namespace qz::audio::core
