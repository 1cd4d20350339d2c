#pragma once

// Rasterises glyphs of a TrueType font with FreeType into small coverage
// bitmaps with their metrics, the common ground of the game's bitmap fonts:
// the error-screen font's glyph table is written from it, and a font-file
// writer can pack the same glyphs into a texture sheet.

#include <cstdint>
#include <string>
#include <vector>

namespace fontraster {

enum class eHinting { kNone, kLight, kNormal };

struct RasterSettings {
    std::string fontFile;
    int pixelSize = 13;  // the em height in pixels
    int baseline = 13;   // pixels from the top of the line to the baseline
    eHinting hinting = eHinting::kLight;
    int coverageLevels = 16;  // coverage values kept: 0 (empty) to levels - 1
};

// One glyph, its empty borders trimmed. A glyph without a covered pixel has
// width and height 0 and offsets 0.
struct Glyph {
    uint32_t code = 0;
    int advance = 0;  // pixels the pen moves
    int x = 0;        // left edge of the box, right of the pen
    int y = 0;        // top edge of the box, below the top of the line
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;  // width x height, row by row
};

// 8-bit coverage reduced to `levels` values, rounded to the nearest.
uint8_t ReduceCoverage(uint8_t value, int levels);

// The codes of `codes` the font has no glyph for, in order. False, with the
// reason, when the font cannot be opened.
bool FindMissingCodes(const std::string& fontFile, const std::vector<uint32_t>& codes,
                      std::vector<uint32_t>& missing, std::string* error);

// Rasterises `codes` in order. False, with the reason, when the font cannot
// be opened, the size cannot be set or the font has no glyph for a code.
bool RasterGlyphs(const RasterSettings& settings, const std::vector<uint32_t>& codes,
                  std::vector<Glyph>& glyphs, std::string* error);

}  // namespace fontraster
