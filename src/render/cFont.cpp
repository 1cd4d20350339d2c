/*
 * Turns a big-endian font image into a glyph table and a registered 4-bit texture, then measures
 * and draws strings with them. linkFont drops the previous font, checks the new image, copies its
 * records and passes the sheet to downloadTexture while the image is still in memory. Measuring
 * looks up each character with FindGlyph, while drawing hands the font, its scale, colours and
 * texel size to the graphics manager. Scale, colours, angle and shadow offset are plain members,
 * so a caller sets them before drawing.
 */
#include "render/cFont.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/files/ByteOrder.h"
#include "core/files/VKFileSystem.h"
#include "render/DeferMan.h"
#include "render/ngc_graphics_man.h"
#include "render/shape/Shape.h"

namespace {

int32_t Signed8(const uint8_t* p) {
    return static_cast<int8_t>(p[0]);
}

// One 12-byte glyph record, field by field.
void ReadRecord(const uint8_t* r, tFontGlyph& g) {
    // Codes and sheet positions are big-endian pairs, so bytes 00 41 give code 65. Advance and
    // offsets are signed because they may be negative; width and height run from 0 to 255. The
    // record's last byte is not read.
    g.code = static_cast<uint16_t>(JX::Endian::big_get(r, 2));
    g.width = r[2];
    g.height = r[3];
    g.u = static_cast<uint16_t>(JX::Endian::big_get(r + 4, 2));
    g.v = static_cast<uint16_t>(JX::Endian::big_get(r + 6, 2));
    g.advance = static_cast<int8_t>(r[8]);
    g.xOffset = static_cast<int8_t>(r[9]);
    g.yOffset = static_cast<int8_t>(r[10]);
}

// The sheet's texels in the registry's tiled order: a sheet stored linear
// is tiled into `out` first.
const char* TiledTexels(const KilnShape::TextureElement& texture, std::vector<uint8_t>& out) {
    // The result points either into the texture's own data or into `out`, so both must outlive its
    // use. Null means the texture has no texels.
    unsigned char* data = texture.GetData();
    if (data == nullptr) {
        return nullptr;
    }
    if (texture.IsSwizzled()) {
        return reinterpret_cast<const char*>(data);
    }
    const int w = texture.GetWidth();
    const int h = texture.GetHeight();
    // Whole 8 × 8 tiles of 4-bit texels.
    const int tw = (w + 7) / 8 * 8;
    const int th = (h + 7) / 8 * 8;
    // A 20 × 10 sheet becomes 24 × 16: each 10-byte source row is copied to the start of a 12-byte
    // row, and the zero fill supplies the added texels. An odd width still takes whole bytes, so
    // 21 texels occupy 11.
    std::vector<uint8_t> padded(static_cast<size_t>(tw) * static_cast<size_t>(th) / 2, 0);
    const int rowBytes = (w + 1) / 2;
    for (int y = 0; y < h; ++y) {
        std::memcpy(&padded[static_cast<size_t>(y) * static_cast<size_t>(tw / 2)],
                    data + static_cast<ptrdiff_t>(y) * rowBytes, static_cast<size_t>(rowBytes));
    }
    out.assign(padded.size(), 0);
    KilnShape::TextureElement::Swizzle4(out.data(), padded.data(), tw, th);
    return reinterpret_cast<const char*>(out.data());
}

}  // namespace

cFont::cFont(const char* name, int flags) {
    loadFont(name, flags);
}

cFont::cFont(const char* name, const char* data, int size, int flags) {
    m_Name = std::string("font:") + (name != nullptr ? name : "");
    linkFont(data, size, flags);
}

cFont::~cFont() {
    purge();
}

// The file buffer is needed only during linkFont, which copies the glyph records, so it is freed
// whether or not linking succeeds. When the load itself fails, linkFont is not reached and any
// font linked earlier stays in place.
bool cFont::loadFont(const char* name, int flags) {
    m_Name = std::string("font:") + (name != nullptr ? name : "");
    uint32_t size = 0;
    void* data = cVKFileSystem::Load(name, &size, flags, false);
    if (data == nullptr) {
        std::fprintf(stderr, "font %s: cannot load the file; its text is not drawn\n",
                     name != nullptr ? name : "(null)");
        return false;
    }
    const bool linked = linkFont(static_cast<const char*>(data),
                                 static_cast<int>(std::min<uint32_t>(size, 0x7FFFFFFF)), flags);
    delete[] static_cast<uint8_t*>(data);
    return linked;
}

bool cFont::linkFont(const char* data, int size, int) {
    // The old glyphs and texture go before any check, so a refused image leaves an empty font
    // rather than the previous one.
    purge();
    m_DefaultGlyph = nullptr;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    const auto total = static_cast<uint32_t>(std::max(size, 0));
    // Resets the code range and line height that purge leaves alone, so a refused font also
    // measures as having no lines.
    const auto refuse = [this](const char* why) {
        std::fprintf(stderr, "%s: %s; the font draws nothing\n", m_Name.c_str(), why);
        m_FirstCode = 0;
        m_LastDirectCode = -1;
        m_LineHeight = 0;
        return false;
    };
    if (bytes == nullptr || total < static_cast<uint32_t>(kHeaderBytes)) {
        return refuse("font image shorter than its header");
    }
    const auto count = static_cast<int16_t>(JX::Endian::big_get(bytes + 10, 2));
    const uint32_t table = JX::Endian::big_get(bytes + 20, 4);
    const uint32_t sheet = JX::Endian::big_get(bytes + 48, 4);
    if (count <= 0) {
        return refuse("font has no glyph records");
    }
    const uint32_t tableBytes = static_cast<uint32_t>(count) * kRecordBytes;
    // The offset is tested first so that total - table cannot wrap below zero. With total 1000 and
    // table 900, eight records (96 bytes) fit and nine (108) do not.
    if (table > total || tableBytes > total - table) {
        return refuse("glyph table outside the font image");
    }
    if (sheet >= total) {
        return refuse("glyph sheet outside the font image");
    }
    const KilnShape::Shape shape =
        KilnShape::Shape::InImage(bytes + sheet, static_cast<int>(total - sheet));
    const KilnShape::TextureElement texture =
        shape ? shape.GetTexture() : KilnShape::TextureElement();
    if (!texture || texture.GetDepth() != 4 || texture.GetWidth() <= 0 ||
        texture.GetHeight() <= 0) {
        return refuse("glyph sheet is not a 4-bit texture");
    }
    // Tiling reads as many texels as the width and height imply, so the stored data must be at
    // least that long. A sheet without data skips this test.
    if (texture.GetData() != nullptr &&
        static_cast<int64_t>(texture.GetDataSize()) <
            KilnShape::TextureElement::LevelBytes(texture.GetType(), texture.GetWidth(),
                                                  texture.GetHeight())) {
        return refuse("glyph sheet smaller than its size says");
    }

    m_Origin =
        t2Vector(static_cast<float>(Signed8(bytes + 16)), static_cast<float>(Signed8(bytes + 17)));
    m_NumGlyphs = count;
    m_Glyphs = new tFontGlyph[static_cast<size_t>(count)];
    const uint8_t* records = bytes + table;
    // Records must be in ascending code order. The direct range covers the unbroken run from the
    // first record: codes 32, 33, 34, 40 give a first code of 32 and a last direct code of 34, and
    // FindGlyph searches for 40.
    m_FirstCode = static_cast<int32_t>(JX::Endian::big_get(records, 2));
    m_LastDirectCode = m_FirstCode;
    m_LineHeight = 0;
    int space = 0;
    for (int i = 0; i < count; ++i) {
        tFontGlyph& g = m_Glyphs[i];
        ReadRecord(records + static_cast<ptrdiff_t>(i) * kRecordBytes, g);
        if (i > 0 && g.code == m_LastDirectCode + 1) {
            m_LastDirectCode = g.code;
        }
        if (g.code == 32) {
            space = i;
        }
        // Code 172 supplies the glyph that FindGlyph falls back on. Without such a record the
        // default stays null and unknown codes have no glyph.
        if (g.code == 172) {
            m_DefaultGlyph = &g;
        }
        // If no record with code 32 has come earlier, `space` is still 0 and the first record is
        // copied instead.
        if (g.code == 160) {
            // Everything but the code comes from the most recent space.
            ReadRecord(records + static_cast<ptrdiff_t>(space) * kRecordBytes, g);
            g.code = 160;
        }
        m_LineHeight = std::max(m_LineHeight, g.height + g.yOffset);
    }
    downloadTexture(shape);
    return true;
}

// The shape must still point into a live font image. Texel size is set before the graphics manager
// is looked for, so it is valid even when no texture gets registered.
void cFont::downloadTexture(const KilnShape::Shape& shape) {
    const KilnShape::TextureElement texture = shape.GetTexture();
    if (!texture || texture.GetWidth() <= 0 || texture.GetHeight() <= 0) {
        return;
    }
    m_TexelSize = t2Vector(1.0f / static_cast<float>(texture.GetWidth()),
                           1.0f / static_cast<float>(texture.GetHeight()));
    uint16_t palette[16];
    // Each entry is white with alpha rising by index. In RGB5A3 a clear top bit leaves three bits
    // of alpha: index 8 has level 136 and gives 0x4FFF, alpha 4 of 7. Levels from 224 up, indices
    // 14 and 15, use the opaque form 0xFFFF.
    for (int i = 0; i < 16; ++i) {
        const int level = (255 * i) / 15;
        palette[i] = level < 224 ? static_cast<uint16_t>(0x0FFF | ((level * 128) & 0x7000))
                                 : uint16_t{0xFFFF};
    }
    // The registry reads palettes in the pipe's byte order.
    uint8_t paletteBytes[32];
    for (int i = 0; i < 16; ++i) {
        JX::Endian::big_put(paletteBytes + 2 * i, palette[i], 2);
    }
    std::vector<uint8_t> tiled;
    const char* texels = TiledTexels(texture, tiled);
    // Tools read fonts without a graphics manager: glyphs but no texture.
    if (TheGraphicsMan == nullptr) {
        return;
    }
    m_TextureId = TheGraphicsMan->AddTexture(
        texels, m_Name.c_str(), static_cast<unsigned>(texture.GetWidth()),
        static_cast<unsigned>(texture.GetHeight()), 0, GM_TEXFMT_C4, GM_CLUT_RGB5A3,
        reinterpret_cast<const char*>(paletteBytes), GM_TEXLOCK_NONE, true, true, -1);
}

// Can be called repeatedly: a removed texture's id becomes -1 and the glyph pointer null, so a
// second call finds nothing to release. The default glyph points into the table and has to be
// cleared along with it.
void cFont::purge() {
    if (m_TextureId >= 0 && TheGraphicsMan != nullptr) {
        TheGraphicsMan->FlushRenderer();
        TheGraphicsMan->RemoveTexture(m_TextureId);
        m_TextureId = -1;
    }
    delete[] m_Glyphs;
    m_Glyphs = nullptr;
    m_NumGlyphs = 0;
    m_DefaultGlyph = nullptr;
}

// Codes below the first yield null, not the default glyph. Codes in the direct run are indexed by
// subtraction, and later ones are found by binary search.
const tFontGlyph* cFont::FindGlyph(uint32_t code) const {
    if (m_Glyphs == nullptr || m_NumGlyphs == 0 || code < static_cast<uint32_t>(m_FirstCode)) {
        return nullptr;
    }
    if (static_cast<int64_t>(code) <= m_LastDirectCode) {
        return &m_Glyphs[code - static_cast<uint32_t>(m_FirstCode)];
    }
    // `high` is exclusive. With codes 32, 33, 34, 40, 50 the search for 40 starts at low 2, high 5
    // and hits index 3 at once; 45 narrows to low 4, high 4 and falls through to the default
    // glyph.
    int low = m_LastDirectCode - m_FirstCode;
    int high = m_NumGlyphs;
    do {
        const int mid = (low + high) / 2;
        if (mid < 0 || mid >= m_NumGlyphs) {
            break;
        }
        const uint32_t probe = m_Glyphs[mid].code;
        if (probe == code) {
            return &m_Glyphs[mid];
        }
        if (code < probe) {
            high = mid;
        } else {
            low = mid + 1;
        }
    } while (low < high);
    return m_DefaultGlyph;
}

template <class Char>
void cFont::DrawText(t4Vector& pos, const Char* s, int width) {
    if (s == nullptr) {
        return;
    }
    // The graphics manager must exist by this point. CLAMP is 3 while the text is drawn and is
    // left at 0 afterwards, whatever it was before.
    cNGCGraphicsMan& man = *TheGraphicsMan;
    sDrawState& state = *man.CurrentDrawState();
    DS_SET(state, 0, CLAMP, 3u);
    man.SetTexture(m_TextureId, 0);
    const float x = pos.x + m_Origin.x * m_Scale.x;
    const float y = pos.y + m_Origin.y * m_Scale.y;
    // The shadow goes first so the text lands on top of it. ASORT is forced to 0 for the shadow
    // alone and then restored for the main pass. The shadow offset is not multiplied by the scale.
    if (m_ShadowOffset.x != 0.0f || m_ShadowOffset.y != 0.0f) {
        const uint32_t asort = DS_GET(state, 1, ASORT);
        DS_SET(state, 1, ASORT, 0u);
        DS_SET(state, 2, ALPHASORTKEY, 0u);
        man.DrawString3D(*this, x + m_ShadowOffset.x, y + m_ShadowOffset.y, s, m_Scale.x, m_Scale.y,
                         m_TexelSize.x, m_TexelSize.y, m_ShadowColour, pos.z, m_Angle, width);
        DS_SET(state, 1, ASORT, asort);
        DS_SET(state, 2, ALPHASORTKEY, 0u);
    }
    man.DrawString3D(*this, x, y, s, m_Scale.x, m_Scale.y, m_TexelSize.x, m_TexelSize.y, m_Colour,
                     pos.z, m_Angle, width);
    DS_SET(state, 0, CLAMP, 0u);
}

void cFont::text(t4Vector& pos, const char* s) {
    DrawText(pos, s, 1);
}

void cFont::text(t4Vector& pos, const char16_t* s) {
    DrawText(pos, s, 2);
}

void cFont::righttext(float x, float y, const char16_t* s) {
    // `x` is the right edge, so the text starts one measured extent to its left.
    const float w = textExtent(m_Scale.x, m_Scale.y, s, nullptr, false);
    t4Vector pos(x - w, y, 0.0f, 1.0f);
    text(pos, s);
}

template <class Char>
float cFont::Measure(float sx, float sy, const Char* s, tRect* rect, bool byAdvance) const {
    tRect local{};
    tRect& r = rect != nullptr ? *rect : local;
    r = tRect{0.0f, 0.0f, 0.0f, 0.0f};
    float pen = 0.0f;
    for (size_t i = 0; s != nullptr && s[i] != 0; ++i) {
        // The unsigned conversion keeps 8-bit codes above 127 in range: byte 0xE9 is looked up as
        // 233 instead of a huge sign-extended value. Characters without a glyph neither widen the
        // box nor move the pen.
        const tFontGlyph* g = FindGlyph(static_cast<std::make_unsigned_t<Char>>(s[i]));
        if (g == nullptr) {
            continue;
        }
        const float left = pen + g->xOffset * sx;
        const float top = g->yOffset * sy;
        const float bottom = (g->yOffset + g->height) * sy;
        // The right edge is either the next pen position or the edge of the glyph's ink. With
        // advance 8, xOffset 1, width 5 and sx 2, that is pen + 16 or pen + 12.
        const float right = byAdvance ? pen + g->advance * sx : pen + (g->xOffset + g->width) * sx;
        r.x = std::min(r.x, left);
        r.y = std::min(r.y, top);
        r.w = std::max(r.w, right);
        r.h = std::max(r.h, bottom);
        pen += g->advance * sx;
    }
    r.w += r.x;
    r.h += r.y;
    if (m_ShadowOffset.x < 0.0f) {
        r.x -= m_ShadowOffset.x;
        r.w -= m_ShadowOffset.x;
    } else {
        r.w += m_ShadowOffset.x;
    }
    if (m_ShadowOffset.y < 0.0f) {
        r.y -= m_ShadowOffset.y;
        r.h -= m_ShadowOffset.y;
    } else {
        r.h += m_ShadowOffset.y;
    }
    return r.w;
}

float cFont::textExtent(float sx, float sy, const char* s, tRect* rect, bool byAdvance) const {
    return Measure(sx, sy, s, rect, byAdvance);
}

float cFont::textExtent(float sx, float sy, const char16_t* s, tRect* rect, bool byAdvance) const {
    return Measure(sx, sy, s, rect, byAdvance);
}

// Scaling uses m_BaseScale, not the m_Scale used for drawing, so a caller that wants scaled
// advances must set the base scale. A code without a glyph advances by 0.
float cFont::charAdvance(uint16_t code, bool scaled) const {
    const tFontGlyph* g = FindGlyph(code);
    if (g == nullptr) {
        return 0.0f;
    }
    const auto advance = static_cast<float>(g->advance);
    return scaled ? advance * m_BaseScale.x : advance;
}
