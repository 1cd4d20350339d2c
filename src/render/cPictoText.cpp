/*
 * Lays out and draws one line that mixes text with pictures named between @ signs. The constructor
 * splits the string into elements, stores text in a fixed pool, locks pictures through the manager
 * and then works out the overall size. Drawing aligns the line by that size and walks the elements
 * from left to right, turning each about one shared pivot. Picture locks are held until the
 * destructor returns them.
 */
#include "render/cPictoText.h"

#include <algorithm>
#include <cmath>

#include "core/string/UString.h"
#include "render/ImmediateTypes.h"
#include "render/cFont.h"
#include "render/cPictoTextMan.h"
#include "render/ngc_graphics_man.h"

namespace {

constexpr char16_t kAt = u'@';

// The decimal integer at the start of `text` (an optional sign, then
// digits), saturating rather than overflowing.
int32_t LeadingInteger(const char* text) {
    // No digits gives 0, and reading stops at the first other character, so "12px" gives 12.
    // Capping at 2^31 on each step keeps the 64-bit product small while still allowing INT32_MIN;
    // the final clamp brings a positive value down to INT32_MAX.
    bool negative = false;
    if (*text == '-' || *text == '+') {
        negative = *text == '-';
        ++text;
    }
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = std::min<int64_t>(value * 10 + (*text - '0'), int64_t{1} << 31);
    }
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The turn of a 2D rectangle about a pivot, as the 2D drawing does it.
struct Turn {
    // Holds the pivot and a quaternion about the z axis, hence the half angle. At 90 degrees qz
    // and qw are both about 0.707, and a point at (1, 0) from the pivot moves to (0, 1).
    float px, py, qz, qw;
    Turn(float x, float y, float angle)
        : px(x), py(y), qz(std::sin(0.5f * angle)), qw(std::cos(0.5f * angle)) {}
    void Apply(float& x, float& y) const {
        const float dx = x - px;
        const float dy = y - py;
        const float tx = -qz * dy;
        const float ty = qz * dx;
        x = px + dx + 2.0f * qw * tx + 2.0f * (-qz * ty);
        y = py + dy + 2.0f * qw * ty + 2.0f * (qz * tx);
    }
};

}  // namespace

cPictoText::cPictoText(cPictoTextMan* owner, const char16_t* text, cFont* textFont,
                       const t2Vector& textSize)
    : manager(owner), font(textFont), size(textSize) {
    if (text == nullptr) {
        return;
    }
    // Each call moves `at` past what it consumed, so the loop ends at the terminator. The
    // dimensions need every element in place and so come last.
    const char16_t* at = text;
    char16_t buffer[kPoolUnits];
    for (;;) {
        const eParsed parsed = ParseNextElem(at, buffer);
        if (parsed == kParsedEnd) {
            break;
        }
        if (parsed == kParsedText) {
            AddElemText(buffer);
        } else {
            AddElemPicto(buffer);
        }
    }
    CalculatePictoTextDimensions();
}

cPictoText::~cPictoText() {
    // One lock was taken per picture element, so a picture used twice is unlocked twice.
    for (int i = 0; i < numElements; ++i) {
        if (elements[i].type == kPicture && elements[i].picto != nullptr && manager != nullptr) {
            manager->UnlockPicto(elements[i].picto);
        }
    }
}

// Splits off the next run of text or picture. "Press @A@ or @@" gives the text "Press ", the
// picture "A" and the text " or @", since a doubled @ stands for one literal sign. Units beyond
// the buffer are dropped but still consumed, so parsing stays in step.
cPictoText::eParsed cPictoText::ParseNextElem(const char16_t*& source, char16_t* buffer) {
    int used = 0;
    auto put = [&](char16_t unit) {
        if (used < kPoolUnits - 1) {
            buffer[used++] = unit;
        }
    };
    buffer[0] = 0;
    if (*source == 0) {
        return kParsedEnd;
    }
    // A picture that is never closed runs to the end of the string.
    if (source[0] == kAt && source[1] != kAt) {
        ++source;
        for (; *source != 0 && *source != kAt; ++source) {
            put(*source);
        }
        if (*source == kAt) {
            ++source;
        }
        buffer[used] = 0;
        return kParsedPicture;
    }
    while (*source != 0) {
        if (source[0] == kAt) {
            if (source[1] != kAt) {
                break;
            }
            put(kAt);
            source += 2;
            continue;
        }
        put(*source++);
    }
    buffer[used] = 0;
    return kParsedText;
}

// Returns 0 only when nothing is left; an empty field between two commas still returns 1. Overlong
// fields are cut to fit, but the source moves past them completely.
int cPictoText::ParseNextPictoField(const char*& source, char* field) {
    int used = 0;
    field[0] = 0;
    if (*source == 0) {
        return 0;
    }
    for (; *source != 0 && *source != ','; ++source) {
        if (used < kFieldBytes - 1) {
            field[used++] = *source;
        }
    }
    if (*source == ',') {
        ++source;
    }
    field[used] = 0;
    return 1;
}

void cPictoText::AddElemText(const char16_t* text) {
    // One unit is kept back for the terminator. Text that does not fit is cut short, and once the
    // pool or the element list is full it is left out.
    const int room = kPoolUnits - poolUsed - 1;
    if (numElements >= kElements || room <= 0) {
        return;
    }
    int length = 0;
    while (text[length] != 0 && length < room) {
        ++length;
    }
    char16_t* stored = textPool + poolUsed;
    std::copy(text, text + length, stored);
    stored[length] = 0;
    tElement& element = elements[numElements++];
    element = tElement{};
    element.type = kText;
    element.text = stored;
    element.width =
        font != nullptr ? font->textExtent(size.x, size.y, stored, nullptr, false) : 0.0f;
    poolUsed += length + 1;
}

void cPictoText::AddElemPicto(const char16_t* content) {
    if (numElements >= kElements) {
        return;
    }
    char narrow[kFieldBytes];
    USTR_strcpyW(narrow, sizeof narrow, content);
    const char* at = narrow;
    char field[kFieldBytes];
    // The first comma-separated field is the picture's name, and the fields after it are options.
    ParseNextPictoField(at, field);
    tElement& element = elements[numElements++];
    element = tElement{};
    element.type = kPicture;
    // An unregistered name leaves an element of no width that draws nothing.
    element.picto = manager != nullptr ? manager->LockPicto(field) : nullptr;
    element.width = element.picto != nullptr ? static_cast<float>(element.picto->width) : 0.0f;
    while (ParseNextPictoField(at, field) != 0) {
        if (field[0] == 'y' || field[0] == 'Y') {
            // Skips the letter and one separator of any kind, so "y=4" reads 4; a bare "y" reads
            // 0. The sign is flipped because drawing subtracts `centre`, which makes a positive
            // value move the picture down.
            const char* number = field[1] != 0 ? field + 2 : field + 1;
            element.centre = -static_cast<float>(LeadingInteger(number));
        }
    }
}

// Must run once per object, since it adds to each element's `centre`. Height is taken in the first
// loop, while `centre` still holds just the picture's offset.
void cPictoText::CalculatePictoTextDimensions() {
    if (numElements == 0) {
        return;
    }
    width = 0.0f;
    height = 0.0f;
    bool anyText = false;
    for (int i = 0; i < numElements; ++i) {
        const tElement& element = elements[i];
        width += element.width;
        if (element.type == kPicture && element.picto != nullptr) {
            height = std::max(height, element.centre + static_cast<float>(element.picto->height));
        }
        anyText = anyText || element.type == kText;
    }
    float line = 0.0f;
    if (anyText && font != nullptr) {
        line = static_cast<float>(font->m_LineHeight) * size.y;
        height = std::max(height, line);
    }
    // Adding half the element's own height turns `centre` into the distance from the middle line
    // up to its top. A picture 32 high with y=4 gets -4 + 16 = 12.
    for (int i = 0; i < numElements; ++i) {
        tElement& element = elements[i];
        if (element.type == kText) {
            element.centre += 0.5f * line;
        } else if (element.picto != nullptr) {
            element.centre += 0.5f * static_cast<float>(element.picto->height);
        }
    }
}

void cPictoText::DrawText(const t2Vector& position, const tARGB& colour, float angle,
                          eAlignHorz horz, eAlignVert vert) {
    DoDrawText(position, colour, t2Vector(1.0f, 1.0f), horz, vert, angle);
}

void cPictoText::DoDrawText(t2Vector pos, const tARGB& colour, const t2Vector& scale,
                            eAlignHorz horz, eAlignVert vert, float angle) {
    if (numElements == 0 || TheGraphicsMan == nullptr) {
        return;
    }
    // `pos` is a copy and becomes the left end of the line's middle. With height 32, scale 1 and y
    // 100, kVertTop gives 116, kVertBottom gives 84 and other values leave 100.
    if (horz == kHorzCentre) {
        pos.x -= 0.5f * width * scale.x;
    } else if (horz == kHorzRight) {
        pos.x -= width * scale.x;
    }
    if (vert == kVertBottom) {
        pos.y -= 0.5f * height * scale.y;
    } else if (vert == kVertTop) {
        pos.y += 0.5f * height * scale.y;
    }
    t2Vector savedBase(1.0f, 1.0f);
    // The base scale leaves out the draw scale and is put back at the end. Scale, colour and angle
    // stay on the font as set here.
    if (font != nullptr) {
        savedBase = font->m_BaseScale;
        font->m_BaseScale = size;
        font->m_Scale = t2Vector(size.x * scale.x, size.y * scale.y);
        font->m_Colour = colour;
        font->m_Angle = angle;
    }
    // The pivot is fixed before pos.x starts to advance, so the elements turn together as one
    // line.
    const Turn turn(pos.x, pos.y, angle);
    cNGCGraphicsMan& man = *TheGraphicsMan;
    // Pictures keep neutral colour channels and take only the alpha from `colour`: 1.0 gives 128,
    // and anything near 2.0 or above stops at 255.
    const float alpha = std::clamp(128.0f * colour.a, 0.0f, 255.0f);
    const uint32_t rgba[4] = {128, 128, 128, static_cast<uint32_t>(alpha)};
    for (int i = 0; i < numElements; ++i) {
        const tElement& element = elements[i];
        const float top = pos.y - element.centre * scale.y;
        if (element.type == kPicture && element.picto != nullptr) {
            const float right = pos.x + element.width * scale.x;
            const float bottom = top + static_cast<float>(element.picto->height) * scale.y;
            const float xs[4] = {pos.x, right, pos.x, right};
            const float ys[4] = {top, top, bottom, bottom};
            // Corners run top left, top right, bottom left, bottom right, the order a strip needs.
            // Bit 0 of `k` picks u and bit 1 picks v, so corner 2 has uv (0, 1).
            tVkVertex v[4];
            for (int k = 0; k < 4; ++k) {
                float x = xs[k];
                float y = ys[k];
                turn.Apply(x, y);
                v[k].pos = t4Vector(x, y, 0.0f, 1.0f);
                v[k].uv[0] = static_cast<float>(k & 1);
                v[k].uv[1] = static_cast<float>(k >> 1);
                v[k].uv[2] = 0.0f;
                v[k].uv[3] = 0.0f;
                for (int c = 0; c < 4; ++c) {
                    v[k].colour[c] = rgba[c];
                }
            }
            man.SetTexture(element.picto->textureId, 0);
            man.RenderTriStrip(4, v, false, false);
        } else if (element.type == kText && font != nullptr) {
            // Only the starting point is turned here; the glyphs themselves follow the angle
            // already stored in the font.
            float x = pos.x;
            float y = top;
            turn.Apply(x, y);
            t4Vector at(x, y, 0.0f, 1.0f);
            font->text(at, element.text);
        }
        // Advances even when nothing was drawn, so the spacing matches the width used for
        // alignment.
        pos.x += element.width * scale.x;
    }
    if (font != nullptr) {
        font->m_BaseScale = savedBase;
    }
}
