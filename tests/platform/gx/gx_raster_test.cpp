// Rasteriser coverage, culling, depth and blending through the whole pipe.

#include "gx_fixture.h"

namespace {

using GxRasterTest = GxTest;

void Triangle(float x0, float y0, float x1, float y1, float x2, float y2, uint32_t rgba) {
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    GXPosition3f32(x0, y0, 0);
    GXColor1u32(rgba);
    GXPosition3f32(x1, y1, 0);
    GXColor1u32(rgba);
    GXPosition3f32(x2, y2, 0);
    GXColor1u32(rgba);
    GXEnd();
}

TEST_F(GxRasterTest, TrianglesSharingAnEdgeCoverEveryPixelOnce) {
    UseColourPipeline();
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
    GXSetZMode(FALSE, GX_ALWAYS, FALSE);
    // A quad split along an off-grid diagonal; each triangle adds 1 to red.
    Triangle(3.3f, 2.7f, 40.6f, 5.1f, 9.2f, 30.9f, 0x01000000);
    Triangle(40.6f, 5.1f, 37.4f, 33.2f, 9.2f, 30.9f, 0x01000000);
    GXFlush();
    int covered = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 48; ++x) {
            GXColor p = Pixel(x, y);
            ASSERT_LE(p.r, 1) << "pixel " << x << "," << y << " drawn twice";
            covered += p.r;
        }
    }
    // Area of the quad (shoelace) is about 936 pixels.
    EXPECT_NEAR(covered, 936, 40);
}

TEST_F(GxRasterTest, SamplesAtPixelCentres) {
    UseColourPipeline();
    // Covers centres 10.5 … 12.5 only: x from 10.5 (included, left edge) to 13.0.
    DrawColourQuad(10.5f, 10.0f, 13.0f, 11.0f, GXColor{255, 255, 255, 255});
    GXFlush();
    EXPECT_EQ(Pixel(9, 10).r, 0);
    EXPECT_EQ(Pixel(10, 10).r, 255);  // centre 10.5 on the left edge: included
    EXPECT_EQ(Pixel(12, 10).r, 255);
    EXPECT_EQ(Pixel(13, 10).r, 0);  // centre 13.5 outside
    EXPECT_EQ(Pixel(10, 11).r, 0);  // bottom edge at 11.0 excludes centre 11.5
}

struct CullCase {
    GXCullMode mode;
    bool clockwiseDrawn;
    bool counterClockwiseDrawn;
};

class GxCullTest : public GxTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(GxCullTest, FrontFacesAreClockwiseOnScreen) {
    UseColourPipeline();
    GXSetCullMode(GetParam().mode);
    Triangle(10, 10, 30, 10, 10, 30, 0xFF0000FF);     // clockwise (y down)
    Triangle(110, 10, 110, 30, 130, 10, 0xFF0000FF);  // counter-clockwise
    GXFlush();
    EXPECT_EQ(Pixel(14, 14).r == 255, GetParam().clockwiseDrawn);
    EXPECT_EQ(Pixel(114, 14).r == 255, GetParam().counterClockwiseDrawn);
}

INSTANTIATE_TEST_SUITE_P(Modes, GxCullTest,
                         ::testing::Values(CullCase{GX_CULL_NONE, true, true},
                                           CullCase{GX_CULL_FRONT, false, true},
                                           CullCase{GX_CULL_BACK, true, false},
                                           CullCase{GX_CULL_ALL, false, false}));

struct DepthCase {
    GXCompare function;
    float secondZ;  // the first quad is at z = -0.5 (depth 0.5)
    bool secondWins;
};

class GxDepthTest : public GxTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(GxDepthTest, ComparesAgainstTheStoredDepth) {
    UseColourPipeline();
    GXSetZMode(TRUE, GX_ALWAYS, TRUE);
    DrawColourQuad(0, 0, 8, 8, GXColor{255, 0, 0, 255}, -0.5f);
    GXSetZMode(TRUE, GetParam().function, TRUE);
    DrawColourQuad(0, 0, 8, 8, GXColor{0, 255, 0, 255}, GetParam().secondZ);
    GXFlush();
    EXPECT_EQ(Pixel(4, 4).g == 255, GetParam().secondWins);
}

// Orthographic depth looks down -z: eye z = 0 is the near plane (depth 0),
// z = -1 the far one (depth 1).
INSTANTIATE_TEST_SUITE_P(
    Functions, GxDepthTest,
    ::testing::Values(DepthCase{GX_LESS, -0.25f, true}, DepthCase{GX_LESS, -0.75f, false},
                      DepthCase{GX_LESS, -0.5f, false}, DepthCase{GX_LEQUAL, -0.5f, true},
                      DepthCase{GX_GREATER, -0.75f, true}, DepthCase{GX_GEQUAL, -0.25f, false},
                      DepthCase{GX_NEVER, -0.25f, false}, DepthCase{GX_ALWAYS, -0.75f, true}));

struct BlendCase {
    GXBlendFactor source, destination;
    GXColor expected;  // source (200, 100, 0, 128) over destination (0, 100, 200)
};

class GxBlendTest : public GxTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(GxBlendTest, CombinesSourceAndDestination) {
    UseColourPipeline();
    DrawColourQuad(0, 0, 8, 8, GXColor{0, 100, 200, 255});
    GXSetBlendMode(GX_BM_BLEND, GetParam().source, GetParam().destination, GX_LO_CLEAR);
    DrawColourQuad(0, 0, 8, 8, GXColor{200, 100, 0, 128});
    GXFlush();
    GXColor p = Pixel(4, 4);
    EXPECT_NEAR(p.r, GetParam().expected.r, 1);
    EXPECT_NEAR(p.g, GetParam().expected.g, 1);
    EXPECT_NEAR(p.b, GetParam().expected.b, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Factors, GxBlendTest,
    ::testing::Values(BlendCase{GX_BL_ONE, GX_BL_ZERO, {200, 100, 0, 0}},
                      BlendCase{GX_BL_ONE, GX_BL_ONE, {200, 200, 200, 0}},
                      BlendCase{GX_BL_ZERO, GX_BL_ONE, {0, 100, 200, 0}},
                      BlendCase{GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, {100, 100, 99, 0}},
                      BlendCase{GX_BL_DSTCLR, GX_BL_ZERO, {0, 39, 0, 0}},
                      BlendCase{GX_BL_INVSRCALPHA, GX_BL_ONE, {99, 150, 200, 0}}));

}  // namespace
