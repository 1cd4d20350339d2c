#pragma once

// The error screens' own bitmap font: the glyph table and texture come from
// the image compiled into the program (kExceptionFontData), the font builds
// its own graphics texture and palette, and it draws UTF-16 text with
// immediate graphics calls, so that it works before the game's fonts,
// texture manager and file system and while the disc cannot be read.

#include <cstdint>

#include "core/math/ARGBColour.h"
#include "core/shell/rect.h"
#include "rvl/gx_types.h"

// One glyph record of the font image.
struct tExceptionGlyph {
    uint16_t code;   // UTF-16 code unit
    uint8_t width;   // texels
    uint8_t height;  // texels
    uint16_t x;      // box in the texture
    uint16_t y;
    int8_t advance;  // pen movement
    int8_t xOffset;  // box from the pen
    int8_t yOffset;  // box below the pen
    uint8_t reserved;
};

class cExceptionFont {
public:
    // The renderer's names of the texture's texel and palette formats.
    static constexpr int32_t kTexelFormatCI4 = 11;
    static constexpr int32_t kClutFormatRGB5A3 = 4;
    static constexpr uint32_t kPaletteEntries = 16;
    static constexpr uint32_t kPaletteBytes = kPaletteEntries * 2;
    // Each line handed to the centring is copied into a buffer of this many
    // code units (the terminator included).
    static constexpr int kLineBufferSize = 256;

    cExceptionFont();
    ~cExceptionFont();
    cExceptionFont(const cExceptionFont&) = delete;
    cExceptionFont& operator=(const cExceptionFont&) = delete;

    void LoadFont();
    void PurgeFont();
    // Reads a font image: the glyph table (advances adjusted by
    // `advanceAdjust`), the pen start (y adjusted by `penYAdjust`) and the
    // texture.
    void linkFont(const char* image, int advanceAdjust, int penYAdjust);
    const tExceptionGlyph* FindChar(int code) const;

    // Builds the texture from the texture element of a shape.
    void downloadTexture(const unsigned char* shape);
    void AddTexture(const unsigned char* texels, const char* name, uint32_t width, uint32_t height,
                    int32_t texelFormat, int32_t clutFormat, const uint16_t* palette);

    // Draws one line at the pen and advances the pen.
    void DrawText(float& x, float y, const char16_t* text, const tARGB& colour, float scale);
    // Draws lines separated by line feeds, centred on (cx, cy).
    void DrawTextCenter(float cx, float cy, const char16_t* text, const tARGB& colour, float scale);
    // Measures one line; returns its width truncated. `rect` may be null.
    int TextExtent(const char16_t* text, tRect* rect, float scale) const;

    int32_t GetGlyphCount() const { return mGlyphCount; }
    int32_t GetLineHeight() const { return mLineHeight; }
    uint32_t GetTextureWidth() const { return mTextureWidth; }
    uint32_t GetTextureHeight() const { return mTextureHeight; }
    // The palette, as the graphics processor reads it (big-endian RGB5A3).
    const unsigned char* GetTextureMemory() const { return mTextureMemory; }

    // The palette entry for index k: white, with the alpha of k / 15 reduced
    // to the three bits of RGB5A3, or opaque white from 224 up.
    static uint16_t PaletteEntry(uint32_t index);

private:
    void LoadDrawState(const tARGB& colour);
    void FreeTexture();

    int32_t mGlyphCount = 0;
    tExceptionGlyph* mGlyphs = nullptr;
    int32_t mLineHeight = 0;
    int32_t mPenStartX = 0;
    int32_t mPenStartY = 0;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mOffsetX = 0.0f;
    float mOffsetY = 0.0f;
    int32_t mFirstCode = 0;
    int32_t mLastCode = -1;
    uint32_t mTextureWidth = 0;
    uint32_t mTextureHeight = 0;
    unsigned char* mTextureMemory = nullptr;
    GXTexObj mTexture{};
    GXTlutObj mPalette{};
    const void* mPaletteAddress = nullptr;
    uint32_t mPaletteSize = 0;
    uint32_t mPaletteFormat = 0;
    uint32_t mPaletteCount = 0;
    uint8_t mColour[4] = {255, 255, 255, 255};
};
