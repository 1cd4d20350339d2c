// Two spheres in perspective, lit per vertex by a warm key light and a cool
// rim light over an ambient colour. The large one takes its material from a
// register, the small one (in front, overlapping it) from its vertex colours;
// each has its own position matrix slot, and the depth buffer sorts them.

#include <numbers>

#include "rvl/gx.h"
#include "rvl/mtx.h"
#include "scene_canvas.h"
#include "scene_list.h"

namespace gxscene {

namespace {

constexpr int kStacks = 16;
constexpr int kSlices = 32;

// Latitude colour of the vertex-coloured sphere: yellow at the top, green at
// the bottom.
uint32_t LatitudeColour(float y) {
    const float t = (1.0f - y) * 0.5f;
    const auto r = static_cast<uint32_t>(250.0f - 170.0f * t);
    const auto g = static_cast<uint32_t>(220.0f - 20.0f * t);
    const auto b = static_cast<uint32_t>(40.0f + 60.0f * t);
    return r << 24 | g << 16 | b << 8 | 0xFFu;
}

// One triangle strip per stack, positions and normals as f32, the colour
// from the latitude when `coloured`.
void DrawSphere(float radius, bool coloured) {
    const float pi = std::numbers::pi_v<float>;
    for (int stack = 0; stack < kStacks; ++stack) {
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, static_cast<uint16_t>(2 * (kSlices + 1)));
        for (int slice = 0; slice <= kSlices; ++slice) {
            const float phi = 2.0f * pi * static_cast<float>(slice) / kSlices;
            for (int edge = 0; edge < 2; ++edge) {
                const float theta = pi * static_cast<float>(stack + edge) / kStacks;
                const float nx = Sine(theta) * Cosine(phi);
                const float ny = Cosine(theta);
                const float nz = Sine(theta) * Sine(phi);
                GXPosition3f32(nx * radius, ny * radius, nz * radius);
                GXNormal3f32(nx, ny, nz);
                if (coloured) {
                    GXColor1u32(LatitudeColour(ny));
                }
            }
        }
        GXEnd();
    }
}

}  // namespace

void DrawLitSphere(SceneCanvas& canvas) {
    canvas.Clear(GXColor{18, 22, 34, 255});
    canvas.UsePerspective(40.0f, 0.5f, 50.0f);
    GXSetZMode(TRUE, GX_LEQUAL, TRUE);

    // Lights in view space: the key above left and in front, the rim below
    // right and behind.
    GXLightObj key;
    GXInitLightPos(&key, -6.0f, 6.0f, 3.0f);
    GXInitLightColor(&key, GXColor{255, 240, 215, 255});
    GXLoadLightObjImm(&key, GX_LIGHT0);
    GXLightObj rim;
    GXInitLightPos(&rim, 6.0f, -2.0f, -6.0f);
    GXInitLightColor(&rim, GXColor{70, 110, 190, 255});
    GXLoadLightObjImm(&rim, GX_LIGHT1);
    GXSetNumChans(1);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{36, 36, 48, 255});
    GXSetNumTexGens(0);
    UseColourStage();

    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);

    // The large sphere: material from the register.
    LoadTranslation(0.35f, -0.1f, -5.0f, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetChanMatColor(GX_COLOR0A0, GXColor{225, 80, 60, 255});
    GXSetChanCtrl(GX_COLOR0A0, TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0 | GX_LIGHT1, GX_DF_CLAMP,
                  GX_AF_NONE);
    DrawSphere(1.3f, false);

    // The small sphere: material from the vertex colours.
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    LoadTranslation(-0.95f, 0.5f, -3.6f, GX_PNMTX1);
    GXSetCurrentMtx(GX_PNMTX1);
    GXSetChanCtrl(GX_COLOR0A0, TRUE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT0 | GX_LIGHT1, GX_DF_CLAMP,
                  GX_AF_NONE);
    DrawSphere(0.6f, true);
}

}  // namespace gxscene
