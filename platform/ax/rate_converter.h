#pragma once

// The voice's sample-rate converter: a window of the last four source
// samples and a 16.16 position that moves by the voice's ratio for every
// output sample. All of it is integer arithmetic, so a mix is the same on
// every host.

#include <cstdint>

#include "rvl/ax.h"

namespace host::ax {

// Appends a source sample to the window (history[3] is the newest).
inline void PushHistory(AXVoiceSrc& src, int16_t sample) {
    src.history[0] = src.history[1];
    src.history[1] = src.history[2];
    src.history[2] = src.history[3];
    src.history[3] = sample;
}

// The output sample at `fraction` (0-0xFFFF) of the way through the window's
// interval for the converter type:
// - none: the newest sample;
// - linear: from history[2] towards history[3];
// - four-tap: a Catmull-Rom cubic from history[1] towards history[2] through
//   all four samples, in Q16 with arithmetic shifts, saturated to 16 bits.
// Unknown types behave as four-tap.
int16_t Interpolate(uint16_t type, const int16_t history[4], uint32_t fraction);

}  // namespace host::ax
