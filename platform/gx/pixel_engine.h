#pragma once

// The pixel engine's pure operations: comparisons, alpha test, blending, fog
// and the write of a pixel into the embedded frame buffer.

#include <cstdint>

#include "gx/efb.h"
#include "gx/gpu_state.h"

namespace gx {

bool CompareValues(uint8_t function, uint32_t value, uint32_t reference);
bool AlphaTest(const GpuState& state, uint8_t alpha);
Rgba Blend(const GpuState& state, Rgba source, Rgba destination);
// Fog applied to a TEV result for a pixel at screen depth z (0-0xFFFFFF).
Rgba ApplyFog(const GpuState& state, Rgba colour, uint32_t z);
// Colour write honouring the colour/alpha update masks and the pixel format.
void WriteColour(const GpuState& state, Efb& efb, int x, int y, Rgba colour);

}  // namespace gx
