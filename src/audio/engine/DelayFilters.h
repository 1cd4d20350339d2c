#pragma once

// The recursive filters that run over a delay line: the Schroeder all-pass
// and the low-passed comb of the reverb, and the feedback echo of the Delay
// plug-in. Each is an IFilter record followed by its own gains and state.

#include "audio/engine/IFilter.h"

namespace qz::audio::core {

class AllPassFilter : public IFilter {
public:
    AllPassFilter() { mTapExtent = 1; }

    void SetGains(float coefficient, float outputGain) {
        mCoefficient = coefficient;
        mOutputGain = outputGain;
    }

    static void AllPassFilterApplyFunc(IFilter* filter, int count, FilterOutputMode mode,
                                       int channel, LocationParams* location);
    static void AllPassFilterResetFunc(IFilter* filter);

    float mCoefficient = 0.0f;
    float mOutputGain = 0.0f;
};

// w = x - g0*s - g1*tap[i+1] enters the line, y = g3*(g2*tap[i] + tap[i+1])
// comes out; s is the value written last. The comb reads one sample ahead of
// its delay, so its line needs a delay of at least 2.
class CombFilter : public IFilter {
public:
    CombFilter() { mTapExtent = 2; }

    void SetGains(float g0, float g1, float g2, float g3) {
        mGain0 = g0;
        mGain1 = g1;
        mGain2 = g2;
        mGain3 = g3;
    }

    static void CombFilterApplyFunc(IFilter* filter, int count, FilterOutputMode mode, int channel,
                                    LocationParams* location);
    static void CombFilterResetFunc(IFilter* filter);

    float mGain0 = 0.0f;
    float mGain1 = 0.0f;
    float mGain2 = 0.0f;
    float mGain3 = 0.0f;
    float mState = 0.0f;
};

// The echo: w = x + f*tap enters the line and the tap itself comes out.
// During a change of delay the old tap fades out with the feedback that was
// in force before the change.
class DelayFilter : public IFilter {
public:
    static constexpr float kMaximumFeedback = 0.99f;

    DelayFilter() { mTapExtent = 1; }

    // Keeps the current feedback as the previous one and takes `feedback`,
    // limited to +-0.99 so the echo train always dies away.
    void SetFeedback(float feedback);
    float GetFeedback() const { return mFeedback; }

    static void DelayFilterApplyFunc(IFilter* filter, int count, FilterOutputMode mode, int channel,
                                     LocationParams* location);
    static void DelayFilterResetFunc(IFilter* filter);

    float mFeedback = 0.0f;
    float mPreviousFeedback = 0.0f;
};

}  // namespace qz::audio::core
