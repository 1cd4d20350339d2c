#pragma once

// The display copy's resolve of the anti-aliased format, a line at a time:
// each pixel the seven vertical taps over samples, weighed, summed, over 64
// and cut to 255, alpha opaque. The vector loops below cover the columns
// inside the frame buffer; efb_copy.cpp does the rest one column at a time.

#include <cstdint>

#include "gx/gpu_state.h"

namespace gx {

// One line's taps: tap i of a column of parity p (of its frame-buffer
// column) reads planes[i][p] at that column, weighed by weights[i].
struct ResolveTaps {
    const Rgba* planes[7][2] = {};
    uint8_t weights[7] = {};
};

// Resolves columns first, first + 4, ... of the line, four at a time, while
// a whole four fits below `end`; column x of the line is the frame buffer's
// left + x and lands in out[x]. Returns the first column left undone.
// Every column read lies inside the frame buffer.
uint32_t ResolveFours(const ResolveTaps& taps, int left, uint32_t first, uint32_t end, Rgba* out);

// The same eight columns at a time in AVX2, for processors with AVX2 only
// (UseAvx2): the same bytes. Returns `first` (nothing done) in builds
// without it, or where a weight is above 64.
uint32_t ResolveEightsAvx2(const ResolveTaps& taps, int left, uint32_t first, uint32_t end,
                           Rgba* out);

}  // namespace gx
