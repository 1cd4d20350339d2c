#pragma once

// The texture environment: up to 16 combiner stages in integer arithmetic
// (see docs/gx-tev.md). Values are fixed point with 8 fraction bits; a stage
// writes one of four registers, and the pixel's colour is the last stage's
// output truncated to 8 bits.

#include <cstdint>

#include "gx/gpu_state.h"

namespace gx {

// Fixed-point colour with 8 fraction bits per component (r, g, b, a).
struct TevColour {
    int32_t c[4] = {};
};

struct TevInputs {
    Rgba texture[16];     // the sample of each stage's map (if it has one)
    Rgba rasterised[16];  // the colour channel each stage selects
};

// One combiner (pure, for tests): d ± lerp(a, b, c) with bias, scale, clamp.
int32_t TevCombine(int32_t a, int32_t b, int32_t c, int32_t d, const TevStageConfig::Combiner& op);

// Runs the enabled stages and returns the final colour (0-255 each).
Rgba RunTev(const GpuState& state, const TevInputs& inputs);

// The konst value of a selection (colour or alpha selection code).
int32_t KonstComponent(const GpuState& state, uint8_t selection, int component);

}  // namespace gx
