#pragma once

// The audio frames of a run: a timeline event every 3 ms (96 samples at
// 32 kHz) that mixes the DSP and passes the result to the host output.

#include <cstdint>

#include "rvl/os.h"

namespace host::ax {

// 96 samples at 32,000 Hz: exactly 3 ms of the time base.
constexpr OSTime kFramePeriod = OSMillisecondsToTicks(3);
static_assert(kFramePeriod * 32000 == OS_TIMER_CLOCK * 96LL);

// Starts the frames of the current run, once.
void StartAudioFrames();

// Whole output samples in `elapsed` ticks of virtual time.
constexpr uint64_t SamplesIn(OSTime elapsed) {
    return elapsed <= 0 ? 0 : static_cast<uint64_t>(elapsed) * 96 / kFramePeriod;
}

}  // namespace host::ax
