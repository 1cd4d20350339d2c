#pragma once

// Texel decoding of the console's texture formats. Images are stored in
// 32-byte tiles (8×8 texels at 4 bits, 8×4 at 8 bits, 4×4 at 16 and 32 bits,
// RGBA8 and Z24X8 splitting each 4×4 tile into an AR half and a GB half),
// tiles in rows, every multi-byte value big-endian.

#include <cstddef>
#include <cstdint>

#include "gx/gpu_state.h"

namespace gx {

struct TileShape {
    uint32_t width;  // texels per tile
    uint32_t height;
    uint32_t bytes;  // bytes per tile
};

// The tile of a texture or copy format; {0, 0, 0} for formats not handled.
// Inline: a tile's decoding asks for it (and the copy loops at compile time).
constexpr TileShape TileShapeOf(uint32_t format) {
    switch (format) {
        case 0x0:   // I4
        case 0x8:   // C4
        case 0xE:   // CMPR
        case 0x20:  // R4 copy
            return {8, 8, 32};
        case 0x1:   // I8
        case 0x2:   // IA4
        case 0x9:   // C8
        case 0x11:  // Z8
        case 0x22:  // RA4
        case 0x27:  // A8
        case 0x28:  // R8
        case 0x29:  // G8
        case 0x2A:  // B8
            return {8, 4, 32};
        case 0x3:   // IA8
        case 0x4:   // RGB565
        case 0x5:   // RGB5A3
        case 0xA:   // C14X2
        case 0x13:  // Z16
        case 0x23:  // RA8
        case 0x2B:  // RG8
        case 0x2C:  // GB8
            return {4, 4, 32};
        case 0x6:   // RGBA8
        case 0x16:  // Z24X8
            return {4, 4, 64};
        default:
            return {0, 0, 0};
    }
}

// Bytes of one mipmap level.
uint32_t LevelSize(uint32_t format, uint32_t width, uint32_t height);

// 8-bit expansions of the packed colour fields.
inline uint8_t Expand5(uint32_t v) {
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}
inline uint8_t Expand6(uint32_t v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}
inline uint8_t Expand4(uint32_t v) {
    return static_cast<uint8_t>((v << 4) | v);
}
inline uint8_t Expand3(uint32_t v) {
    return static_cast<uint8_t>((v << 5) | (v << 2) | (v >> 1));
}

Rgba DecodeRgb565(uint16_t v);
Rgba DecodeRgb5a3(uint16_t v);
Rgba DecodeIa8(uint16_t v);  // alpha in the high byte
Rgba DecodeTlutEntry(uint8_t tlutFormat, uint16_t entry);

struct TextureImage {
    const uint8_t* data = nullptr;
    size_t size = 0;  // bytes available from data
    uint32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    const Tlut* tlut = nullptr;  // colour-indexed formats
};

// The texel at (s, t), 0 ≤ s < width, 0 ≤ t < height. Texels beyond the
// memory the image lies in read as transparent black.
Rgba FetchTexel(const TextureImage& image, uint32_t s, uint32_t t);

// Every texel of the tile `tile` (tiles counted in rows across the image)
// into out[y * stride + x], x and y within the tile: FetchTexel's results
// for the tile's texels, read a tile at a time. The tile must be one of the
// image's (its format has a tile shape).
void DecodeTileTexels(const TextureImage& image, uint32_t tile, Rgba* out, size_t stride);

}  // namespace gx
