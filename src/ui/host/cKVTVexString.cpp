/*
 * Lays out a UI string once and draws it through a bitmap font as often as needed. The constructor
 * resolves or decodes the text into an owned UCS-2 buffer, breaks or cuts it to the box, and keeps
 * one pointer per line into that buffer. Draw then places those lines with the matrix of the
 * frame. Both set the scale on the font object itself, so measuring and drawing depend on that
 * scale being set first.
 */
#include "ui/host/cKVTVexString.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/hash/HashName.h"
#include "core/shell/rect.h"
#include "core/string/Utf8Decode.h"
#include "gamedata/saves/GameMemCardMessage.h"
#include "render/cFont.h"
#include "ui/frontend/Localization.h"
#include "ui/frontend/MultiLineString.h"
#include "ui/host/cVexAnimation.h"
#include "ui/host/cVexIntegration.h"
#include "ui/host/host_memory.h"
#include "ui/vex/VexAllocateStringParameters.h"

namespace {

float Length4(const t4Vector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
}

t4Vector Difference(const t4Vector& a, const t4Vector& b) {
    return t4Vector(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}

float Unit(float c) {
    return std::clamp(c, 0.0f, 1.0f);
}

}  // namespace

void cKVTVexString::UCS2ToUTF8(const char16_t* text, char* out, size_t outSize) {
    // The converter takes its size as an int, so a larger buffer size is capped instead of
    // wrapping to a negative number.
    MCTextToUtf8(text, out, static_cast<int>(std::min<size_t>(outSize, INT32_MAX)));
}

void cKVTVexString::USTRToUTF8(const char16_t* text, char* out, size_t outSize) {
    UCS2ToUTF8(text, out, outSize);
}

int cKVTVexString::UTF8ToUCS2(const char* text, int length, char16_t* out) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    int written = 0;
    int i = 0;
    while (i < length) {
        // Starts at 1 so that the loop advances by a byte even if the decoder leaves it alone. The
        // decoder is told how many bytes remain, which bounds a sequence at the end of the text.
        std::size_t used = 1;
        out[written++] =
            utf8::DecodeUnit(bytes + i, static_cast<std::size_t>(length - i), &used, false);
        i += static_cast<int>(used);
    }
    return written;
}

cKVTVexString::cKVTVexString(VexAllocateStringParameters* p, cFont* font, float lineSpacing,
                             float topOffset, bool overlay)
    : mFont(font), mLineSpacing(lineSpacing), mTopOffset(topOffset) {
    const char* utf8 = p->text != nullptr ? p->text : "";
    const size_t bytes = std::strlen(utf8);
    // UTF-8 never needs more UCS-2 units than it has bytes, so the byte count is a sufficient
    // size. "abc" gets 5 units, of which 4 are written: three letters and the terminator.
    const auto units = static_cast<uint32_t>(std::min<size_t>(bytes + 2, UINT32_MAX / 2));
    const char16_t* localised = nullptr;
    // A leading tilde marks a localisation key: "~OK" is looked up by the hash of "OK". When the
    // singleton or the string is missing, the text is shown as it was given, tilde included.
    if (utf8[0] == '~') {
        if (cLocalization* localization = Zetl::Singleton<cLocalization>::mSingleton) {
            localised = localization->GetStringByHash(GetHashValue32(utf8 + 1));
        }
    }
    if (localised != nullptr) {
        size_t length = 0;
        while (localised[length] != 0) {
            ++length;
        }
        mText = vexhost::NewArray<char16_t>(uint32_t(length + 2), overlay);
        // The extra unit copied is the terminator, on which the scans of mText rely.
        std::copy(localised, localised + length + 1, mText);
    } else {
        mText = vexhost::NewArray<char16_t>(units, overlay);
        UTF8ToUCS2(utf8, static_cast<int>(bytes + 1), mText);
    }
    mColour = cVexIntegration::ConvertColour(p->textColour);
    mSize = p->fontSize;
    mAlignment = p->alignment;

    const float x0 = p->bounds.left;
    const float y0 = p->bounds.top;
    float width = p->bounds.right - x0;
    float height = p->bounds.bottom - y0;
    // Must come before any measuring: FixSingleLine reads the scale from the font, not from an
    // argument.
    font->m_Scale.x = font->m_BaseScale.x * mSize;
    font->m_Scale.y = font->m_BaseScale.y * mSize;
    const float textWidth =
        font->textExtent(font->m_Scale.x, font->m_Scale.y, mText, nullptr, false);
    const float lineHeight = mSize * static_cast<float>(font->m_LineHeight) * font->m_BaseScale.y;
    float reportedHeight = lineHeight;
    if (p->wordWrap != 0) {
        // Advances are measured at the scale the glyphs are drawn at.
        mLineCount =
            cMultiLineString::CreateLineMarkersInPlace(mText, width, font, font->m_Scale.x);
        // The line count has to be known first, since it sizes the array that FillLineOffsets
        // fills with pointers into mText.
        mLines = vexhost::NewArray<char16_t*>(uint32_t(mLineCount), overlay);
        tRect extent(0.0f, 0.0f, 0.0f, 0.0f);
        cMultiLineString::FillLineOffsets(font, mText, mLines, &extent);
        reportedHeight = extent.h;
        const float step = mLineSpacing * lineHeight;
        // An autoSize of 3 keeps the given box and hides lines that do not fit; other values grow
        // the box. Three lines with a step of 20 give a height of 80, one step more than the lines
        // take.
        if (p->autoSize != 3) {
            mVisibleLines = mLineCount;
            height = static_cast<float>(mLineCount + 1) * step;
        } else {
            // A zero line height fits no line.
            const float fits = step > 0.0f ? std::trunc(height / step) : 0.0f;
            // A height of 50 and a step of 20 fit 2 lines: five lines show 2, a single line shows
            // 1. Comparing as floats before the cast keeps a huge quotient from overflowing the
            // integer, and a negative height shows none.
            mVisibleLines = fits >= static_cast<float>(mLineCount) ? mLineCount
                            : fits > 0.0f                          ? static_cast<int32_t>(fits)
                                                                   : 0;
        }
    } else {
        if (p->autoSize != 3) {
            width = textWidth;
        } else {
            FixSingleLine(width);
        }
        mLines = vexhost::NewArray<char16_t*>(1, overlay);
        mLines[0] = mText;
        mVisibleLines = 1;
    }
    mX = x0;
    mY = y0;
    mWidth = width;
    mHeight = height;
    p->lineCount = mVisibleLines;
    p->width = width;
    p->textWidth = width;
    p->textHeight = reportedHeight;
    // The fixed box is left as the caller set it; otherwise its right and bottom edges move to the
    // laid-out size.
    if (p->autoSize != 3) {
        p->bounds.right = x0 + width;
        p->bounds.bottom = y0 + height;
    }
}

cKVTVexString::~cKVTVexString() {
    // The lines point into mText, so just the pointer array is freed here. The font belongs to the
    // caller.
    delete[] mLines;
    delete[] mText;
}

void cKVTVexString::FixSingleLine(float width) {
    float sum = 0.0f;
    for (char16_t* c = mText; *c != 0; ++c) {
        sum += mFont->m_Scale.x * mFont->charAdvance(*c, false);
        // A line exactly as wide as the box is kept. With advances of 10 and a width of 25, the
        // third character reaches 30 and becomes the terminator, leaving two.
        if (sum > width) {
            *c = 0;
            return;
        }
    }
}

void cKVTVexString::Draw(const t4Matrix& matrix, float depth, tARGB& scale, tARGB& translate) {
    mMatrix = matrix;
    mColourScale = scale;
    mColourTranslate = translate;
    cFont& font = *mFont;

    const t4Vector row(matrix.m[0][0], matrix.m[0][1], matrix.m[0][2], matrix.m[0][3]);
    const float rowLength = Length4(row);
    float angle = 0.0f;
    // A row of almost no length has no usable direction, and dividing by it would blow up, so the
    // angle stays 0.
    if (rowLength >= 0.001f) {
        // Rounding can push the quotient just past 1, where acos gives NaN, hence the clamp. acos
        // covers just half a turn, so the sign of y selects the other half: (0, 1) gives +90
        // degrees and (0, -1) gives -90.
        angle = std::acos(std::clamp(row.x / rowLength, -1.0f, 1.0f));
        if (!(row.y > 0.0f)) {
            angle = -angle;
        }
    }
    font.m_Angle = angle;
    font.m_Colour =
        tARGB(Unit(mColour.a * scale.a + translate.a), Unit(mColour.r * scale.r + translate.r),
              Unit(mColour.g * scale.g + translate.g), Unit(mColour.b * scale.b + translate.b));
    font.m_Scale.x = font.m_BaseScale.x * mSize;
    font.m_Scale.y = font.m_BaseScale.y * mSize;
    const float cell = static_cast<float>(font.m_LineHeight);
    const float step = mLineSpacing * mSize * cell * font.m_BaseScale.y;
    for (int32_t i = 0; i < mVisibleLines; ++i) {
        const float y = mY + static_cast<float>(i) * step + 0.25f * mSize * mTopOffset;
        const t4Vector p = VexTransformPoint(t4Vector(mX, y, depth, 1.0f), matrix);
        const t4Vector below = VexTransformPoint(t4Vector(mX, y + step, depth, 1.0f), matrix);
        // Taking the distance between two transformed points cancels the translation and leaves
        // the line step as it appears on screen.
        const float d = Length4(Difference(below, p));
        const float unscaled = mLineSpacing * cell * font.m_BaseScale.y;
        if (std::fabs(step - d) > 1.0f && unscaled > 0.0f) {
            // The matrix scales the text: the glyphs follow it.
            font.m_Scale.x = font.m_BaseScale.x * d / unscaled;
            font.m_Scale.y = font.m_BaseScale.y * d / unscaled;
        }
        const t4Vector right = VexTransformPoint(t4Vector(mX + mWidth, y, depth, 1.0f), matrix);
        const float w = Length4(Difference(right, p));
        const float e = font.textExtent(font.m_Scale.x, font.m_Scale.y, mLines[i], nullptr, false);
        float x = p.x;
        // With a box of 200 and a line of 80, alignment 1 moves the line right by 120, and 2 or 3
        // by 60. Both widths are measured after the matrix scaling.
        if (mAlignment == 1) {
            x += w - e;
        } else if (mAlignment == 2 || mAlignment == 3) {
            x += 0.5f * w - 0.5f * e;
        }
        // Whole coordinates keep the glyph cells from starting between pixels.
        t4Vector at(std::floor(x), std::floor(p.y), p.z, 1.0f);
        font.text(at, mLines[i]);
    }
}
