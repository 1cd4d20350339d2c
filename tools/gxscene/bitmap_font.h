#pragma once

// A small 5×7 capital-letter font of the scenes' own, laid out as a 4-bit
// colour-indexed texture: 8×8 cells, 16 cells a row. A glyph's pixels use
// palette entries 8-14 by row (so a palette can paint a gradient down the
// letters) and its drop shadow, one texel down and right, entry 1; entry 0
// is empty.

#include <cstdint>
#include <vector>

namespace gxscene {

constexpr uint32_t kFontCell = 8;
constexpr uint32_t kFontColumns = 16;
constexpr uint32_t kFontAtlasWidth = kFontCell * kFontColumns;  // 128
constexpr uint32_t kFontAtlasHeight = kFontCell * 4;            // 32
constexpr uint8_t kFontShadowIndex = 1;
constexpr uint8_t kFontFirstRowIndex = 8;

// The atlas in the C4 tiled layout.
std::vector<uint8_t> BuildFontAtlas();

// The cell of a character (capitals, digits, space and . , : ! ? - ' /);
// other characters show as '?'; lower case as capitals.
uint32_t FontCell(char c);

}  // namespace gxscene
