#pragma once

// The menu's own lettering: a 5×7 bitmap font of capitals, digits and a few
// punctuation marks, enough for the short labels of the Home Button menu. It
// needs no texture: each lit row run is drawn as a flat quad.

namespace hbm {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
// Pen advance and line spacing, in font pixels.
inline constexpr int kGlyphAdvance = kGlyphWidth + 1;
inline constexpr int kLineAdvance = kGlyphHeight + 2;

// The rows of the glyph for `c`, top first, each kGlyphWidth characters of
// '#' (ink) or '.' (blank). Lower case reads as upper case. Null for a
// character the font does not have (a space is a glyph without ink).
const char* const* GlyphRows(char c);

}  // namespace hbm
