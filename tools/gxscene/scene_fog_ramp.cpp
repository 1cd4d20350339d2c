// A floor with a mipmapped checker texture running from the camera to the
// far distance, and two rows of coloured pillars receding along it, all in
// exponential-squared perspective fog whose colour is also the sky's: the
// nearest pillars are clear, the farthest vanish into the fog.

#include <cstdint>

#include "rvl/gx.h"
#include "scene_canvas.h"
#include "scene_list.h"
#include "texture_encoder.h"

namespace gxscene {

namespace {

constexpr GXColor kFogColour{170, 186, 204, 255};
constexpr float kFloorY = -1.5f;
constexpr uint32_t kCheckerSize = 64;

void Vertex(float x, float y, float z, uint32_t rgba, float s, float t) {
    GXPosition3f32(x, y, z);
    GXColor1u32(rgba);
    GXTexCoord2f32(s, t);
}

}  // namespace

void DrawFogRamp(SceneCanvas& canvas) {
    canvas.Clear(kFogColour);
    canvas.UsePerspective(50.0f, 1.0f, 100.0f);
    GXSetZMode(TRUE, GX_LEQUAL, TRUE);
    GXSetFog(GX_FOG_PERSP_EXP2, 3.0f, 60.0f, 1.0f, 100.0f, kFogColour);

    UseVertexColours(true);

    // The floor: 8-texel checks, trilinear, repeated every 2 units.
    const uint8_t* checker = canvas.Keep(EncodeMipmappedI8(
        kCheckerSize, [](uint32_t x, uint32_t y) { return (x / 8 + y / 8) % 2 ? 235u : 70u; }));
    GXTexObj floor;
    GXInitTexObj(&floor, checker, kCheckerSize, kCheckerSize, GX_TF_I8, GX_REPEAT, GX_REPEAT, TRUE);
    GXInitTexObjLOD(&floor, GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, 6.0f, 0.0f, FALSE, FALSE, GX_ANISO_1);
    GXLoadTexObj(&floor, GX_TEXMAP0);
    UseModulateStage();
    const uint32_t earth = 0xB89868FFu;
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    Vertex(-24.0f, kFloorY, -1.0f, earth, 0.0f, 0.0f);
    Vertex(24.0f, kFloorY, -1.0f, earth, 24.0f, 0.0f);
    Vertex(24.0f, kFloorY, -91.0f, earth, 24.0f, 45.0f);
    Vertex(-24.0f, kFloorY, -91.0f, earth, 0.0f, 45.0f);
    GXEnd();

    // The pillars: flat colours, lighter at the top.
    UseColourStage();
    const float depths[8] = {4.0f, 7.0f, 11.0f, 16.0f, 23.0f, 32.0f, 44.0f, 60.0f};
    const uint32_t colours[8] = {0xD02828FFu, 0xE08A1EFFu, 0xD8D020FFu, 0x30B040FFu,
                                 0x20A0C0FFu, 0x3050D0FFu, 0x8040C0FFu, 0xC040A0FFu};
    for (int i = 0; i < 8; ++i) {
        const float z = -depths[i];
        const uint32_t base = colours[i];
        const uint32_t top = base | 0x40404000u;
        for (float x : {-2.6f, 1.9f}) {
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            Vertex(x, 2.5f, z, top, 0.0f, 0.0f);
            Vertex(x + 0.7f, 2.5f, z, top, 0.0f, 0.0f);
            Vertex(x + 0.7f, kFloorY, z, base, 0.0f, 0.0f);
            Vertex(x, kFloorY, z, base, 0.0f, 0.0f);
            GXEnd();
        }
    }
}

}  // namespace gxscene
