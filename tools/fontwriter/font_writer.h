#pragma once

// Writes ".gfn" bitmap fonts: glyphs rasterised from a TrueType face by the
// font rasteriser, packed into a 256-wide sheet of 4-bit coverage stored
// tiled, with a sorted table of 12-byte glyph records.

#include <cstdint>
#include <string>
#include <vector>

#include "text_codes.h"

namespace fontwriter {

struct FontRequest {
    std::string face;  // TrueType file
    int pixelSize = 20;
    // Characters the game's texts draw (text_codes.h): the ones beyond the
    // codes every font carries are added, and one the face cannot draw
    // refuses the font.
    TextCodes textCodes;
};

// The codes every font carries: 32-126, 128 (the face's euro sign), 160
// (the space's copy), 161-255 with 172 drawn as a hollow box (the glyph
// shown for codes a font lacks).
std::vector<uint32_t> FontCodes();

// FontCodes() and, after them in code order, the characters of `textCodes`
// they lack. False, with one line naming the character and the first text
// that uses it, when a text uses 172 (the box) or a character `face` has no
// glyph for.
bool FontCodesFor(const std::string& face, const TextCodes& textCodes, std::vector<uint32_t>& codes,
                  std::string* error);

// The whole font image; false, with the reason, when the face cannot be
// rasterised or a glyph does not fit the record's fields.
bool WriteFont(const FontRequest& request, std::vector<uint8_t>& image, std::string* error);

}  // namespace fontwriter
