// Blending and alpha compare over a two-tone checkerboard: each row is one
// quad whose alpha (or colour) ramps from left to right, drawn in one of the
// blend modes the game uses; the last row is three translucent quads that
// overlap, so the drawing order shows.

#include <cstdint>

#include "rvl/gx.h"
#include "scene_canvas.h"
#include "scene_list.h"

namespace gxscene {

namespace {

constexpr float kLeft = 10.0f;
constexpr float kRight = 310.0f;
constexpr float kRowHeight = 30.0f;

void Quad(float x0, float y0, float x1, float y1, uint32_t left, uint32_t right) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(x0, y0, -0.5f);
    GXColor1u32(left);
    GXPosition3f32(x1, y0, -0.5f);
    GXColor1u32(right);
    GXPosition3f32(x1, y1, -0.5f);
    GXColor1u32(right);
    GXPosition3f32(x0, y1, -0.5f);
    GXColor1u32(left);
    GXEnd();
}

struct Row {
    GXBlendMode mode;
    GXBlendFactor source;
    GXBlendFactor destination;
    uint32_t left;     // RGBA8 at the left end
    uint32_t right;    // and at the right end
    bool alphaWindow;  // pass only alpha in (64, 192)
};

}  // namespace

void DrawBlendedQuads(SceneCanvas& canvas) {
    canvas.Clear(GXColor{0, 0, 0, 255});
    GXSetNumChans(1);
    GXSetNumTexGens(0);
    GXSetChanCtrl(GX_COLOR0A0, FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE,
                  GX_AF_NONE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    UseColourStage();

    // The checkerboard: 20-pixel cells, written without blending.
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    for (int y = 0; y < kSceneHeight / 20; ++y) {
        for (int x = 0; x < kSceneWidth / 20; ++x) {
            const uint32_t colour = (x + y) % 2 ? 0xC8C8C8FFu : 0x3C3C50FFu;
            const auto fx = static_cast<float>(x * 20), fy = static_cast<float>(y * 20);
            Quad(fx, fy, fx + 20.0f, fy + 20.0f, colour, colour);
        }
    }

    const Row rows[5] = {
        // Ordinary transparency.
        {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, 0xFF8C0000u, 0xFF8C00FFu, false},
        // Additive, weighted by alpha (saturates on the light cells).
        {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, 0x5A3CC800u, 0x5A3CC8FFu, false},
        // Multiply by a colour ramping from white.
        {GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_ZERO, 0xFFFFFFFFu, 0xFF7828FFu, false},
        // Premultiplied colour over the board.
        {GX_BM_BLEND, GX_BL_ONE, GX_BL_INVSRCALPHA, 0x00000000u, 0x28C878FFu, false},
        // Replaced where the alpha compare passes, kept elsewhere.
        {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, 0xE0E04000u, 0xE0E040FFu, true},
    };
    for (int i = 0; i < 5; ++i) {
        const Row& row = rows[i];
        GXSetBlendMode(row.mode, row.source, row.destination, GX_LO_CLEAR);
        if (row.alphaWindow) {
            GXSetAlphaCompare(GX_GREATER, 64, GX_AOP_AND, GX_LESS, 192);
        } else {
            GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
        }
        const float y = 10.0f + 38.0f * static_cast<float>(i);
        Quad(kLeft, y, kRight, y + kRowHeight, row.left, row.right);
    }

    // Red, green and blue at half alpha, each over the one before.
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    const uint32_t overlapping[3] = {0xE6282880u, 0x28E62880u, 0x2846E680u};
    for (int i = 0; i < 3; ++i) {
        const float x = kLeft + 90.0f * static_cast<float>(i);
        Quad(x, 200.0f, x + 120.0f, 200.0f + kRowHeight, overlapping[i], overlapping[i]);
    }
}

}  // namespace gxscene
