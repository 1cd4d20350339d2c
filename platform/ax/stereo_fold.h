#pragma once

// The host output is stereo: the four main channels fold down as
//
//   left  = clamp16(front left  + rear left  × 23170 / 32768)
//   right = clamp16(front right + rear right × 23170 / 32768)
//
// (the rear channels at a fixed -3 dB, products rounded down), interleaved
// left, right.

#include <cstdint>

#include "rvl/ax.h"

namespace host::ax {

constexpr int32_t kRearFoldGain = 23170;  // 0.7071 in Q15

void FoldToStereo(const int32_t channels[AX_BUS_CHANNELS][AX_SAMPLES_PER_FRAME],
                  int16_t stereo[AX_SAMPLES_PER_FRAME * 2]);

}  // namespace host::ax
