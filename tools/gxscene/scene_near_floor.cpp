// A checkered floor that starts behind the camera and runs far ahead, under
// two walls: the triangles crossing the near plane are cut there, so the
// floor reaches the bottom of the picture with its checks in perspective,
// and nothing of it wraps above the horizon.

#include <cstdint>

#include "rvl/gx.h"
#include "rvl/mtx.h"
#include "scene_canvas.h"
#include "scene_list.h"
#include "texture_encoder.h"

namespace gxscene {

namespace {

constexpr uint32_t kCheckerSize = 32;

void Vertex(float x, float y, float z, uint32_t rgba, float s, float t) {
    GXPosition3f32(x, y, z);
    GXColor1u32(rgba);
    GXTexCoord2f32(s, t);
}

void Quad(const float (*corners)[5], uint32_t rgba) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (int i = 0; i < 4; ++i) {
        Vertex(corners[i][0], corners[i][1], corners[i][2], rgba, corners[i][3], corners[i][4]);
    }
    GXEnd();
}

}  // namespace

void DrawNearFloor(SceneCanvas& canvas) {
    canvas.Clear(GXColor{40, 60, 110, 255});
    canvas.UsePerspective(70.0f, 0.5f, 80.0f);
    GXSetZMode(TRUE, GX_LEQUAL, TRUE);
    UseVertexColours(true);

    // Red and cream checks, four texels each, bilinear and repeated.
    const uint8_t* checker = canvas.Keep(EncodeTexture(
        GX_TF_RGB565, kCheckerSize, kCheckerSize,
        [](uint32_t x, uint32_t y) { return (x / 4 + y / 4) % 2 ? 0xF79Au : 0xB8A3u; }));
    GXTexObj floor;
    GXInitTexObj(&floor, checker, kCheckerSize, kCheckerSize, GX_TF_RGB565, GX_REPEAT, GX_REPEAT,
                 FALSE);
    GXInitTexObjLOD(&floor, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, FALSE, FALSE, GX_ANISO_1);
    GXLoadTexObj(&floor, GX_TEXMAP0);
    UseModulateStage();

    // The floor: from 6 units behind the eye to 60 ahead, one unit below it;
    // one texture repeat per two units.
    const float floorCorners[4][5] = {{-12.0f, -1.0f, 6.0f, 0.0f, 0.0f},
                                      {12.0f, -1.0f, 6.0f, 12.0f, 0.0f},
                                      {12.0f, -1.0f, -60.0f, 12.0f, 33.0f},
                                      {-12.0f, -1.0f, -60.0f, 0.0f, 33.0f}};
    Quad(floorCorners, 0xFFFFFFFFu);
    // Two walls, also from behind the eye, shaded darker with distance.
    UseColourStage();
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    Vertex(-3.0f, 3.0f, 4.0f, 0x90C090FFu, 0, 0);
    Vertex(-3.0f, 3.0f, -40.0f, 0x203020FFu, 0, 0);
    Vertex(-3.0f, -1.0f, -40.0f, 0x203020FFu, 0, 0);
    Vertex(-3.0f, -1.0f, 4.0f, 0x90C090FFu, 0, 0);
    GXEnd();
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    Vertex(3.0f, 3.0f, 4.0f, 0xC0B080FFu, 0, 0);
    Vertex(3.0f, 3.0f, -25.0f, 0x302818FFu, 0, 0);
    Vertex(3.0f, -1.0f, -25.0f, 0x302818FFu, 0, 0);
    Vertex(3.0f, -1.0f, 4.0f, 0xC0B080FFu, 0, 0);
    GXEnd();
}

}  // namespace gxscene
