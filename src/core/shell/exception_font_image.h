#pragma once

// The built-in image of the error-screen font: a font container of the same
// layout as the game's font files (big-endian), holding the glyph table and
// one 256 x 144 texture of 4-bit palette indices in the tiled texel order.
// It is compiled into the program so that the disc-error boxes can be drawn
// while nothing can be read from the disc.

#include <cstdint>

// Layout of the image, as the font reader expects it.
namespace exception_font_image {
constexpr uint32_t kSize = 21'600;
constexpr uint32_t kGlyphCountOffset = 10;
constexpr uint32_t kPenStartXOffset = 16;
constexpr uint32_t kPenStartYOffset = 17;
constexpr uint32_t kGlyphTableFieldOffset = 20;
constexpr uint32_t kShapeFieldOffset = 48;
constexpr uint32_t kGlyphTable = 128;
constexpr uint32_t kShape = 2'928;
constexpr uint32_t kGlyphRecordSize = 12;
constexpr uint32_t kGlyphCount = 192;
constexpr uint32_t kTextureWidth = 256;
constexpr uint32_t kTextureHeight = 144;
// Texel type of the texture element: 4-bit palette indices.
constexpr uint32_t kTexelType4BitIndex = 24;
// Flag bits of an element's first word.
constexpr uint32_t kElementCreatedFlag = 1u << 0;
constexpr uint32_t kElementSwizzledFlag = 1u << 14;
constexpr uint32_t kTextureElementHeaderSize = 32;
}  // namespace exception_font_image

extern const char* const kExceptionFontData;
