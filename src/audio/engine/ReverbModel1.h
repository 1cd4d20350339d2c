#pragma once

// The software reverb: six parallel combs with a low-pass in their feedback,
// whose delays are distinct primes derived from a room size, then up to three
// parallel all-passes that decorrelate the output channels. One channel in,
// the wet signal out. Lines are resized only in the plug-in's timer, between
// blocks; a line that has no memory is never run, and the reverb stays
// silent until a configuration gives every line its memory.

#include <array>

#include "audio/engine/DelayFilters.h"
#include "audio/engine/DelayLine.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/TimerManager.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class ReverbModel1 final : public PlugIn {
public:
    static constexpr int kCombs = 6;
    static constexpr int kMaxAllPasses = 3;
    static constexpr int kLocalBufferFloats = 768;
    static constexpr int kPrimeCount = 1652;
    static constexpr float kSpeedOfSound = 344.8f;
    static constexpr float kSmallestSize = 2.0f;
    static constexpr float kLargestSize = 83.3f;
    static constexpr float kShortestTime = 0.366f;

    enum Attribute : int {
        kReverbTime = 0,
        kSpaceSize = 1,
        kBrightness = 2,
    };

    enum State : int {
        kStateOff = 0,
        kStateConfigRequested = 1,
        kStateComputed = 2,
        kStateApplied = 3,
        kStateRunning = 4,
    };

    explicit ReverbModel1(const PlugInBase& base) : PlugIn(base) {}
    ~ReverbModel1() override = default;

    void ReleaseEvent() override;
    u32 GetPpuTicksEvent() const override { return mTimer.mTicks; }

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);
    static void QzacTimerClient(void* context, float seconds);

    // All primes below 14,000, ascending.
    static const std::array<float, kPrimeCount>& Primes();
    static int CalculateNumAllPasses(int channels);
    static void CalculateCombDistances(float* size, float* distances);
    static void CalculateCombDelays(const float* distances, int* delays, float sampleRate);
    void CalculateG1Values(float* g1, float sampleRate, const float* distances);
    void CalculateG2Values(float* g2, const float* g1) const;
    void ConfigModelProcSide();
    int ConfigureModel();
    void UpdateLatencyAndDecay();

    Param mAttributeValues[3];
    AllPassFilter mAllPasses[kMaxAllPasses];
    DelayLine mAllPassLines[kMaxAllPasses];
    float mAllPassGains[kMaxAllPasses] = {};
    int mAllPassDelays[kMaxAllPasses] = {};
    float mAllPassOutputGain = 1.0f;
    u8 mNumAllPasses = 1;
    u8 mAllPassesConfigured = 0;
    CombFilter mCombs[kCombs];
    DelayLine mCombLines[kCombs];
    float mCombDistances[kCombs] = {};
    int mCombDelays[kCombs] = {};
    float mG1[kCombs] = {};
    float mG2[kCombs] = {};
    TimerHandle mTimer;
    u8 mTimerRegistered = 0;
    float mCachedTime = 0.0f;
    float mCachedSize = 0.0f;
    float mCachedBrightness = 1.0f;
    float mCachedRate = 0.0f;
    u8 mSizeCached = 0;
    // Set by a configuration that gave every line in use its memory and
    // delay; until then the output is silence.
    u8 mLinesReady = 0;
    int mState = kStateOff;
    float mSampleRate = 0.0f;

private:
    bool SettingsChanged() const;
    void ClearOutputChannels(Mixer* mixer) const;
    void ResetLines();
};

}  // namespace qz::audio::core
