#pragma once

// The echo effect: a feedback delay line per channel whose output is the
// delayed (wet) signal only. The line is sized at creation and grows in the
// plug-in's timer, between blocks, when a longer delay is asked for; a change
// of delay cross-fades over 128 samples.

#include "audio/engine/DelayFilters.h"
#include "audio/engine/DelayLine.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/TimerManager.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

enum DelayState : int {
    kDelayIdle = 0,  // no delay time: the block passes unchanged
    kDelayRunning = 1,
    kDelayWaiting = 2,  // running at the old delay until the line holds enough history
};

class Delay final : public PlugIn {
public:
    // Floats of scratch per block: the aligned reads of both taps and the
    // write area.
    static constexpr int kLocalBufferFloats = 704;

    explicit Delay(const PlugInBase& base) : PlugIn(base) {}
    ~Delay() override = default;

    void ReleaseEvent() override;
    u32 GetPpuTicksEvent() const override { return mTimer.mTicks; }

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);
    static void QzacTimerClient(void* context, float seconds);
    void UpdateLatencyAndDecay();

    Param mAttributeValues[2];
    int mState = kDelayIdle;
    float mSampleRate = 0.0f;
    float mMaximumDelaySeconds = 0.0f;
    DelayFilter mFilter;
    DelayLine mLine;
    TimerHandle mTimer;
    u8 mTimerRegistered = 0;
};

}  // namespace qz::audio::core
