#include "core/shell/exception_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/shell/exception_font_image.h"
#include "core/shell/gx_colour.h"
#include "rvl/gx.h"
#include "rvl/os.h"

namespace {

namespace img = exception_font_image;

uint32_t Read16(const unsigned char* p) {
    return uint32_t{p[0]} << 8 | p[1];
}

uint32_t Read32(const unsigned char* p) {
    return Read16(p) << 16 | Read16(p + 2);
}

constexpr std::align_val_t kTextureAlignment{32};

}  // namespace

cExceptionFont::cExceptionFont() = default;

cExceptionFont::~cExceptionFont() {
    PurgeFont();
    FreeTexture();
}

void cExceptionFont::LoadFont() {
    linkFont(kExceptionFontData, 0, 0);
    mScaleX = 1.0f;
    mScaleY = 1.0f;
}

void cExceptionFont::PurgeFont() {
    delete[] mGlyphs;
    mGlyphs = nullptr;
    mGlyphCount = 0;
}

void cExceptionFont::FreeTexture() {
    if (mTextureMemory != nullptr)
        ::operator delete[](mTextureMemory, kTextureAlignment);
    mTextureMemory = nullptr;
}

void cExceptionFont::linkFont(const char* image, int advanceAdjust, int penYAdjust) {
    PurgeFont();
    const auto* bytes = reinterpret_cast<const unsigned char*>(image);
    mPenStartX = bytes[img::kPenStartXOffset];
    mPenStartY = bytes[img::kPenStartYOffset] + penYAdjust;
    int32_t count = static_cast<int32_t>(Read16(bytes + img::kGlyphCountOffset));
    mGlyphs = new (std::nothrow) tExceptionGlyph[static_cast<size_t>(count)];
    if (mGlyphs == nullptr || count == 0) {
        PurgeFont();
        return;
    }
    mGlyphCount = count;

    const unsigned char* record = bytes + Read32(bytes + img::kGlyphTableFieldOffset);
    for (int32_t i = 0; i < count; ++i, record += img::kGlyphRecordSize) {
        tExceptionGlyph& glyph = mGlyphs[i];
        glyph.code = static_cast<uint16_t>(Read16(record));
        glyph.width = record[2];
        glyph.height = record[3];
        glyph.x = static_cast<uint16_t>(Read16(record + 4));
        glyph.y = static_cast<uint16_t>(Read16(record + 6));
        glyph.advance = static_cast<int8_t>(static_cast<int8_t>(record[8]) + advanceAdjust);
        glyph.xOffset = static_cast<int8_t>(record[9]);
        glyph.yOffset = static_cast<int8_t>(record[10]);
        glyph.reserved = record[11];
    }

    // The run of consecutive codes from the first glyph is found by index;
    // the glyphs after its first gap by bisection.
    mFirstCode = mGlyphs[0].code;
    mLastCode = mFirstCode;
    for (int32_t i = 1; i < count && mGlyphs[i].code == mLastCode + 1; ++i)
        mLastCode = mGlyphs[i].code;

    mLineHeight = 0;
    for (int32_t i = 0; i < count; ++i)
        mLineHeight = std::max(mLineHeight, mGlyphs[i].yOffset + int32_t{mGlyphs[i].height});

    downloadTexture(bytes + Read32(bytes + img::kShapeFieldOffset));
}

const tExceptionGlyph* cExceptionFont::FindChar(int code) const {
    if (mGlyphCount == 0 || code < mFirstCode)
        return nullptr;
    if (code <= mLastCode)
        return &mGlyphs[code - mFirstCode];
    int32_t low = mLastCode - mFirstCode;
    int32_t high = mGlyphCount - 1;
    while (low <= high) {
        int32_t middle = low + (high - low) / 2;
        int32_t found = mGlyphs[middle].code;
        if (found == code)
            return &mGlyphs[middle];
        if (found < code)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return nullptr;
}

uint16_t cExceptionFont::PaletteEntry(uint32_t index) {
    uint32_t alpha = 255 * index / 15;
    if (alpha < 224)
        return static_cast<uint16_t>(((alpha << 7) & 0x7000) | 0x0FFF);
    return 0xFFFF;
}

void cExceptionFont::downloadTexture(const unsigned char* shape) {
    // The shape's first element is its texture: width and height in the
    // header, texels where its data offset points.
    uint32_t width = Read32(shape + 24);
    uint32_t height = Read32(shape + 28);
    const unsigned char* texels = shape + Read32(shape + 8);
    uint16_t palette[kPaletteEntries];
    for (uint32_t k = 0; k < kPaletteEntries; ++k)
        palette[k] = PaletteEntry(k);
    AddTexture(texels, "font", width, height, kTexelFormatCI4, kClutFormatRGB5A3, palette);
}

void cExceptionFont::AddTexture(const unsigned char* texels, const char*, uint32_t width,
                                uint32_t height, int32_t, int32_t, const uint16_t* palette) {
    FreeTexture();
    const size_t texelBytes = size_t{width} * height / 2;
    const size_t size = kPaletteBytes + texelBytes;
    mTextureMemory =
        static_cast<unsigned char*>(::operator new[](size, kTextureAlignment, std::nothrow));
    if (mTextureMemory == nullptr) {
        mTextureWidth = 0;
        mTextureHeight = 0;
        return;
    }
    mTextureWidth = width;
    mTextureHeight = height;
    // The graphics processor reads the palette big-endian.
    for (uint32_t k = 0; k < kPaletteEntries; ++k) {
        mTextureMemory[2 * k] = static_cast<unsigned char>(palette[k] >> 8);
        mTextureMemory[2 * k + 1] = static_cast<unsigned char>(palette[k]);
    }
    std::memcpy(mTextureMemory + kPaletteBytes, texels, texelBytes);
    DCFlushRange(mTextureMemory, static_cast<uint32_t>(size));

    mPaletteAddress = mTextureMemory;
    mPaletteSize = kPaletteBytes;
    mPaletteFormat = GX_TL_RGB5A3;
    mPaletteCount = kPaletteEntries;
    GXInitTlutObj(&mPalette, mPaletteAddress, GX_TL_RGB5A3, static_cast<uint16_t>(mPaletteCount));
    GXInitTexObjCI(&mTexture, mTextureMemory + kPaletteBytes, static_cast<uint16_t>(width),
                   static_cast<uint16_t>(height), GX_TF_C4, GX_CLAMP, GX_CLAMP, FALSE, GX_TLUT0);
}

void cExceptionFont::LoadDrawState(const tARGB& colour) {
    mColour[0] = shell::ColourByte(colour.r);
    mColour[1] = shell::ColourByte(colour.g);
    mColour[2] = shell::ColourByte(colour.b);
    mColour[3] = shell::ColourByte(colour.a);

    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE,
                  GX_AF_NONE);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXLoadTlut(&mPalette, GX_TLUT0);
    GXLoadTexObj(&mTexture, GX_TEXMAP0);

    // Vertex format 4: position, colour and texture coordinate, as the
    // deferred renderer defines it.
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
}

void cExceptionFont::DrawText(float& x, float y, const char16_t* text, const tARGB& colour,
                              float scale) {
    const float sx = scale * mScaleX;
    const float sy = scale * mScaleY;
    x += static_cast<float>(mPenStartX) * sx + mOffsetX;
    const float top = y + static_cast<float>(mPenStartY) * sy + mOffsetY;
    if (text == nullptr)
        return;
    LoadDrawState(colour);
    const float width = static_cast<float>(mTextureWidth);
    const float height = static_cast<float>(mTextureHeight);
    for (; *text != 0; ++text) {
        const tExceptionGlyph* glyph = FindChar(*text);
        if (glyph == nullptr || mTextureMemory == nullptr)
            continue;
        const float s0 = glyph->x / width;
        const float t0 = glyph->y / height;
        const float s1 = (glyph->x + glyph->width) / width;
        const float t1 = (glyph->y + glyph->height) / height;
        const float left = x + glyph->xOffset * sx;
        const float upper = top + glyph->yOffset * sy;
        const float right = left + glyph->width * sx;
        const float lower = upper + glyph->height * sy;
        GXBegin(GX_QUADS, GX_VTXFMT4, 4);
        GXPosition3f32(left, upper, 0.0f);
        GXColor4u8(mColour[0], mColour[1], mColour[2], mColour[3]);
        GXTexCoord2f32(s0, t0);
        GXPosition3f32(right, upper, 0.0f);
        GXColor4u8(mColour[0], mColour[1], mColour[2], mColour[3]);
        GXTexCoord2f32(s1, t0);
        GXPosition3f32(right, lower, 0.0f);
        GXColor4u8(mColour[0], mColour[1], mColour[2], mColour[3]);
        GXTexCoord2f32(s1, t1);
        GXPosition3f32(left, lower, 0.0f);
        GXColor4u8(mColour[0], mColour[1], mColour[2], mColour[3]);
        GXTexCoord2f32(s0, t1);
        GXEnd();
        x += glyph->advance * sx;
    }
}

void cExceptionFont::DrawTextCenter(float cx, float cy, const char16_t* text, const tARGB& colour,
                                    float scale) {
    if (text == nullptr)
        return;
    int lines = 1;
    for (const char16_t* unit = text; *unit != 0; ++unit) {
        if (*unit == u'\n')
            ++lines;
    }
    // Lines are laid out H + 2 apart but the block is centred as if they
    // were H apart.
    const float lineHeight = static_cast<float>(mLineHeight);
    const float halfBlock = 0.5f * scale * static_cast<float>(lines - 1) * lineHeight;
    const char16_t* start = text;
    for (int k = 0; k < lines; ++k) {
        char16_t line[kLineBufferSize];
        int length = 0;
        const char16_t* unit = start;
        for (; *unit != 0 && *unit != u'\n'; ++unit) {
            // A longer line is cut to what the buffer holds.
            if (length < kLineBufferSize - 1)
                line[length++] = *unit;
        }
        line[length] = 0;
        start = *unit == u'\n' ? unit + 1 : unit;

        tRect rect;
        TextExtent(line, &rect, scale);
        float x = cx - 0.5f * rect.w;
        const float y = cy - 0.5f * rect.h - 0.5f * lineHeight * scale - halfBlock +
                        scale * static_cast<float>(k) * (lineHeight + 2.0f);
        for (int i = 0; i < length; ++i) {
            const char16_t single[2] = {line[i], 0};
            DrawText(x, y, single, colour, scale);
        }
    }
}

int cExceptionFont::TextExtent(const char16_t* text, tRect* rect, float scale) const {
    const float sx = scale * mScaleX;
    const float sy = scale * mScaleY;
    float penX = static_cast<float>(mPenStartX) * sx;
    const float penY = static_cast<float>(mPenStartY) * sy;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    for (; text != nullptr && *text != 0; ++text) {
        const tExceptionGlyph* glyph = FindChar(*text);
        if (glyph == nullptr)
            continue;
        left = std::min(left, shell::FloorToInt(penX + glyph->xOffset * sx));
        top = std::min(top, shell::FloorToInt(penY + glyph->yOffset * sy));
        right = std::max(right, shell::CeilToInt(penX + (glyph->xOffset + glyph->width) * sx));
        bottom = std::max(bottom, shell::CeilToInt(penY + (glyph->yOffset + glyph->height) * sy));
        penX += glyph->advance * sx;
    }
    const int32_t width = right - left;
    if (rect != nullptr)
        *rect = tRect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(width),
                      static_cast<float>(bottom - top));
    return width;
}
