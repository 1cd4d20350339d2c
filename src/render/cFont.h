#pragma once

// A bitmap font: a sorted table of glyph records and a 4-bit coverage
// sheet registered as a texture. Draws and measures 8-bit and UTF-16
// strings with an optional drop shadow, a scale and a rotation.

#include <cstdint>
#include <string>

#include "core/math/ARGBColour.h"
#include "core/math/Vector2.h"
#include "core/math/Vector4.h"

namespace KilnShape {
class Shape;
}

struct tFontGlyph {
    uint16_t code;
    uint8_t width;
    uint8_t height;
    uint16_t u;
    uint16_t v;
    int8_t advance;
    int8_t xOffset;
    int8_t yOffset;
};

class cFont {
public:
    static constexpr int kHeaderBytes = 52;
    static constexpr int kRecordBytes = 12;

    cFont(const char* name, int flags);
    // Links the font image of `size` bytes at `data`; the caller keeps the
    // buffer and may free it afterwards.
    cFont(const char* name, const char* data, int size, int flags);
    ~cFont();
    cFont(const cFont&) = delete;
    cFont& operator=(const cFont&) = delete;

    bool loadFont(const char* name, int flags);
    // Builds the glyph table and registers the sheet. A malformed image
    // (counts, offsets or sheet outside its size) is refused: false, no
    // glyphs, no texture.
    bool linkFont(const char* data, int size, int flags);
    void purge();
    void downloadTexture(const KilnShape::Shape& shape);

    void text(t4Vector& pos, const char* s);
    void text(t4Vector& pos, const char16_t* s);
    void righttext(float x, float y, const char16_t* s);
    float textExtent(float sx, float sy, const char* s, struct tRect* rect, bool byAdvance) const;
    float textExtent(float sx, float sy, const char16_t* s, struct tRect* rect,
                     bool byAdvance) const;
    float charAdvance(uint16_t code, bool scaled) const;

    // The glyph drawn for a code; null when the code has none.
    const tFontGlyph* FindGlyph(uint32_t code) const;

    int32_t m_NumGlyphs = 0;
    tFontGlyph* m_Glyphs = nullptr;
    const tFontGlyph* m_DefaultGlyph = nullptr;
    int32_t m_FirstCode = 0;
    int32_t m_LastDirectCode = -1;
    int32_t m_LineHeight = 0;
    t2Vector m_Origin{0.0f, 0.0f};
    t2Vector m_TexelSize{0.0f, 0.0f};
    t2Vector m_ShadowOffset{0.0f, 0.0f};
    t2Vector m_BaseScale{1.0f, 1.0f};
    t2Vector m_Scale{1.0f, 1.0f};
    tARGB m_Colour{1.0f, 1.0f, 1.0f, 1.0f};
    tARGB m_ShadowColour{1.0f, 0.0f, 0.0f, 0.0f};
    float m_Angle = 0.0f;
    int32_t m_TextureId = -1;
    std::string m_Name;

private:
    template <class Char>
    void DrawText(t4Vector& pos, const Char* s, int width);
    template <class Char>
    float Measure(float sx, float sy, const Char* s, struct tRect* rect, bool byAdvance) const;
};
