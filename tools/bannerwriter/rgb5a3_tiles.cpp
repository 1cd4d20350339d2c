#include "rgb5a3_tiles.h"

namespace bannerwriter {

namespace {

constexpr uint32_t kTileSide = 4;

// Rounds an 8-bit channel to `bits` bits.
uint16_t Reduce(uint8_t channel, uint32_t bits) {
    const uint32_t top = (1u << bits) - 1;
    return static_cast<uint16_t>((channel * top + 127) / 255);
}

}  // namespace

uint16_t EncodeRgb5a3(Rgba colour) {
    const uint16_t alpha = Reduce(colour.a, 3);
    // Alpha that rounds to full is stored opaque, which keeps a bit more of
    // each colour.
    if (alpha == 7) {
        return static_cast<uint16_t>(0x8000 | (Reduce(colour.r, 5) << 10) |
                                     (Reduce(colour.g, 5) << 5) | Reduce(colour.b, 5));
    }
    return static_cast<uint16_t>((alpha << 12) | (Reduce(colour.r, 4) << 8) |
                                 (Reduce(colour.g, 4) << 4) | Reduce(colour.b, 4));
}

std::vector<uint8_t> TileRgb5a3(const std::vector<Rgba>& texels, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0 || width % kTileSide != 0 || height % kTileSide != 0 ||
        texels.size() != size_t{width} * height) {
        return {};
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(texels.size() * 2);
    for (uint32_t tileY = 0; tileY < height; tileY += kTileSide) {
        for (uint32_t tileX = 0; tileX < width; tileX += kTileSide) {
            for (uint32_t y = tileY; y < tileY + kTileSide; ++y) {
                for (uint32_t x = tileX; x < tileX + kTileSide; ++x) {
                    const uint16_t texel = EncodeRgb5a3(texels[size_t{y} * width + x]);
                    bytes.push_back(static_cast<uint8_t>(texel >> 8));
                    bytes.push_back(static_cast<uint8_t>(texel));
                }
            }
        }
    }
    return bytes;
}

}  // namespace bannerwriter
