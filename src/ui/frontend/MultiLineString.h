#pragma once

// Breaks a localised UTF-16 text into lines for a font, in place: CRs mark
// the breaks, two backslashes force one, and a line that grows wider than
// the maximum breaks at its last blank (a word is never split).
//
// The font is a template parameter so that any font with the bitmap font's
// measuring calls serves: `charAdvance(char16_t code, bool scaled)`,
// `textExtent(float sx, float sy, const char16_t*, tRect*, bool)` and its
// current scale `m_Scale.x`, `m_Scale.y`.

#include "core/shell/rect.h"

class cMultiLineString {
public:
    static constexpr char16_t kLineBreak = 13;
    static constexpr char16_t kBlank = 32;
    static constexpr char16_t kBackslash = u'\\';

    // Returns the number of lines.
    template <typename Font>
    static int CreateLineMarkersInPlace(char16_t* text, float maxWidth, const Font* font,
                                        float scale) {
        int lines = 1;
        float width = 0.0f;
        char16_t* lastBlank = nullptr;
        char16_t* at = text;
        while (*at != 0) {
            if (*at == kLineBreak) {
                width = 0.0f;
                lastBlank = nullptr;
                ++lines;
                ++at;
                continue;
            }
            if (at[0] == kBackslash && at[1] == kBackslash) {
                at[0] = kBlank;
                at[1] = kLineBreak;
                width = 0.0f;
                lastBlank = nullptr;
                ++lines;
                at += 2;
                continue;
            }
            width += scale * font->charAdvance(*at, false);
            if (*at == kBlank) {
                lastBlank = at;
            }
            ++at;
            if (width > maxWidth && lastBlank != nullptr) {
                *lastBlank = kLineBreak;
                at = lastBlank + 1;
                width = 0.0f;
                lastBlank = nullptr;
                ++lines;
            }
        }
        return lines;
    }

    // Cuts the marked text into lines (each CR becomes a terminator), stores
    // each line's start and, with `extent`, the widest width and the summed
    // height. `lines` needs one entry per line counted above.
    template <typename Font>
    static void FillLineOffsets(const Font* font, char16_t* text, char16_t** lines, tRect* extent) {
        float widest = 0.0f;
        float height = 0.0f;
        char16_t* start = text;
        int line = 0;
        for (;;) {
            char16_t* end = start;
            while (*end != 0 && *end != kLineBreak) {
                ++end;
            }
            const bool last = *end == 0;
            *end = 0;
            lines[line++] = start;
            tRect box(0.0f, 0.0f, 0.0f, 0.0f);
            font->textExtent(font->m_Scale.x, font->m_Scale.y, start, &box, false);
            if (box.w > widest) {
                widest = box.w;
            }
            height += box.h;
            if (last) {
                break;
            }
            start = end + 1;
        }
        if (extent != nullptr) {
            extent->w = widest;
            extent->h = height;
        }
    }
};
