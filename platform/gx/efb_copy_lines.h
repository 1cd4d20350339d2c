#pragma once

// The display copy's vector loops over a line. The resolve of the
// anti-aliased format: each pixel the seven vertical taps over samples,
// weighed, summed, over 64 and cut to 255, alpha opaque (the loops cover
// the columns inside the frame buffer; efb_copy.cpp does the rest one
// column at a time). The conversion of a line's pixel pairs into Y0 U Y1 V.

#include <cstddef>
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

// Converts pixel pairs 0, 1, ... of `line` into Y0 U Y1 V at out + 4 × pair
// with RgbToYuv's arithmetic (U and V the pair's means, rounding up),
// sixteen pixels at a time in AVX2 while a whole sixteen fits below
// `pairs` pairs and `width` pixels; for processors with AVX2 only (UseAvx2).
// Returns the first pair left undone (0 in builds without AVX2).
uint32_t ConvertPairsAvx2(const Rgba* line, uint32_t width, uint32_t pairs, uint8_t* out);

// Writes `value` to the `count` four-byte words from `out` on (a clear's
// colour or depth), 32 bytes a store; for processors with AVX2 only
// (UseAvx2). Returns false (nothing written) in builds without it.
bool FillWordsAvx2(void* out, size_t count, uint32_t value);

}  // namespace gx
