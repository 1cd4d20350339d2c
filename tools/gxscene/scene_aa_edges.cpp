// The same fan of thin wedges twice: on the left drawn in the ordinary
// format, on the right in the anti-aliased one (three samples per pixel,
// resolved by the display copy's filter). The picture is the external frame
// buffer both copies wrote, as the video output shows it: the left edges
// step from pixel to pixel, the right ones shade across.

#include <cstdint>
#include <vector>

#include "rvl/gx.h"
#include "scene_canvas.h"
#include "scene_list.h"

namespace gxscene {

namespace {

constexpr int kHalf = kSceneWidth / 2;

// Wedges from a point near the bottom of a half, fanned over 120 degrees,
// each two degrees wide, in alternating colours; a ring of squares turned a
// few degrees around it.
void DrawFan(float originX) {
    const float cx = originX + kHalf / 2.0f, cy = 200.0f;
    const float pi = 3.14159265f;
    for (int i = 0; i < 12; ++i) {
        const float a0 = pi * (210.0f + 10.0f * static_cast<float>(i)) / 180.0f;
        const float a1 = a0 + pi * 2.0f / 180.0f;
        const uint32_t colour = i % 2 ? 0xF0E070FFu : 0x60D0F0FFu;
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
        GXPosition3f32(cx, cy, 0.0f);
        GXColor1u32(colour);
        GXPosition3f32(cx + 180.0f * Cosine(a0), cy + 180.0f * Sine(a0), 0.0f);
        GXColor1u32(colour);
        GXPosition3f32(cx + 180.0f * Cosine(a1), cy + 180.0f * Sine(a1), 0.0f);
        GXColor1u32(colour);
        GXEnd();
    }
    const float turn = pi * 7.0f / 180.0f;
    for (int i = 0; i < 3; ++i) {
        const float x = originX + 30.0f + 45.0f * static_cast<float>(i), y = 215.0f, h = 12.0f;
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
        for (const auto& c : corners) {
            GXPosition3f32(x + c[0] * Cosine(turn) - c[1] * Sine(turn),
                           y + c[0] * Sine(turn) + c[1] * Cosine(turn), 0.0f);
            GXColor1u32(0xE05050FFu);
        }
        GXEnd();
    }
}

// Copies columns [left, left + kHalf) into the same columns of `xfb`.
void CopyHalf(uint8_t* xfb, int left) {
    GXSetDispCopySrc(static_cast<uint16_t>(left), 0, kHalf, kSceneHeight);
    GXSetDispCopyDst(kSceneWidth, kSceneHeight);
    GXCopyDisp(xfb + left * 2, FALSE);
    GXPixModeSync();
}

}  // namespace

void DrawAaEdges(SceneCanvas& canvas) {
    uint8_t* xfb = canvas.UseXfbPicture();
    canvas.Clear(GXColor{24, 24, 40, 255});
    UseColourStage();
    UseVertexColours(false);

    // The ordinary format, copied line for line.
    GXSetCopyFilter(FALSE, nullptr, FALSE, nullptr);
    DrawFan(0.0f);
    CopyHalf(xfb, 0);

    // The anti-aliased format with the render mode's samples and filter.
    GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
    GXSetCopyFilter(GXNtsc480IntAa.aa, GXNtsc480IntAa.sample_pattern, TRUE, GXNtsc480IntAa.vfilter);
    canvas.Clear(GXColor{24, 24, 40, 255});
    DrawFan(static_cast<float>(kHalf));
    CopyHalf(xfb, kHalf);
}

}  // namespace gxscene
