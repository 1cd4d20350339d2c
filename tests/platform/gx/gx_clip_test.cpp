// Clipping and the scissor: triangles crossing the near plane are cut there
// (not dropped, not wrapped through infinity), triangles far outside the
// screen are cut at the guard band and still cover it, and the scissor box
// with its offset moves screen lines into the frame buffer as the two passes
// of an anti-aliased frame need (four lines of overlap).

#include <vector>

#include "gx_fixture.h"
#include "rvl/mtx.h"

namespace {

using GxClipTest = GxTest;

void Vertex(float x, float y, float z, uint32_t rgba) {
    GXPosition3f32(x, y, z);
    GXColor1u32(rgba);
}

bool IsColour(GXColor c, uint8_t r, uint8_t g, uint8_t b) {
    return c.r == r && c.g == g && c.b == b;
}

TEST_F(GxClipTest, FloorCrossingTheNearPlaneIsCutThere) {
    UseColourPipeline();
    Mtx44 perspective;
    C_MTXPerspective(perspective, 60.0f, 640.0f / 480.0f, 1.0f, 100.0f);
    GXSetProjection(perspective, GX_PERSPECTIVE);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetZMode(FALSE, GX_ALWAYS, FALSE);
    // A floor one unit below the eye from 10 units behind it to 80 ahead:
    // two vertices behind the camera (w < 0).
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    Vertex(-20, -1, 10, 0x30C040FFu);
    Vertex(20, -1, 10, 0x30C040FFu);
    Vertex(20, -1, -80, 0x30C040FFu);
    Vertex(-20, -1, -80, 0x30C040FFu);
    GXEnd();
    GXFlush();
    // The floor reaches the bottom of the screen (it passes under the eye)
    // and stops at its far edge below the horizon; nothing above.
    EXPECT_TRUE(IsColour(Pixel(320, 479), 0x30, 0xC0, 0x40));
    EXPECT_TRUE(IsColour(Pixel(5, 479), 0x30, 0xC0, 0x40));
    EXPECT_TRUE(IsColour(Pixel(320, 260), 0x30, 0xC0, 0x40));
    for (int y : {0, 100, 200, 235}) {
        EXPECT_TRUE(IsColour(Pixel(320, y), 0, 0, 0)) << "row " << y;
    }
    // Wholly behind the eye: nothing.
    GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
    std::vector<uint8_t> scratch(640 * 480 * 2);
    GXCopyDisp(scratch.data(), TRUE);
    GXFlush();
    uint64_t before = host::gx::Stats().pixels;
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    Vertex(-20, -1, 5, 0xFFFFFFFFu);
    Vertex(20, -1, 5, 0xFFFFFFFFu);
    Vertex(0, 10, 2, 0xFFFFFFFFu);
    GXEnd();
    GXFlush();
    EXPECT_EQ(host::gx::Stats().pixels, before);
    for (int y : {0, 240, 479}) {
        EXPECT_TRUE(IsColour(Pixel(320, y), 0, 0, 0)) << "row " << y;
    }
}

TEST_F(GxClipTest, TriangleFarBeyondTheGuardBandStillCoversTheScreen) {
    UseColourPipeline();
    uint64_t before = host::gx::Stats().pixels;
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    Vertex(-1.0e6f, -1.0e6f, 0, 0xC08020FFu);
    Vertex(1.0e6f, -1.0e6f, 0, 0xC08020FFu);
    Vertex(320, 1.0e6f, 0, 0xC08020FFu);
    GXEnd();
    GXFlush();
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 240}}) {
        EXPECT_TRUE(IsColour(Pixel(x, y), 0xC0, 0x80, 0x20)) << x << "," << y;
    }
    // Exactly the screen, each pixel once.
    EXPECT_EQ(host::gx::Stats().pixels - before, 640u * 480u);
}

// Pass 1 of an anti-aliased frame: screen lines from 238 on land in the
// frame buffer from line 0, so lines 238-241 are drawn in both passes.
TEST_F(GxClipTest, ScissorBoxOffsetMovesScreenLinesIntoTheFrameBuffer) {
    UseColourPipeline();
    auto band = [this](float top, float bottom, GXColor colour) {
        DrawColourQuad(0, top, 640, bottom, colour);
    };
    // Pass 0: lines 0-241.
    GXSetScissor(0, 0, 640, 242);
    band(0, 480, GXColor{0x10, 0x20, 0x30, 255});
    GXFlush();
    EXPECT_TRUE(IsColour(Pixel(10, 241), 0x10, 0x20, 0x30));
    EXPECT_TRUE(IsColour(Pixel(10, 242), 0, 0, 0));
    // Pass 1: lines 238-479 into frame-buffer lines 0-241; one band per
    // screen line range tells where each landed.
    GXSetScissor(0, 238, 640, 242);
    GXSetScissorBoxOffset(0, 238);
    band(0, 240, GXColor{255, 0, 0, 255});        // only its lines 238, 239 are inside
    band(240, 300, GXColor{0, 255, 0, 255});      // lines 240-299
    band(300, 480, GXColor{0, 0, 255, 255});      // lines 300-479
    band(480, 520, GXColor{255, 255, 255, 255});  // below the box
    GXFlush();
    EXPECT_TRUE(IsColour(Pixel(10, 0), 0xFF, 0, 0));
    EXPECT_TRUE(IsColour(Pixel(10, 1), 0xFF, 0, 0));
    EXPECT_TRUE(IsColour(Pixel(10, 2), 0, 0xFF, 0));
    EXPECT_TRUE(IsColour(Pixel(10, 61), 0, 0xFF, 0));
    EXPECT_TRUE(IsColour(Pixel(10, 62), 0, 0, 0xFF));
    EXPECT_TRUE(IsColour(Pixel(10, 241), 0, 0, 0xFF));
    EXPECT_TRUE(IsColour(Pixel(10, 242), 0, 0, 0));  // past the box: untouched
}

}  // namespace
