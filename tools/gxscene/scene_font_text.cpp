// Text from the 4-bit colour-indexed font over a gradient, in three RGB5A3
// palettes: a warm gradient (opaque 5-5-5 entries), a cool one and a
// translucent green one (3-bit alpha entries), each with a translucent drop
// shadow. The warm palette is replaced in its TLUT slot part way through, so
// the lines drawn before must keep the old colours. Glyph quads use 16-bit
// positions and 8.8 fixed-point texture coordinates, as a font renderer sends
// them.

#include <cstdint>
#include <string_view>
#include <vector>

#include "bitmap_font.h"
#include "rvl/gx.h"
#include "scene_canvas.h"
#include "scene_list.h"
#include "texture_encoder.h"

namespace gxscene {

namespace {

struct Colour {
    uint8_t r, g, b, a;
};

// Entry 0 empty, the shadow at 1, and the glyph rows (8-14) running from
// `top` to `bottom`.
std::vector<uint16_t> FontPalette(Colour top, Colour bottom) {
    std::vector<uint16_t> entries(16, 0);
    entries[kFontShadowIndex] = PackRgb5A3(0, 0, 0, 0x70);
    for (int row = 0; row < 7; ++row) {
        auto mix = [&](uint8_t a, uint8_t b) {
            return static_cast<uint8_t>((a * (6 - row) + b * row) / 6);
        };
        entries[kFontFirstRowIndex + row] = PackRgb5A3(mix(top.r, bottom.r), mix(top.g, bottom.g),
                                                       mix(top.b, bottom.b), mix(top.a, bottom.a));
    }
    return entries;
}

// One quad per character, `scale` screen pixels per texel, the vertex colour
// running from `left` to `right` across the line.
void DrawText(int x, int y, int scale, std::string_view text, uint32_t left, uint32_t right) {
    const int cell = static_cast<int>(kFontCell) * scale;
    GXBegin(GX_QUADS, GX_VTXFMT1, static_cast<uint16_t>(4 * text.size()));
    const auto count = static_cast<int>(text.size());
    for (int i = 0; i < count; ++i) {
        const uint32_t glyph = FontCell(text[i]);
        // Texture coordinates in 1/256: a cell is 1/16 of the atlas across
        // and 1/4 down.
        const auto s0 = static_cast<uint16_t>(glyph % kFontColumns * 16);
        const auto t0 = static_cast<uint16_t>(glyph / kFontColumns * 64);
        const auto s1 = static_cast<uint16_t>(s0 + 16), t1 = static_cast<uint16_t>(t0 + 64);
        const auto x0 = static_cast<int16_t>(x + i * cell), x1 = static_cast<int16_t>(x0 + cell);
        const auto y0 = static_cast<int16_t>(y), y1 = static_cast<int16_t>(y + cell);
        // The colour at each end of the glyph, interpolated along the line.
        auto along = [&](int at) {
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const uint32_t a = left >> shift & 255u, b = right >> shift & 255u;
                const uint32_t span = static_cast<uint32_t>(count);
                out |=
                    (a * (span - static_cast<uint32_t>(at)) + b * static_cast<uint32_t>(at)) / span
                    << shift;
            }
            return out;
        };
        const uint32_t c0 = along(i), c1 = along(i + 1);
        GXPosition2s16(x0, y0);
        GXColor1u32(c0);
        GXTexCoord2u16(s0, t0);
        GXPosition2s16(x1, y0);
        GXColor1u32(c1);
        GXTexCoord2u16(s1, t0);
        GXPosition2s16(x1, y1);
        GXColor1u32(c1);
        GXTexCoord2u16(s1, t1);
        GXPosition2s16(x0, y1);
        GXColor1u32(c0);
        GXTexCoord2u16(s0, t1);
    }
    GXEnd();
}

}  // namespace

void DrawFontText(SceneCanvas& canvas) {
    canvas.Clear(GXColor{0, 0, 0, 255});
    UseVertexColours(true);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XY, GX_S16, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_TEX0, GX_TEX_ST, GX_U16, 8);

    // The background: deep blue at the top to purple at the bottom.
    UseColourStage();
    const float w = kSceneWidth, h = kSceneHeight;
    const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    const uint32_t shades[4] = {0x142850FFu, 0x142850FFu, 0x502860FFu, 0x502860FFu};
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(corners[i][0], corners[i][1], 0.0f);
        GXColor1u32(shades[i]);
        GXTexCoord2f32(0.0f, 0.0f);
    }
    GXEnd();

    const uint8_t* atlas = canvas.Keep(BuildFontAtlas());
    const uint8_t* warm =
        canvas.Keep(EncodePalette(FontPalette({255, 245, 140, 255}, {240, 90, 40, 255})));
    const uint8_t* cool =
        canvas.Keep(EncodePalette(FontPalette({255, 255, 255, 255}, {100, 200, 255, 255})));
    const uint8_t* green =
        canvas.Keep(EncodePalette(FontPalette({190, 255, 170, 200}, {40, 170, 70, 200})));
    GXTlutObj warmTlut, coolTlut, greenTlut;
    GXInitTlutObj(&warmTlut, warm, GX_TL_RGB5A3, 16);
    GXInitTlutObj(&coolTlut, cool, GX_TL_RGB5A3, 16);
    GXInitTlutObj(&greenTlut, green, GX_TL_RGB5A3, 16);
    GXLoadTlut(&warmTlut, GX_TLUT0);
    GXLoadTlut(&coolTlut, GX_TLUT1);

    GXTexObj font0, font1;
    GXInitTexObjCI(&font0, atlas, kFontAtlasWidth, kFontAtlasHeight, GX_TF_C4, GX_CLAMP, GX_CLAMP,
                   FALSE, GX_TLUT0);
    GXInitTexObjLOD(&font0, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, FALSE, FALSE, GX_ANISO_1);
    GXInitTexObjCI(&font1, atlas, kFontAtlasWidth, kFontAtlasHeight, GX_TF_C4, GX_CLAMP, GX_CLAMP,
                   FALSE, GX_TLUT1);
    GXInitTexObjLOD(&font1, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, FALSE, FALSE, GX_ANISO_1);

    UseModulateStage();
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    const uint32_t white = 0xFFFFFFFFu;
    GXLoadTexObj(&font0, GX_TEXMAP0);
    DrawText(64, 12, 4, "ENCORE", white, white);
    GXLoadTexObj(&font1, GX_TEXMAP0);
    DrawText(8, 62, 2, "THE QUICK BROWN FOX", white, white);
    DrawText(16, 90, 2, "JUMPS OVER 7 DOGS!", 0xFFA0A0FFu, 0xA0A0FFFFu);
    DrawText(56, 196, 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", white, white);

    // The warm palette's slot now holds the green one.
    GXLoadTlut(&greenTlut, GX_TLUT0);
    GXLoadTexObj(&font0, GX_TEXMAP0);
    DrawText(8, 130, 2, "0123456789 .,:!?-'/", white, white);
    DrawText(48, 166, 2, "PALETTES", white, white);
    DrawText(176, 170, 1, "CI4 RGB5A3", white, white);
}

}  // namespace gxscene
