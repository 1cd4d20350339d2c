#pragma once

// Copies out of the embedded frame buffer: display copies into an external
// frame buffer in YUV 4:2:2 (pairs of pixels stored Y0 U Y1 V), with the
// vertical scale and filter, and texture copies into the tiled texture
// formats, optionally halved with a 2×2 box filter. Either copy may clear the
// source rectangle afterwards.

#include <cstdint>

#include "gx/efb.h"
#include "gx/gpu_state.h"
#include "gx/gx_memory.h"

namespace gx {

struct Yuv {
    uint8_t y, u, v;
};
// BT.601 studio range: Y 16-235, U and V 16-240 around 128.
Yuv RgbToYuv(uint8_t r, uint8_t g, uint8_t b);
// The inverse, as the video output converts the external frame buffer.
Rgba YuvToRgb(uint8_t y, uint8_t u, uint8_t v);

// Execute bits of the copy register (see gx_regs.h).
struct CopyCommand {
    bool clampTop = true;
    bool clampBottom = true;
    uint8_t format = 6;
    uint8_t gamma = 0;
    bool clear = false;
    bool halve = false;
    bool display = true;
    bool verticalFilter = false;
};
CopyCommand DecodeCopyCommand(uint32_t value);
uint32_t EncodeCopyCommand(const CopyCommand& command);

// Number of output lines of a display copy for a source height and a
// 256/scale step (as the hardware counts them).
uint32_t DisplayCopyLines(uint32_t sourceHeight, uint32_t yScale);

// Performs the copy the command describes. Returns the bytes written.
// Without `fill` nothing is read or written (not the destination, nor the
// clear): only the bytes the copy would write are counted, for its cost.
uint32_t ExecuteCopy(const GpuState& state, Efb& efb, const AddressMap& memory,
                     const CopyCommand& command, bool fill = true);

// Texture copies go texel by texel and clears pixel by pixel (the general
// loops) instead of a line at a time, for tests and benchmarks that compare
// the two; both write the same bytes.
void UseGeneralCopyLoops(bool general);

// Encodes one texel into a tiled texture image of a copy format.
void StoreTexel(uint8_t* image, size_t size, uint32_t format, uint32_t width, uint32_t x,
                uint32_t y, Rgba colour, uint32_t depth);

}  // namespace gx
