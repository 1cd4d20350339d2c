// One quad per texture format the game draws with, in a 4 × 2 grid over a
// vertical gradient: 32×32 images magnified twice with the bilinear filter
// (the C8 and RGB5A3 ones with the nearest texel), one repeated twice, one
// clamped past its edges, one tinted by its corner colours, and the formats
// with alpha blended over the background.

#include <array>

#include "rvl/gx.h"
#include "scene_canvas.h"
#include "scene_list.h"
#include "texture_encoder.h"

namespace gxscene {

namespace {

constexpr uint32_t kSize = 32;
constexpr float kQuad = 64.0f;

struct Cell {
    uint32_t format;
    const uint8_t* image;
    const uint8_t* palette;  // C8: a 256-entry RGB565 palette
    GXTexFilter filter;
    GXTexWrapMode wrap;
    float s0, t0, s1, t1;             // texture coordinates of the corners
    std::array<uint32_t, 4> colours;  // RGBA8 corner colours (modulate)
};

uint8_t Clamp8(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

int Square(int v) {
    return v * v;
}

// Distance from the image's centre, squared, in texels (centre at 15.5).
int CentreDistance2(uint32_t x, uint32_t y) {
    return Square(2 * static_cast<int>(x) - 31) / 4 + Square(2 * static_cast<int>(y) - 31) / 4;
}

void DrawQuad(float x, float y, const Cell& cell) {
    const float xs[4] = {x, x + kQuad, x + kQuad, x};
    const float ys[4] = {y, y, y + kQuad, y + kQuad};
    const float ss[4] = {cell.s0, cell.s1, cell.s1, cell.s0};
    const float ts[4] = {cell.t0, cell.t0, cell.t1, cell.t1};
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(xs[i], ys[i], -0.5f);
        GXColor1u32(cell.colours[i]);
        GXTexCoord2f32(ss[i], ts[i]);
    }
    GXEnd();
}

}  // namespace

void DrawTexturedQuads(SceneCanvas& canvas) {
    canvas.Clear(GXColor{0, 0, 0, 255});
    GXSetNumChans(1);
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, FALSE, GX_PTIDENTITY);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);

    // The background: a gradient from slate at the top to dark plum.
    UseColourStage();
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const float w = kSceneWidth, h = kSceneHeight;
    const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    const uint32_t shades[4] = {0x5A6E8CFFu, 0x5A6E8CFFu, 0x2A1830FFu, 0x2A1830FFu};
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(corners[i][0], corners[i][1], -0.9f);
        GXColor1u32(shades[i]);
        GXTexCoord2f32(0.0f, 0.0f);
    }
    GXEnd();

    // --- the images
    const uint8_t* rings =
        canvas.Keep(EncodeTexture(GX_TF_I4, kSize, kSize, [](uint32_t x, uint32_t y) {
            return static_cast<uint32_t>(CentreDistance2(x, y) / 8 % 16);
        }));
    const uint8_t* checks =
        canvas.Keep(EncodeTexture(GX_TF_I8, kSize, kSize, [](uint32_t x, uint32_t y) {
            const uint32_t base = (x / 8 + y / 8) % 2 ? 200u : 60u;
            return base + (x + y) / 2;
        }));
    const uint8_t* dot =
        canvas.Keep(EncodeTexture(GX_TF_IA8, kSize, kSize, [](uint32_t x, uint32_t y) {
            const uint32_t alpha = Clamp8(255 - CentreDistance2(x, y));
            return alpha << 8 | 0xF0u;
        }));
    const uint8_t* stripes =
        canvas.Keep(EncodeTexture(GX_TF_RGB565, kSize, kSize, [](uint32_t x, uint32_t y) {
            if ((x + y) % 16 < 3) {
                return uint32_t{PackRgb565(20, 20, 20)};
            }
            return uint32_t{(x / 4 + y / 4) % 2 ? PackRgb565(230, 40, 40)
                                                : PackRgb565(250, 250, 250)};
        }));
    // Left half opaque (a colour ramp), right half translucent blue in eight
    // bands of alpha.
    const uint8_t* bands =
        canvas.Keep(EncodeTexture(GX_TF_RGB5A3, kSize, kSize, [](uint32_t x, uint32_t y) {
            if (x < 16) {
                return uint32_t{PackRgb5A3(Clamp8(static_cast<int>(y * 8)), 200,
                                           Clamp8(static_cast<int>(x * 16)), 255)};
            }
            return uint32_t{PackRgb5A3(40, 120, 255, static_cast<uint8_t>((y / 4) * 32))};
        }));
    const uint8_t* hues =
        canvas.Keep(EncodeTexture(GX_TF_RGBA8, kSize, kSize, [](uint32_t x, uint32_t y) {
            const uint32_t r = Clamp8(static_cast<int>(255 - x * 8)),
                           g = Clamp8(static_cast<int>(x * 8));
            const uint32_t b = Clamp8(static_cast<int>(y * 8));
            return 0xFF000000u | r << 16 | g << 8 | b;
        }));
    const uint8_t* plasma =
        canvas.Keep(EncodeTexture(GX_TF_C8, kSize, kSize, [](uint32_t x, uint32_t y) {
            return (x * 8 + y * 3 + (x * y) / 4) & 255u;
        }));
    std::vector<uint16_t> wheel(256);
    for (uint32_t i = 0; i < 256; ++i) {
        // Six ramps round the colour wheel.
        const uint32_t sector = i * 6 / 256, f = (i * 6 % 256);
        const uint8_t up = static_cast<uint8_t>(f), down = static_cast<uint8_t>(255 - f);
        const Rgb colours[6] = {{255, up, 0},   {down, 255, 0}, {0, 255, up},
                                {0, down, 255}, {up, 0, 255},   {255, 0, down}};
        wheel[i] = PackRgb565(colours[sector].r, colours[sector].g, colours[sector].b);
    }
    const uint8_t* palette = canvas.Keep(EncodePalette(wheel));
    const uint8_t* sunset = canvas.Keep(EncodeCmpr(kSize, kSize, [](uint32_t x, uint32_t y) {
        const bool sun = CentreDistance2(x, y + 6) < 60;
        if (sun) {
            return Rgb{255, 230, 120};
        }
        return Rgb{Clamp8(static_cast<int>(250 - y * 4)), Clamp8(static_cast<int>(90 + y * 2)),
                   Clamp8(static_cast<int>(60 + x * 5))};
    }));

    const uint32_t white = 0xFFFFFFFFu;
    const std::array<uint32_t, 4> plain{white, white, white, white};
    const Cell cells[8] = {
        {GX_TF_I4,
         rings,
         nullptr,
         GX_LINEAR,
         GX_CLAMP,
         0,
         0,
         1,
         1,
         {0xFF4040FFu, 0x40FF40FFu, 0x4040FFFFu, 0xFFFF40FFu}},
        {GX_TF_I8, checks, nullptr, GX_LINEAR, GX_REPEAT, 0, 0, 2, 2, plain},
        {GX_TF_IA8, dot, nullptr, GX_LINEAR, GX_CLAMP, 0, 0, 1, 1, plain},
        {GX_TF_RGB565, stripes, nullptr, GX_LINEAR, GX_CLAMP, -0.25f, -0.25f, 1.25f, 1.25f, plain},
        {GX_TF_RGB5A3, bands, nullptr, GX_NEAR, GX_CLAMP, 0, 0, 1, 1, plain},
        {GX_TF_RGBA8, hues, nullptr, GX_LINEAR, GX_CLAMP, 0, 0, 1, 1, plain},
        {GX_TF_C8, plasma, palette, GX_NEAR, GX_CLAMP, 0, 0, 1, 1, plain},
        {GX_TF_CMPR, sunset, nullptr, GX_LINEAR, GX_CLAMP, 0, 0, 1, 1, plain},
    };

    UseModulateStage();
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXTlutObj tlut;
    GXInitTlutObj(&tlut, palette, GX_TL_RGB565, 256);
    GXLoadTlut(&tlut, GX_TLUT0);
    for (int i = 0; i < 8; ++i) {
        const Cell& cell = cells[i];
        GXTexObj texture;
        if (cell.palette != nullptr) {
            GXInitTexObjCI(&texture, cell.image, kSize, kSize, static_cast<GXCITexFmt>(cell.format),
                           cell.wrap, cell.wrap, FALSE, GX_TLUT0);
        } else {
            GXInitTexObj(&texture, cell.image, kSize, kSize, static_cast<GXTexFmt>(cell.format),
                         cell.wrap, cell.wrap, FALSE);
        }
        GXInitTexObjLOD(&texture, cell.filter, cell.filter, 0.0f, 0.0f, 0.0f, FALSE, FALSE,
                        GX_ANISO_1);
        GXLoadTexObj(&texture, GX_TEXMAP0);
        const float x = 12.0f + 76.0f * static_cast<float>(i % 4);
        const float y = 36.0f + 104.0f * static_cast<float>(i / 4);
        DrawQuad(x, y, cell);
    }
}

}  // namespace gxscene
