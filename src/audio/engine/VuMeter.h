#pragma once

// VuMeter: a pass-through plug-in that measures its voice. Per channel it
// keeps the RMS and peak level of the last complete 10 ms window and the
// highest peak since creation or the last reset, and publishes them as 18
// output attributes in speaker slots (front left, centre, front right, rear
// left, rear right, low frequency). Windows run across block boundaries. A
// timer drops RMS and peak to 0 one tick after the voice stops being mixed;
// the highest peaks stay until the reset event.

#include "audio/engine/Command.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/TimerManager.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class Mixer;
class SampleBuffer;

class VuMeter final : public PlugIn {
public:
    static constexpr int kMeasuredChannels = 6;
    static constexpr int kAttributeCount = 18;
    static constexpr int kRmsAttributes = 0;
    static constexpr int kPeakAttributes = 6;
    static constexpr int kHighestPeakAttributes = 12;
    static constexpr unsigned kEventReset = 0;

    explicit VuMeter(const PlugInBase& base) : PlugIn(base) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);

    void ReleaseEvent() override;
    void EventEvent(unsigned event, Param* params) override;
    u32 GetPpuTicksEvent() const override { return mTimer.mTicks; }

    static u32 ResetHandler(const Command* command);
    static void QzacTimerClient(void* context, float seconds);

    // The slot (0-5) channel `channel` of a `channels`-channel voice fills.
    static int SlotOf(int channel, int channels);

    struct ChannelData {
        float mSumOfSquares = 0.0f;
        float mRms = 0.0f;
        float mRunningPeak = 0.0f;
        float mWindowPeak = 0.0f;
        float mHighestPeak = 0.0f;
    };

    TimerHandle mTimer;
    Param mAttributeValues[kAttributeCount];
    ChannelData mChannelData[kMeasuredChannels];
    u16 mWindowSamples = 0;
    u16 mWindowCounter = 0;
    u8 mProcessed = 0;
    u8 mTimerRegistered = 0;

private:
    struct ResetCommand : Command {
        VuMeter* mpMeter;
    };

    void ResetFunc();
    void ResetNonMaxAttributes();
    void ResetCollectedData(int channel);
    void CalculateLevels(int channel);
    void UpdateAttributes();
    void UpdateRunningPeakandRMS(const SampleBuffer* buffer, int samples);
    void UpdateWindowLength();
    int MeasuredChannels() const;
};

}  // namespace qz::audio::core
