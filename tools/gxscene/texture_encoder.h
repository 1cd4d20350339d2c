#pragma once

// Builds textures and palettes in the console's layout (big-endian, in
// tiles) from functions of the texel position, for the scenes' own images.

#include <cstdint>
#include <functional>
#include <vector>

#include "rvl/gx.h"

namespace gxscene {

// A texel as the format packs it: I4 and C4 in 4 bits, I8 and C8 in 8,
// IA8 as alpha << 8 | intensity, RGB565 and RGB5A3 in 16 bits, RGBA8 as
// 0xAARRGGBB.
using TexelFunction = std::function<uint32_t(uint32_t x, uint32_t y)>;

// One level of an I4, I8, IA8, RGB565, RGB5A3, RGBA8, C4 or C8 texture.
std::vector<uint8_t> EncodeTexture(uint32_t format, uint32_t width, uint32_t height,
                                   const TexelFunction& texel);

struct Rgb {
    uint8_t r, g, b;
};

// A CMPR texture: each 4×4 block takes its darkest and brightest texels as
// the two end colours and every texel the nearest of the four colours.
std::vector<uint8_t> EncodeCmpr(uint32_t width, uint32_t height,
                                const std::function<Rgb(uint32_t x, uint32_t y)>& texel);

// An I8 texture with every mipmap level down to 1×1 (square, power of two),
// each level the 2×2 average of the one above.
std::vector<uint8_t> EncodeMipmappedI8(uint32_t size, const TexelFunction& intensity);

uint16_t PackRgb565(uint8_t r, uint8_t g, uint8_t b);
// Opaque colours use the 5-5-5 form, others 3-bit alpha with 4-4-4.
uint16_t PackRgb5A3(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// A palette of 16-bit entries as the TLUT loads them (big-endian).
std::vector<uint8_t> EncodePalette(const std::vector<uint16_t>& entries);

}  // namespace gxscene
