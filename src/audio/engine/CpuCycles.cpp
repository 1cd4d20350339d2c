#include "audio/engine/CpuCycles.h"

#include "audio/engine/TimeBase.h"

namespace qz::audio::core {

void CpuCycleCounter::Start() {
    mStart = ReadTimeBase();
}

void CpuCycleCounter::Stop() {
    mAccumulated += ReadTimeBase() - mStart;
}

void CpuCycleAverager::OverRide(float cycles) {
    const float ticks = cycles / kCyclesPerTick;
    mAverage = ticks;
    mPrevious[0] = ticks;
    mPrevious[1] = ticks;
}

void CpuCycleAverager::Average(float ticks) {
    mAverage = (ticks + mPrevious[0] + mPrevious[1]) / 3.0f;
    mPrevious[mIndex] = ticks;
    mIndex ^= 1u;
}

}  // namespace qz::audio::core
