/*
 * Renders a fixed set of characters and writes them as readable text. WriteExceptionFontTable
 * passes the codes and settings to RasterGlyphs, has GlyphText print the glyphs, and wraps the
 * text in a raw string literal behind an explanatory comment.
 */
#include "exception_font_table.h"

#include <cstdio>

namespace fontraster {

namespace {

// Copied unchanged to the head of the table. It describes in words the values of
// ExceptionFontSettings and the format of GlyphText, so a change to either must be made here too.
constexpr const char* kTableComment =
    "// The glyphs of the error-screen font, as text: one block per character, in\n"
    "// code order. A block starts with\n"
    "//     glyph CODE advance A x X y Y\n"
    "// (CODE in hex; the pen moves A pixels; the box's top-left corner is X pixels\n"
    "// right of the pen and Y pixels below the top of the line) and is followed by\n"
    "// one line per row of the box, one character per pixel: '.' is empty and the\n"
    "// hex digits 1-F are coverage in sixteenths, F being solid. A block without\n"
    "// rows is a blank character.\n"
    "//\n"
    "// Written by tools/fontraster (`fontraster exception-font OUT`, or the build\n"
    "// target regenerate_exception_font) from DejaVu Sans (Book) at 13 pixels with\n"
    "// the baseline 13 pixels below the top of the line, by FreeType with light\n"
    "// hinting, coverage rounded to 4 bits and empty borders trimmed; change the\n"
    "// tool and regenerate rather than editing this file. DejaVu is a free\n"
    "// derivative of the Bitstream Vera fonts (Debian package fonts-dejavu-core):\n"
    "// \"Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved. Bitstream Vera\n"
    "// is a trademark of Bitstream, Inc. DejaVu changes are in public domain.\"\n";

}  // namespace

// 95 + 96 + 1 = 192 codes. The gap from 0x7F to 0x9F holds control codes, which have nothing to
// draw.
std::vector<uint32_t> ExceptionFontCodes() {
    std::vector<uint32_t> codes;
    for (uint32_t code = 0x20; code <= 0x7E; ++code) {
        codes.push_back(code);
    }
    for (uint32_t code = 0xA0; code <= 0xFF; ++code) {
        codes.push_back(code);
    }
    codes.push_back(0x2122);
    return codes;
}

RasterSettings ExceptionFontSettings(const std::string& fontFile) {
    RasterSettings settings;
    settings.fontFile = fontFile;
    settings.pixelSize = 13;
    settings.baseline = 13;
    settings.hinting = eHinting::kLight;
    // Sixteen levels let GlyphText write each pixel as a single character.
    settings.coverageLevels = 16;
    return settings;
}

std::string GlyphText(const std::vector<Glyph>& glyphs) {
    // Indexed by coverage level: 0 gives '.', 10 gives 'A' and 15 gives 'F'.
    static constexpr char kDigits[] = ".123456789ABCDEF";
    std::string text;
    // Exactly enough for the longest heading: eight hex digits and three numbers of 11 characters
    // make 63, plus the terminating zero.
    char line[64];
    for (const Glyph& glyph : glyphs) {
        std::snprintf(line, sizeof(line), "glyph %04X advance %d x %d y %d\n", glyph.code,
                      glyph.advance, glyph.x, glyph.y);
        text += line;
        for (int y = 0; y < glyph.height; ++y) {
            for (int x = 0; x < glyph.width; ++x) {
                const uint8_t value =
                    glyph.coverage[static_cast<size_t>(y) * static_cast<size_t>(glyph.width) +
                                   static_cast<size_t>(x)];
                text += kDigits[value & 15];
            }
            text += '\n';
        }
    }
    return text;
}

bool WriteExceptionFontTable(const std::string& fontFile, std::string& table, std::string* error) {
    std::vector<Glyph> glyphs;
    // `table` is assigned only after this succeeds, so a failure leaves it unchanged.
    if (!RasterGlyphs(ExceptionFontSettings(fontFile), ExceptionFontCodes(), glyphs, error)) {
        return false;
    }
    table = kTableComment;
    // The literal ends only at the delimiter word after a closing parenthesis, and GlyphText
    // writes no parentheses. The line break here belongs to the literal, so its text starts with
    // an empty line.
    table += "R\"glyphs(\n";
    table += GlyphText(glyphs);
    table += ")glyphs\"\n";
    return true;
}

}  // namespace fontraster
