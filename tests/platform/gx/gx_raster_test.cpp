// Rasteriser coverage, culling, depth and blending through the whole pipe.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "gx/pixel_shader.h"
#include "gx/rasterizer.h"
#include "gx/vector_level.h"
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

// A flat surface drawn again at its own depth passes an EQUAL (or LEQUAL,
// GEQUAL) test on every pixel, on each way the pipe can interpolate depth:
// the second draw splits the quad along the other diagonal, so its
// barycentric weights at a pixel differ from the first draw's, and summing
// three equal depths with those weights rounded them a unit either way.
TEST_F(GxRasterTest, FlatDepthIsExactSoADrawAtTheSameDepthPassesEverywhere) {
    struct Path {
        const char* name;
        bool reference, baseline, depthBeforeTexturing;
    };
    const Path kPaths[] = {{"spans, early depth", false, false, true},
                           {"spans, late depth", false, false, false},
                           {"baseline spans, early depth", false, true, true},
                           {"baseline spans, late depth", false, true, false},
                           {"reference, early depth", true, false, true},
                           {"reference, late depth", true, false, false}};
    const GXCompare kFunctions[] = {GX_EQUAL, GX_LEQUAL, GX_GEQUAL};
    // Depths above half the range are whole numbers in single precision,
    // where the rounding showed; the others have fractions.
    const float kDepths[] = {-0.6f, -0.75f, -0.97f, -0.3f};
    const float x0 = 3.3f, y0 = 2.7f, x1 = 97.6f, y1 = 71.1f;
    auto corner = [&](int i, float z) {
        GXPosition3f32(i == 0 || i == 3 ? x0 : x1, i < 2 ? y0 : y1, z);
    };
    // The quad as two triangles split along diagonal 0-2 or 1-3.
    auto drawQuad = [&](bool otherDiagonal, uint32_t rgba, float z) {
        static const int kSplits[2][6] = {{0, 1, 2, 0, 2, 3}, {1, 2, 3, 1, 3, 0}};
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6);
        for (int i : kSplits[otherDiagonal ? 1 : 0]) {
            corner(i, z);
            GXColor1u32(rgba);
        }
        GXEnd();
    };
    UseColourPipeline();
    for (const Path& path : kPaths) {
        gx::UseReferencePixelPath(path.reference);
        gx::UseBaselineVectors(path.baseline);
        GXSetZCompLoc(path.depthBeforeTexturing ? TRUE : FALSE);
        for (GXCompare function : kFunctions) {
            for (float z : kDepths) {
                SCOPED_TRACE(::testing::Message()
                             << path.name << ", function " << function << ", z " << z);
                GXSetZMode(TRUE, GX_ALWAYS, TRUE);
                drawQuad(false, 0xFF0000FF, z);
                GXSetZMode(TRUE, function, TRUE);
                drawQuad(true, 0x00FF00FF, z);
                GXFlush();
                const uint32_t depth = host::gx::ReadEfbDepth(50, 40);
                int red = 0, unevenDepths = 0;
                for (int y = 3; y <= 70; ++y) {
                    for (int x = 4; x <= 96; ++x) {
                        red += Pixel(x, y).r != 0 ? 1 : 0;
                        unevenDepths += host::gx::ReadEfbDepth(x, y) != depth ? 1 : 0;
                    }
                }
                EXPECT_EQ(red, 0);
                EXPECT_EQ(unevenDepths, 0);
            }
        }
    }
    gx::UseReferencePixelPath(false);
    gx::UseBaselineVectors(false);
}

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

// The fixed-point screen coordinate rounds as std::lround does for every
// value the clamp lets through: halves both ways, the values one ulp either
// side of them, negatives, and the clamp's ends.
TEST(GxFixedPointTest, RoundsAsTheLibraryDoes) {
    std::vector<float> values = {0.0f,        -0.0f,       1.0f,      -1.0f,    0.03125f,
                                 -0.03125f,   0.09375f,    -0.09375f, 1.03125f, -1.03125f,
                                 639.96875f,  -639.96875f, 1.0e7f,    -1.0e7f,  9999999.0f,
                                 -9999999.0f, 1.0e-30f,    -1.0e-30f, 3.4e38f,  -3.4e38f};
    // Every x.5 sixteenth in a few ranges: 1/32 is a half of the grid.
    for (float base : {0.0f, 1.0f, 100.0f, 4096.0f, 65536.0f, 1048576.0f, 8388608.0f}) {
        for (int k = 0; k < 32; ++k) {
            values.push_back(base + static_cast<float>(k) / 32.0f);
        }
    }
    const size_t count = values.size();
    for (size_t i = 0; i < count; ++i) {
        const float v = values[i];
        values.push_back(-v);
        values.push_back(std::nextafter(v, 2.0e7f));
        values.push_back(std::nextafter(v, -2.0e7f));
        values.push_back(-std::nextafter(v, 2.0e7f));
        values.push_back(-std::nextafter(v, -2.0e7f));
    }
    values.push_back(std::numeric_limits<float>::infinity());
    values.push_back(-std::numeric_limits<float>::infinity());
    values.push_back(std::numeric_limits<float>::denorm_min());
    for (float v : values) {
        const float clamped = std::clamp(v, -1.0e7f, 1.0e7f);
        const int64_t expected = std::lround(static_cast<double>(clamped) * 16.0);
        EXPECT_EQ(gx::Fixed16(v), expected) << "value " << v;
    }
    // A random sweep over the clamp's range.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> any(-1.1e7f, 1.1e7f);
    std::uniform_real_distribution<float> small(-2.0f, 2.0f);
    for (int i = 0; i < 200000; ++i) {
        const float v = i % 2 ? any(random) : small(random);
        const float clamped = std::clamp(v, -1.0e7f, 1.0e7f);
        ASSERT_EQ(gx::Fixed16(v), std::lround(static_cast<double>(clamped) * 16.0)) << v;
    }
}

// The anti-aliased rows of small triangles (the particles' size: boxes of
// one to about twenty-five pixels, level and upright edges among them):
// every walk of a row (Row, RowWeights, Count) against SampleCoverage at
// every pixel of the row's window, and the bands' counts adding up to the
// whole; with the bounds stepped from row to row and with each row's
// worked out on its own (the way before).
class GxSampledRowsTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { gx::UseRowBoundsOnTheirOwn(GetParam()); }
    void TearDown() override { gx::UseRowBoundsOnTheirOwn(false); }
};

INSTANTIATE_TEST_SUITE_P(BoundsStepped, GxSampledRowsTest, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(BoundsOnTheirOwn, GxSampledRowsTest, ::testing::Values(true));

TEST_P(GxSampledRowsTest, SmallTrianglesMatchEachPixel) {
    const gx::RasterBounds bounds{-40, -40, 200, 200};
    uint8_t pattern[4][3][2] = {};
    const uint8_t kPoints[3][2] = {{3, 2}, {9, 6}, {3, 10}};
    for (int p = 0; p < 4; ++p) {
        for (int s = 0; s < 3; ++s) {
            pattern[p][s][0] = kPoints[(s + p) % 3][0];
            pattern[p][s][1] = kPoints[(s + p) % 3][1];
        }
    }
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(-45.0f, 190.0f);
    std::uniform_real_distribution<float> size(0.3f, 26.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    uint64_t pixels = 0, small = 0;
    for (int n = 0; n < 4000; ++n) {
        const float x = place(random), y = place(random), w = size(random), h = size(random);
        gx::ScreenVertex v[3];
        for (gx::ScreenVertex& vertex : v) {
            vertex.x = x + w * unit(random);
            vertex.y = y + h * unit(random);
        }
        if (n % 7 == 1) {
            v[1].y = v[0].y;  // a level edge
        } else if (n % 7 == 2) {
            v[2].x = v[1].x;  // an upright one
        }
        gx::TriangleSetup t;
        if (!gx::SetUpTriangle(v[0], v[1], v[2], bounds, t, true)) {
            continue;
        }
        small += t.x1 - t.x0 < 12 ? 1 : 0;
        const gx::SampledRows rows(t, pattern);
        uint64_t counted = 0;
        for (int y = t.y0; y <= t.y1; ++y) {
            // The whole row, and a window cutting it (a thread's columns).
            for (const int cut : {0, 1 + (y & 3)}) {
                const int first = t.x0 + cut, last = t.x1 - (cut + 1) / 2;
                std::vector<std::pair<int, uint32_t>> expected, walked, weighed;
                std::vector<std::array<int64_t, 3>> centres;
                for (int px = std::max(first, t.x0); px <= std::min(last, t.x1); ++px) {
                    int64_t e[3][3];
                    const uint32_t mask =
                        gx::SampleCoverage(t, px, y, pattern[(px & 1) + 2 * (y & 1)], e);
                    if (mask != 0) {
                        expected.emplace_back(px, mask);
                        centres.push_back({t.edges[0].at(int64_t{px} * 16 + 8, y * 16 + 8),
                                           t.edges[1].at(int64_t{px} * 16 + 8, y * 16 + 8),
                                           t.edges[2].at(int64_t{px} * 16 + 8, y * 16 + 8)});
                    }
                }
                rows.Row(y, first, last, [&](int px, uint32_t mask, const int64_t* centre) {
                    const size_t k = walked.size();
                    walked.emplace_back(px, mask);
                    ASSERT_LT(k, centres.size());
                    EXPECT_EQ(centre[0], centres[k][0]);
                    EXPECT_EQ(centre[1], centres[k][1]);
                    EXPECT_EQ(centre[2], centres[k][2]);
                });
                ASSERT_EQ(walked, expected) << "row " << y << " of " << t.y0 << "-" << t.y1;
                int xs[gx::kMaxRowPixels];
                uint8_t masks[gx::kMaxRowPixels];
                static double weights[3][gx::kMaxRowPixels];
                const int count = rows.RowWeights(y, first, last, t.invArea, xs, masks, weights);
                for (int k = 0; k < count; ++k) {
                    weighed.emplace_back(xs[k], masks[k]);
                    for (int i = 0; i < 3; ++i) {
                        ASSERT_EQ(
                            weights[i][k],
                            static_cast<double>(centres[static_cast<size_t>(k)][i]) * t.invArea);
                    }
                }
                ASSERT_EQ(weighed, expected) << "row " << y;
                ASSERT_EQ(rows.Count(y, first, last), expected.size()) << "row " << y;
                counted += cut == 0 ? expected.size() : 0;
            }
        }
        EXPECT_EQ(gx::CountSampledCoverage(t, pattern), counted);
        uint64_t banded = 0;
        for (int band = 0; band < 4; ++band) {
            banded += gx::CountSampledCoverage(t, pattern, 3, 4, band);
        }
        EXPECT_EQ(banded, counted);
        pixels += counted;
    }
    EXPECT_GT(small, 1000u);
    EXPECT_GT(pixels, 40000u);
}
