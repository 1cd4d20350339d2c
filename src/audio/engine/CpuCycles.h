#pragma once

// Cycle counting for the processor budget, in time-base ticks.

#include "audio/engine/Types.h"

namespace qz::audio::core {

struct CpuCycleCounter {
    u32 mAccumulated = 0;
    u32 mStart = 0;

    void Start();
    void Stop();
};

// A running mean over the last three measurements.
struct CpuCycleAverager {
    float mAverage = 0.0f;
    float mPrevious[2] = {0.0f, 0.0f};
    u32 mIndex = 0;

    // Sets the mean and the history to `cycles` (stored in ticks).
    void OverRide(float cycles);
    void Average(float ticks);
};

}  // namespace qz::audio::core
