#pragma once

// The console's RGB5A3 texture format: 16-bit texels, big-endian. With the
// top bit set a texel is opaque, 5 bits each of red, green and blue; with it
// clear, 3 bits of alpha then 4 bits each of red, green and blue. Texels lie
// in 4x4 tiles of 32 bytes, the tiles in rows from the top left, the texels
// of a tile in rows too.

#include <cstdint>
#include <vector>

#include "text_picture.h"

namespace bannerwriter {

uint16_t EncodeRgb5a3(Rgba colour);

// The tiled image of `texels` (width x height, rows from the top), both
// multiples of 4; empty when they are not or the texel count differs.
std::vector<uint8_t> TileRgb5a3(const std::vector<Rgba>& texels, uint32_t width, uint32_t height);

}  // namespace bannerwriter
