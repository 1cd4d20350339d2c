/*
 * Measures and draws bitmap-font strings, read as 8-bit characters or UTF-16 units depending on
 * mCharSize. calcFixedWidth averages the ten digit glyphs into the cell widths and vertical
 * metrics that fixed-width styles and vertical alignment rely on; these start at 0, so it has to
 * run before such styles are used. The public text calls pick the character type and pass on to a
 * template. Draw aligns with the help of StrWidth, builds one quad per character and pass, and
 * queues them all in a single call.
 */
#include "hud/FontFx.h"

#include <cmath>
#include <type_traits>
#include <vector>

#include "core/shell/gx_colour.h"
#include "hud/hud_services.h"
#include "rvl/os.h"

namespace {

// Goes through the unsigned type of the same width, so an 8-bit character above 127 is not
// sign-extended where char is signed: 0xE9 is looked up as 233, not as 0xFFFFFFE9.
template <class Char>
uint32_t Code(Char c) {
    return static_cast<std::make_unsigned_t<Char>>(c);
}

bool IsDigit(uint32_t code) {
    return code >= '0' && code <= '9';
}

// Counts units, not code points, so a UTF-16 surrogate pair counts as two. The text must be
// non-null and end in a zero unit; callers check for null first.
template <class Char>
int Length(const Char* text) {
    int n = 0;
    while (text[n] != 0 && n < 0x7FFFFFFF) {
        ++n;
    }
    return n;
}

struct tPass {
    uint8_t r, g, b, a;
    float dx, dy;
};

// Only alpha takes the scale; red, green and blue keep their full value. dx and dy are added to
// finished corner positions, so any font scaling must already be in them.
tPass MakePass(const tARGB& colour, float alphaScale, float dx, float dy) {
    return {shell::ColourByte(colour.r),
            shell::ColourByte(colour.g),
            shell::ColourByte(colour.b),
            shell::ColourByte(colour.a * alphaScale),
            dx,
            dy};
}

}  // namespace

void cFontFx::calcFixedWidth() {
    float advance = 0.0f;
    float offsetY = 0.0f;
    float height = 0.0f;
    int missing = 0;
    for (int i = 0; i < 10; ++i) {
        const tFontGlyph* glyph = FindGlyph(static_cast<uint32_t>('0' + i));
        // A missing digit counts 0 in the means.
        const float a = glyph != nullptr ? static_cast<float>(glyph->advance) : 0.0f;
        const float y = glyph != nullptr ? static_cast<float>(glyph->yOffset) : 0.0f;
        const float h = glyph != nullptr ? static_cast<float>(glyph->height) : 0.0f;
        if (glyph == nullptr) {
            ++missing;
        }
        if (i == 0) {
            advance = a;
            offsetY = y;
            height = h;
        } else {
            // Running mean over the i digits seen so far. Advances of 10, 12 and 14 give 10, then
            // (10 * 1 + 12) / 2 = 11, then (11 * 2 + 14) / 3 = 12.
            const auto n = static_cast<float>(i);
            advance = (advance * n + a) / (n + 1.0f);
            offsetY = (offsetY * n + y) / (n + 1.0f);
            height = (height * n + h) / (n + 1.0f);
        }
    }
    if (missing > 0) {
        OSReport("%s: %d of the digits 0-9 are missing; they count as empty in its digit cells\n",
                 m_Name.c_str(), missing);
    }
    // The widest a glyph may be drawn inside a cell, kept a little below the cell width itself. A
    // mean advance of 20 gives floor(19.7) = 19 here and floor(20.7) = 20 for mDigitWidth.
    mFixedWidth = static_cast<float>(
        std::floor(0.95 * static_cast<double>(advance) + static_cast<double>(0.7f)));
    mDigitWidth = std::floor(0.7f + advance);
    mAvgOffsetY = offsetY;
    mAvgHeight = height;
    mOutlineParam = 1.0f;
    mSecondParam = 1.0f;
    mUnusedMode = 0;
    // Puts the font back to 8-bit text, so a caller that wants UTF-16 units has to set mCharSize
    // after this call.
    mCharSize = 1;
}

template <class Char>
float cFontFx::StrWidth(const Char* text, unsigned int flags) const {
    if (text == nullptr) {
        return 0.0f;
    }
    if ((flags & kFixedAll) != 0) {
        return static_cast<float>(Length(text)) * mDigitWidth * m_Scale.x;
    }
    float sum = 0.0f;
    const tFontGlyph* last = nullptr;
    bool first = true;
    for (const Char* c = text; *c != 0; ++c) {
        const uint32_t code = Code(*c);
        if ((flags & kFixedDigits) != 0 && IsDigit(code)) {
            sum += mDigitWidth;
            // A digit cell counts in full, so a string that ends in one must not have its end
            // trimmed below.
            last = nullptr;
            continue;
        }
        const tFontGlyph* glyph = FindGlyph(code);
        if (glyph == nullptr) {
            continue;
        }
        if (first) {
            sum += static_cast<float>(glyph->advance - glyph->xOffset);
            first = false;
        } else {
            sum += static_cast<float>(glyph->advance);
        }
        last = glyph;
    }
    // Swaps the last glyph's advance for its real right edge, xOffset + width. Two of the glyphs
    // above give 9 + 10 - 1 = 18.
    if (last != nullptr) {
        sum += static_cast<float>(last->xOffset + last->width - last->advance);
    }
    return sum * m_Scale.x;
}

float cFontFx::getStrWidth(const char* text, unsigned int flags) const {
    if (mCharSize == 1) {
        return StrWidth(text, flags);
    }
    return StrWidth(reinterpret_cast<const char16_t*>(text), flags);
}

t2Vector cFontFx::drawString2D(t2Vector position, const char* text, tStyle style, float spacing) {
    // Must come before Draw, which reads the text at once to find its length.
    if (text == nullptr) {
        return t2Vector(0.0f, 0.0f);
    }
    if (mCharSize == 1) {
        return Draw(position, text, style, spacing);
    }
    return Draw(position, reinterpret_cast<const char16_t*>(text), style, spacing);
}

template <class Char>
t2Vector cFontFx::Draw(t2Vector position, const Char* text, tStyle style, float spacing) {
    const int n = Length(text);
    if (n == 0) {
        return t2Vector(0.0f, 0.0f);
    }
    // The box starts as the position passed in, before alignment moves it, so the returned size
    // also spans that point. It follows the glyph quads alone; shadow and outline offsets do not
    // widen it.
    t2Vector boxMin = position;
    t2Vector boxMax = position;
    const uint16_t flags = style.mFlags;
    if (style.mHAlign == 1 || style.mHAlign == 2) {
        const float width = (flags & kFixedAll) != 0
                                ? static_cast<float>(n) * mDigitWidth * m_Scale.x
                                : StrWidth(text, flags);
        position.x -= style.mHAlign == 1 ? width / 2.0f : width;
    }
    // Uses the digit averages rather than the string's own glyphs, so different strings share one
    // line. With mAvgOffsetY 4, mAvgHeight 20 and scale 1 the text moves up by 4, 14 or 24.
    switch (style.mVAlign) {
        case 4:
            position.y -= mAvgOffsetY * m_Scale.y;
            break;
        case 5:
            position.y -= (mAvgOffsetY + mAvgHeight / 2.0f) * m_Scale.y;
            break;
        case 6:
            position.y -= (mAvgOffsetY + mAvgHeight) * m_Scale.y;
            break;
        default:
            break;
    }

    // Six is the most a style can ask for: one shadow, four outline copies and the fill. The fill
    // is added last so that it follows its shadow and outline in the list.
    tPass passes[6];
    int passCount = 0;
    // The fill's alpha is squared, so shadow and outline fade faster than the fill: at alpha 0.5
    // their own alpha is multiplied by 0.25.
    const float fade = (flags & kFadeWithFill) != 0 ? m_Colour.a * m_Colour.a : 1.0f;
    if ((flags & kShadow) != 0) {
        passes[passCount++] = MakePass(m_ShadowColour, fade, m_ShadowOffset.x * m_Scale.x,
                                       m_ShadowOffset.y * m_Scale.y);
    }
    if ((flags & kOutline) != 0) {
        // The outline is four copies of the glyph shifted diagonally by mOutlineWidth. Unlike the
        // shadow offset, this width is not multiplied by the font scale.
        const float d = mOutlineWidth;
        const float offsets[4][2] = {{-d, -d}, {-d, d}, {d, -d}, {d, d}};
        for (const auto& o : offsets) {
            passes[passCount++] = MakePass(mOutlineColour, fade, o[0], o[1]);
        }
    }
    passes[passCount++] = MakePass(m_Colour, 1.0f, 0.0f, 0.0f);

    // Sized for every character, missing glyphs included, and filled glyph by glyph with all
    // passes of one glyph together. The quad count queued at the end relies on this size.
    std::vector<tHudTextVertex> corners(static_cast<size_t>(n) * passCount * 4);
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        const uint32_t code = Code(text[i]);
        const tFontGlyph* glyph = FindGlyph(code);
        if (glyph == nullptr) {
            // An empty slot: every corner of every pass at the origin.
            at += static_cast<size_t>(passCount) * 4;
            continue;
        }
        const float gw = glyph->width;
        const float gh = glyph->height;
        // The texture edges are pulled in by about half a texel, which keeps filtering from
        // picking up neighbouring glyphs. With u = 10 and width 8 the span is 10.5 to 17.6 texels.
        const float left = (static_cast<float>(glyph->u) + 0.5f) * m_TexelSize.x;
        const float top = (static_cast<float>(glyph->v) + 0.45f) * m_TexelSize.y;
        const float right = (static_cast<float>(glyph->u) + gw - 0.4f) * m_TexelSize.x;
        const float bottom = (static_cast<float>(glyph->v) + gh - 0.45f) * m_TexelSize.y;
        t2Vector half(0.0f, 0.0f);
        t2Vector centre(0.0f, 0.0f);
        float advance = 0.0f;
        if ((flags & kFixedAll) != 0 || ((flags & kFixedDigits) != 0 && IsDigit(code))) {
            // A glyph wider than the cell is squeezed to it.
            half = t2Vector(std::fmin(gw, mFixedWidth) * m_Scale.x / 2.0f, gh * m_Scale.y / 2.0f);
            // Centres the glyph in its cell and ignores xOffset. With cell 20, limit 19 and a
            // glyph 24 wide at scale 1, the quad runs from 0.5 to 19.5 and still shows the whole
            // glyph.
            centre = t2Vector(mDigitWidth * m_Scale.x / 2.0f,
                              static_cast<float>(glyph->yOffset) * m_Scale.y + half.y);
            advance = mDigitWidth;
        } else {
            half = t2Vector(gw * m_Scale.x / 2.0f, gh * m_Scale.y / 2.0f);
            centre = t2Vector(static_cast<float>(glyph->xOffset) * m_Scale.x + half.x,
                              static_cast<float>(glyph->yOffset) * m_Scale.y + half.y);
            advance = glyph->advance;
        }
        centre = position + centre;
        // Done after the centre is taken, so it only moves later glyphs. Spacing is in unscaled
        // font units, like the advance.
        position.x += (advance + spacing) * m_Scale.x;
        const t2Vector tl = centre - half;
        const t2Vector br = centre + half;
        boxMin = t2Vector(std::fmin(boxMin.x, tl.x), std::fmin(boxMin.y, tl.y));
        boxMax = t2Vector(std::fmax(boxMax.x, br.x), std::fmax(boxMax.y, br.y));
        for (int p = 0; p < passCount; ++p) {
            const tPass& pass = passes[p];
            const float xs[4] = {tl.x, br.x, br.x, tl.x};
            const float ys[4] = {tl.y, tl.y, br.y, br.y};
            const float us[4] = {left, right, right, left};
            const float vs[4] = {top, top, bottom, bottom};
            for (int k = 0; k < 4; ++k) {
                tHudTextVertex& v = corners[at++];
                v.x = xs[k] + pass.dx;
                v.y = ys[k] + pass.dy;
                v.z = 0.0f;
                v.r = pass.r;
                v.g = pass.g;
                v.b = pass.b;
                v.a = pass.a;
                v.u = us[k];
                v.v = vs[k];
            }
        }
    }
    HudGraphics().QueueTextQuads(m_TextureId, corners.data(), n * passCount);
    return boxMax - boxMin;
}
