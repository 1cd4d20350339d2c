#pragma once

// The error-screen font's glyph table (src/core/shell/exception_font_glyphs.inc):
// the characters it covers, how they are rasterised, and the readable text
// the game's build turns into the font image.

#include <string>
#include <vector>

#include "font_raster.h"

namespace fontraster {

// DejaVu Sans (Book), as Debian's fonts-dejavu-core installs it.
constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// U+0020-U+007E, U+00A0-U+00FF and U+2122, in code order.
std::vector<uint32_t> ExceptionFontCodes();

// 13 pixels, baseline 13 pixels below the top of the line, light hinting,
// 16 coverage levels.
RasterSettings ExceptionFontSettings(const std::string& fontFile);

// The glyphs as text: a block per glyph, "glyph CODE advance A x X y Y",
// then one line per row of the box, '.' empty and hex digits 1-F the
// coverage.
std::string GlyphText(const std::vector<Glyph>& glyphs);

// The whole table file: the comment that explains it and the glyph text in a
// raw string literal. False, with the reason, when rasterising fails.
bool WriteExceptionFontTable(const std::string& fontFile, std::string& table, std::string* error);

}  // namespace fontraster
