#include "audio/engine/DelayFilters.h"

#include <algorithm>
#include <cmath>

namespace qz::audio::core {

void IFilter::LocationParams::Advance(int count) {
    // Pointers a block does not use stay null.
    for (float** pointer : {&mpInput, &mpTap, &mpOldTap, &mpRamp, &mpWrite, &mpOutput}) {
        if (*pointer != nullptr) {
            *pointer += count;
        }
    }
}

namespace {

inline void Emit(float* out, int i, float y, IFilter::FilterOutputMode mode) {
    if (mode == IFilter::kOutputWrite) {
        out[i] = y;
    } else {
        out[i] += y;
    }
}

// The all-pass and the comb do not cross-fade a change of delay; their owner
// never changes a delay while running, only resets the line. Should it
// happen, the faded part of the block is silent and silence enters the line,
// rather than whatever the scratch buffer last held.
void SilenceChangeOfDelay(int count, IFilter::LocationParams* location) {
    std::fill(location->mpOutput, location->mpOutput + count, 0.0f);
    std::fill(location->mpWrite, location->mpWrite + count, 0.0f);
}

}  // namespace

// ---------------------------------------------------------------------------
// All-pass

void AllPassFilter::AllPassFilterApplyFunc(IFilter* filter, int count, FilterOutputMode mode,
                                           int /*channel*/, LocationParams* location) {
    if (location->mpOldTap != nullptr) {
        SilenceChangeOfDelay(count, location);
        return;
    }
    const AllPassFilter* self = static_cast<const AllPassFilter*>(filter);
    const float g = self->mCoefficient;
    const float outputGain = self->mOutputGain;
    const float* x = location->mpInput;
    float* tap = location->mpTap;
    float* write = location->mpWrite;
    float* out = location->mpOutput;
    for (int i = 0; i < count; ++i) {
        const float d = FlushDenormal(tap[i]);
        write[i] = x[i] - g * d;
        const float w = FlushDenormal(write[i]);
        Emit(out, i, outputGain * (d + g * w), mode);
    }
}

void AllPassFilter::AllPassFilterResetFunc(IFilter* /*filter*/) {}

// ---------------------------------------------------------------------------
// Comb

void CombFilter::CombFilterApplyFunc(IFilter* filter, int count, FilterOutputMode mode,
                                     int /*channel*/, LocationParams* location) {
    if (location->mpOldTap != nullptr) {
        SilenceChangeOfDelay(count, location);
        return;
    }
    CombFilter* self = static_cast<CombFilter*>(filter);
    const float g0 = self->mGain0;
    const float g1 = self->mGain1;
    const float g2 = self->mGain2;
    const float g3 = self->mGain3;
    float s = self->mState;
    const float* x = location->mpInput;
    const float* tap = location->mpTap;
    float* write = location->mpWrite;
    float* out = location->mpOutput;
    for (int i = 0; i < count; ++i) {
        const float w = x[i] - g0 * s - g1 * tap[i + 1];
        write[i] = w;
        Emit(out, i, g3 * (g2 * tap[i] + tap[i + 1]), mode);
        s = w;
    }
    self->mState = s;
}

void CombFilter::CombFilterResetFunc(IFilter* filter) {
    static_cast<CombFilter*>(filter)->mState = 0.0f;
}

// ---------------------------------------------------------------------------
// Delay

void DelayFilter::SetFeedback(float feedback) {
    mPreviousFeedback = mFeedback;
    if (std::isnan(feedback)) {
        feedback = 0.0f;
    }
    mFeedback = std::clamp(feedback, -kMaximumFeedback, kMaximumFeedback);
}

void DelayFilter::DelayFilterApplyFunc(IFilter* filter, int count, FilterOutputMode /*mode*/,
                                       int /*channel*/, LocationParams* location) {
    // The echo's output is always written: it is the wet signal alone.
    const DelayFilter* self = static_cast<const DelayFilter*>(filter);
    const float* x = location->mpInput;
    const float* tap = location->mpTap;
    float* write = location->mpWrite;
    float* out = location->mpOutput;
    const float feedback = self->mFeedback;
    if (location->mpOldTap == nullptr) {
        for (int i = 0; i < count; ++i) {
            // Written before it is read: for a delay shorter than the block,
            // tap[i] is write[i - D].
            write[i] = x[i] + feedback * tap[i];
            out[i] = tap[i];
        }
        return;
    }
    const float* old = location->mpOldTap;
    const float* ramp = location->mpRamp;
    const float previousFeedback = self->mPreviousFeedback;
    for (int i = 0; i < count; ++i) {
        const float r = ramp[i];
        write[i] = x[i] + (previousFeedback * r) * old[i] + (feedback * (1.0f - r)) * tap[i];
        out[i] = r * old[i] + (1.0f - r) * tap[i];
    }
}

void DelayFilter::DelayFilterResetFunc(IFilter* filter) {
    DelayFilter* self = static_cast<DelayFilter*>(filter);
    self->mFeedback = 0.0f;
    self->mPreviousFeedback = 0.0f;
}

}  // namespace qz::audio::core
