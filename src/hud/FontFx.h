#pragma once

// The HUD's text renderer: a bitmap font with digit metrics, an outline, a
// drop shadow, alignment and per-string styles. A whole string, all passes
// included, becomes one colour-and-texture list in the deferred queue.

#include <cstdint>

#include "core/math/ARGBColour.h"
#include "core/math/Vector2.h"
#include "render/cFont.h"

class cFontFx : public cFont {
public:
    struct tStyle {
        // 1 fixed cells for every character, 2 fixed cells for digits, 4
        // outline, 8 drop shadow, 32 shadow and outline faded with the fill.
        uint16_t mFlags = 0;
        // 0 starts at the position, 1 centred on it, 2 ends at it.
        uint8_t mHAlign = 0;
        // 0-3 origin line, 4 top, 5 middle, 6 bottom of the digits.
        uint8_t mVAlign = 0;
    };

    static constexpr uint16_t kFixedAll = 1;
    static constexpr uint16_t kFixedDigits = 2;
    static constexpr uint16_t kOutline = 4;
    static constexpr uint16_t kShadow = 8;
    static constexpr uint16_t kFadeWithFill = 32;

    cFontFx(const char* name, int flags) : cFont(name, flags) {}
    cFontFx(const char* name, const char* data, int size, int flags)
        : cFont(name, data, size, flags) {}

    void calcFixedWidth();
    float getStrWidth(const char* text, unsigned int flags) const;
    // `text` holds 8-bit characters or UTF-16 units as mCharSize says.
    t2Vector drawString2D(t2Vector position, const char* text, tStyle style, float spacing);

    float mFixedWidth = 0.0f;
    float mDigitWidth = 0.0f;
    float mAvgOffsetY = 0.0f;
    float mAvgHeight = 0.0f;
    tARGB mOutlineColour{1.0f, 0.0f, 0.0f, 0.0f};
    float mOutlineWidth = 0.0f;
    float mOutlineParam = 1.0f;
    float mSecondParam = 1.0f;
    // 1: 8-bit characters; otherwise UTF-16 units.
    int32_t mCharSize = 1;
    int32_t mUnusedMode = 0;

private:
    template <class Char>
    float StrWidth(const Char* text, unsigned int flags) const;
    template <class Char>
    t2Vector Draw(t2Vector position, const Char* text, tStyle style, float spacing);
};
