// The rasteriser's exact coverage: the spans the walker steps from row to
// row against the edge functions evaluated at every pixel centre, and the
// bands the raster threads share out covering each pixel exactly once.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gx/rasterizer.h"
#include "gx/span_switches.h"
#include "gx/tev.h"
#include "gx/vector_level.h"

namespace {

struct Triangle {
    const char* name;
    float x[3], y[3];
};

const Triangle kTriangles[] = {
    {"clockwise", {10.0f, 50.0f, 20.0f}, {10.0f, 30.0f, 60.0f}},
    {"counter-clockwise", {10.0f, 20.0f, 50.0f}, {10.0f, 60.0f, 30.0f}},
    {"fractional corners", {3.3f, 47.81f, 12.06f}, {2.72f, 19.5f, 40.94f}},
    {"edges through pixel centres", {0.5f, 16.5f, 0.5f}, {0.5f, 0.5f, 16.5f}},
    {"other half of the square", {16.5f, 16.5f, 0.5f}, {0.5f, 16.5f, 16.5f}},
    {"horizontal top edge", {4.0f, 40.0f, 22.0f}, {8.0f, 8.0f, 30.0f}},
    {"horizontal bottom edge", {22.0f, 40.0f, 4.0f}, {2.0f, 30.0f, 30.0f}},
    {"vertical edge", {12.5f, 12.5f, 40.0f}, {3.0f, 50.0f, 20.0f}},
    {"sliver", {0.0f, 60.0f, 60.0f}, {0.0f, 1.0f, 1.2f}},
    {"tall sliver", {5.0f, 5.6f, 5.3f}, {0.0f, 0.0f, 63.0f}},
    {"below one pixel", {10.2f, 10.7f, 10.4f}, {10.1f, 10.2f, 10.9f}},
    {"far outside on the left", {-5000.0f, 30.0f, 20.0f}, {-100.0f, 10.0f, 60.0f}},
    {"negative coordinates", {-20.0f, 35.0f, -3.0f}, {-8.0f, 12.0f, 70.0f}},
};

gx::ScreenVertex At(float x, float y) {
    gx::ScreenVertex v;
    v.x = x;
    v.y = y;
    return v;
}

// Brute force: every pixel centre of the box against the three edges.
std::set<std::pair<int, int>> Covered(const gx::TriangleSetup& t) {
    std::set<std::pair<int, int>> pixels;
    for (int y = t.y0; y <= t.y1; ++y) {
        for (int x = t.x0; x <= t.x1; ++x) {
            int64_t px = int64_t{x} * 16 + 8, py = int64_t{y} * 16 + 8;
            bool inside = true;
            for (const gx::RasterEdge& e : t.edges) {
                inside = inside && e.at(px, py) - e.bias >= 0;
            }
            if (inside) {
                pixels.insert({x, y});
            }
        }
    }
    return pixels;
}

TEST(GxRasterSpanTest, WalkedSpansMatchTheEdgeFunctionsAtEveryPixel) {
    const gx::RasterBounds bounds{0, 0, 63, 63};
    for (const Triangle& tri : kTriangles) {
        gx::ScreenVertex a = At(tri.x[0], tri.y[0]), b = At(tri.x[1], tri.y[1]),
                         c = At(tri.x[2], tri.y[2]);
        gx::TriangleSetup setup;
        if (!gx::SetUpTriangle(a, b, c, bounds, setup)) {
            ADD_FAILURE() << tri.name << ": no pixels";
            continue;
        }
        std::set<std::pair<int, int>> expected = Covered(setup);
        std::set<std::pair<int, int>> walked;
        gx::SpanWalker walker(setup);
        for (int y = setup.y0; y <= setup.y1; ++y, walker.Next()) {
            int left = 0, right = 0;
            bool any = walker.Span(left, right);
            int rowLeft = 0, rowRight = 0;
            ASSERT_EQ(any, gx::RowSpan(setup, y, rowLeft, rowRight)) << tri.name << " row " << y;
            if (!any)
                continue;
            EXPECT_EQ(left, rowLeft) << tri.name << " row " << y;
            EXPECT_EQ(right, rowRight) << tri.name << " row " << y;
            for (int x = left; x <= right; ++x) {
                walked.insert({x, y});
            }
        }
        EXPECT_EQ(walked, expected) << tri.name;
        EXPECT_EQ(gx::CountCoverage(setup), expected.size()) << tri.name;
    }
}

// The anti-aliased format's row walk against SampleCoverage at every pixel
// of the box: the same pixels with the same masks and edge functions, for
// the table's triangles at the render mode's sample points, at points all
// in one corner (whose loosest bound lies on one side) and at points past
// their pixel (15/12).
// A position that is not a number (a display list's garbage, a division by
// zero upstream) leaves the triangle undrawn instead of feeding the edge
// arithmetic a meaningless fixed-point value.
TEST(GxRasterSpanTest, TriangleWithAPositionThatIsNotANumberIsNotDrawn) {
    const gx::RasterBounds bounds{0, 0, 63, 63};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int corner = 0; corner < 3; ++corner) {
        for (int axis = 0; axis < 2; ++axis) {
            gx::ScreenVertex v[3] = {At(10.0f, 10.0f), At(50.0f, 30.0f), At(20.0f, 60.0f)};
            (axis == 0 ? v[corner].x : v[corner].y) = nan;
            SCOPED_TRACE(testing::Message() << "corner " << corner << " axis " << axis);
            gx::TriangleSetup setup;
            EXPECT_FALSE(gx::SetUpTriangle(v[0], v[1], v[2], bounds, setup));
            EXPECT_FALSE(gx::SetUpTriangle(v[0], v[1], v[2], bounds, setup, true));
            EXPECT_EQ(gx::WindingOf(v[0], v[1], v[2]), gx::Winding::Degenerate);
        }
    }
}

TEST(GxRasterSpanTest, SampledRowsMatchEachPixelsSampleCoverage) {
    const gx::RasterBounds bounds{0, 0, 63, 63};
    uint8_t patterns[3][4][3][2] = {};
    for (int p = 0; p < 4; ++p) {
        for (int s = 0; s < 3; ++s) {
            const uint8_t kModePoints[3][2] = {{3, 2}, {9, 6}, {3, 10}};
            const uint8_t kFarPoints[3][2] = {{15, 0}, {0, 15}, {15, 15}};
            for (int k = 0; k < 2; ++k) {
                patterns[0][p][s][k] = kModePoints[(s + p) % 3][k];
                patterns[1][p][s][k] = static_cast<uint8_t>(s + p);
                patterns[2][p][s][k] = kFarPoints[(s + p) % 3][k];
            }
        }
    }
    for (const auto& pattern : patterns) {
        size_t covering = 0;
        for (const Triangle& tri : kTriangles) {
            gx::ScreenVertex a = At(tri.x[0], tri.y[0]), b = At(tri.x[1], tri.y[1]),
                             c = At(tri.x[2], tri.y[2]);
            gx::TriangleSetup setup;
            if (!gx::SetUpTriangle(a, b, c, bounds, setup, true)) {
                ADD_FAILURE() << tri.name << ": no pixels";
                continue;
            }
            std::vector<std::pair<int, int>> expected, walked;
            uint32_t expectedMasks = 0, walkedMasks = 0;  // a hash of the masks in order
            for (int y = setup.y0; y <= setup.y1; ++y) {
                for (int x = setup.x0; x <= setup.x1; ++x) {
                    int64_t e[3][3];
                    const uint32_t mask =
                        gx::SampleCoverage(setup, x, y, pattern[(x & 1) + 2 * (y & 1)], e);
                    if (mask != 0) {
                        expected.emplace_back(x, y);
                        expectedMasks = expectedMasks * 8 + mask;
                    }
                }
            }
            gx::SampledRows rows(setup, pattern);
            for (int y = setup.y0; y <= setup.y1; ++y) {
                rows.Row(y, 0, 63, [&](int x, uint32_t mask, const int64_t* centre) {
                    walked.emplace_back(x, y);
                    walkedMasks = walkedMasks * 8 + mask;
                    int64_t e[3][3], want[3][3];
                    rows.SampleEdges(y, x, centre, e);
                    gx::SampleCoverage(setup, x, y, pattern[(x & 1) + 2 * (y & 1)], want);
                    for (int i = 0; i < 3; ++i) {
                        ASSERT_EQ(centre[i],
                                  setup.edges[i].at(int64_t{x} * 16 + 8, int64_t{y} * 16 + 8));
                        for (int k = 0; k < 3; ++k) {
                            ASSERT_EQ(e[k][i], want[k][i]) << tri.name;
                        }
                    }
                });
            }
            EXPECT_EQ(walked, expected) << tri.name;
            EXPECT_EQ(walkedMasks, expectedMasks) << tri.name;
            EXPECT_EQ(gx::CountSampledCoverage(setup, pattern), expected.size()) << tri.name;
            // Rows taken with others skipped between them (as a raster
            // thread takes its bands), near and far apart: the same pixels.
            for (int stride : {3, 19}) {
                gx::SampledRows skipping(setup, pattern);
                std::vector<std::pair<int, int>> taken, wanted;
                for (int y = setup.y0; y <= setup.y1; y += stride) {
                    skipping.Row(y, 0, 63, [&](int x, uint32_t, const int64_t*) {
                        taken.emplace_back(x, y);
                    });
                }
                std::copy_if(expected.begin(), expected.end(), std::back_inserter(wanted),
                             [&](const std::pair<int, int>& p) {
                                 return (p.second - setup.y0) % stride == 0;
                             });
                EXPECT_EQ(taken, wanted) << tri.name << ", rows " << stride << " apart";
            }
            covering += expected.empty() ? 0 : 1;
        }
        // Only the slivers and the smallest triangle may miss every sample.
        EXPECT_GE(covering, std::size(kTriangles) - 3);
    }
}

// Two triangles sharing an edge, cut into any number of bands: every pixel
// of the square is shaded exactly once, by exactly one band.
TEST(GxRasterSpanTest, BandsShareOutEveryPixelOnce) {
    const gx::RasterBounds bounds{0, 0, 63, 63};
    const gx::ScreenVertex square[4] = {At(2.3f, 1.7f), At(61.2f, 3.1f), At(58.8f, 62.4f),
                                        At(1.1f, 57.9f)};
    for (int bands : {1, 2, 3, 5}) {
        std::vector<int> hits(64 * 64, 0);
        uint64_t counted = 0;
        for (int band = 0; band < bands; ++band) {
            for (int half = 0; half < 2; ++half) {
                gx::TriangleSetup setup;
                const gx::ScreenVertex& c = square[half == 0 ? 1 : 2];
                const gx::ScreenVertex& d = square[half == 0 ? 2 : 3];
                if (!gx::SetUpTriangle(square[0], c, d, bounds, setup))
                    continue;
                if (band == 0)
                    counted += gx::CountCoverage(setup);
                gx::RasterizeRows(setup, 0, 0, false, 2, bands, band, [&](const gx::Fragment& f) {
                    EXPECT_EQ((f.y >> 2) % bands, band);
                    ++hits[static_cast<size_t>(f.y) * 64 + f.x];
                });
            }
        }
        uint64_t total = 0;
        for (int h : hits) {
            EXPECT_LE(h, 1) << bands << " bands";
            total += static_cast<uint64_t>(h);
        }
        EXPECT_EQ(total, counted) << bands << " bands";
        EXPECT_GT(total, 3000u);
        EXPECT_EQ(hits[32 * 64 + 32], 1);
    }
}

// A component that all three vertices share (with one invW) skips the
// interpolation in spans: the bytes must still be Interpolate's at every
// covered pixel, for whole and fractional values, values near a rounding
// boundary and values outside 0-255, on the AVX2 and the baseline paths.
TEST(GxRasterSpanTest, FlatColoursGiveInterpolatesBytes) {
    const gx::RasterBounds bounds{0, 0, 63, 63};
    const float kValues[] = {0.0f,     1.0f,     127.5f, 127.4999f, 127.5004f, 127.502f,
                             254.499f, 254.7f,   255.0f, 300.0f,    -3.0f,     -0.5f,
                             0.49f,    0.50001f, 64.25f, 200.75f};
    const float kInvWs[] = {1.0f, 0.25f, 0.0037f, 3.0f};
    int flatComponents = 0;
    for (bool baseline : {false, true}) {
        gx::UseBaselineVectors(baseline);
        for (const Triangle& tri : kTriangles) {
            for (float invW : kInvWs) {
                gx::ScreenVertex v[3] = {At(tri.x[0], tri.y[0]), At(tri.x[1], tri.y[1]),
                                         At(tri.x[2], tri.y[2])};
                // Components 0-3 flat at four of the values, channel 1's
                // first component different at one vertex (not flat).
                for (size_t first = 0; first < std::size(kValues); first += 4) {
                    for (gx::ScreenVertex& vertex : v) {
                        vertex.invW = invW;
                        for (int n = 0; n < 4; ++n) {
                            vertex.colour[0][n] = kValues[first + n] * invW;
                            vertex.colour[1][n] = kValues[first + n] * invW;
                        }
                    }
                    v[2].colour[1][0] += 40.0f * invW;
                    gx::TriangleSetup setup;
                    if (!gx::SetUpTriangle(v[0], v[1], v[2], bounds, setup)) {
                        continue;
                    }
                    gx::SpanVertices prepared;
                    gx::PrepareSpanVertices(setup, 0, 2, prepared);
                    EXPECT_LT(prepared.flatColour[1][0], 0);
                    for (int n = 0; n < 4; ++n) {
                        flatComponents += prepared.flatColour[0][n] >= 0 ? 1 : 0;
                    }
                    gx::ForEachRowSpan(
                        setup, 0, 1, 0,
                        [&](int y, int left, int right, int64_t* e, const int64_t* step) {
                            for (int x = left; x <= right; x += gx::kSpan) {
                                const int count = std::min(gx::kSpan, right - x + 1);
                                double weights[3][gx::kSpan] = {};
                                for (int k = 0; k < count; ++k) {
                                    for (int i = 0; i < 3; ++i) {
                                        weights[i][k] =
                                            static_cast<double>(e[i] + step[i] * (x - left + k)) *
                                            setup.invArea;
                                    }
                                }
                                uint8_t colour[2][4][gx::kSpan] = {};
                                float coords[8][2][gx::kSpan] = {};
                                gx::Fragment fragments[gx::kSpan];
                                const double* rows[3] = {weights[0], weights[1], weights[2]};
                                gx::InterpolateSpan(setup, prepared, rows, count, 0, 2, fragments,
                                                    gx::SpanPlanes{colour, coords, true, nullptr});
                                for (int k = 0; k < count; ++k) {
                                    gx::Fragment expected;
                                    const double b[3] = {weights[0][k], weights[1][k],
                                                         weights[2][k]};
                                    gx::Interpolate(setup, b, 0, 2, true, expected,
                                                    expected.texCoord);
                                    for (int c = 0; c < 2; ++c) {
                                        for (int n = 0; n < 4; ++n) {
                                            ASSERT_EQ(colour[c][n][k], expected.colour[c][n])
                                                << tri.name << " pixel " << x + k << "," << y
                                                << " value " << kValues[first + n] << " invW "
                                                << invW << " baseline " << baseline;
                                            ASSERT_EQ(fragments[k].colour[c][n],
                                                      expected.colour[c][n]);
                                        }
                                    }
                                }
                            }
                        });
                }
            }
        }
    }
    gx::UseBaselineVectors(false);
    // Most components took the flat path; the ones near a boundary did not.
    EXPECT_GT(flatComponents, 0);
}

// Random triangles for the tests below: small and large, slivers, corners
// off the bounds and on negative rows, with a few vertices shared so edges
// run level or upright.
std::vector<std::array<gx::ScreenVertex, 3>> RandomTriangles(uint32_t seed, int count,
                                                             float reach) {
    std::vector<std::array<gx::ScreenVertex, 3>> triangles;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto coordinate = [&]() {
        return (static_cast<float>(next() % 1000000u) / 1000000.0f) * (reach + 40.0f) - 20.0f;
    };
    for (int n = 0; n < count; ++n) {
        std::array<gx::ScreenVertex, 3> v;
        for (gx::ScreenVertex& vertex : v) {
            vertex = At(coordinate(), coordinate());
            vertex.z = static_cast<float>(next() % 16777216u);
        }
        switch (n % 5) {
            case 1:
                v[1].y = v[0].y;  // a level edge
                break;
            case 2:
                v[2].x = v[1].x;  // an upright one
                break;
            case 3:
                v[2].z = v[1].z = v[0].z;  // one depth
                break;
            case 4:
                v[1] = At(v[0].x + 0.3f, v[0].y + reach / 2.0f);  // a sliver
                v[1].z = v[0].z;
                break;
            default:
                break;
        }
        triangles.push_back(v);
    }
    return triangles;
}

// The anti-aliased rows' bounds on random triangles, left and right of
// column 0 and reaching far past the bounds: each row's pixels and masks
// as SampleCoverage finds them pixel by pixel, and Count as many, with the
// render mode's points and points past their pixel.
TEST(GxRasterSpanTest, SampledRowBoundsMatchEachPixelOnRandomTriangles) {
    const gx::RasterBounds bounds{-40, -40, 200, 200};
    uint8_t patterns[2][4][3][2] = {};
    for (int p = 0; p < 4; ++p) {
        for (int s = 0; s < 3; ++s) {
            const uint8_t kModePoints[3][2] = {{3, 2}, {9, 6}, {3, 10}};
            const uint8_t kFarPoints[3][2] = {{15, 0}, {0, 15}, {15, 15}};
            for (int k = 0; k < 2; ++k) {
                patterns[0][p][s][k] = kModePoints[(s + p) % 3][k];
                patterns[1][p][s][k] = kFarPoints[(s + p) % 3][k];
            }
        }
    }
    uint64_t pixels = 0;
    for (const auto& pattern : patterns) {
        for (const auto& v : RandomTriangles(31, 150, 240.0f)) {
            gx::TriangleSetup t;
            if (!gx::SetUpTriangle(v[0], v[1], v[2], bounds, t, true)) {
                continue;
            }
            const gx::SampledRows rows(t, pattern);
            for (int y = t.y0; y <= t.y1; ++y) {
                // A window of the row as a thread's frame buffer columns.
                const int first = t.x0 + (y % 3), last = t.x1 - (y % 5);
                std::vector<std::pair<int, uint32_t>> expected, walked;
                for (int x = std::max(first, t.x0); x <= std::min(last, t.x1); ++x) {
                    int64_t e[3][3];
                    const uint32_t mask =
                        gx::SampleCoverage(t, x, y, pattern[(x & 1) + 2 * (y & 1)], e);
                    if (mask != 0) {
                        expected.emplace_back(x, mask);
                    }
                }
                rows.Row(y, first, last, [&](int x, uint32_t mask, const int64_t*) {
                    walked.emplace_back(x, mask);
                });
                ASSERT_EQ(walked, expected) << "row " << y << " of " << t.y0 << "-" << t.y1;
                ASSERT_EQ(rows.Count(y, first, last), expected.size()) << "row " << y;
                pixels += expected.size();
            }
        }
    }
    EXPECT_GT(pixels, 100000u);
}

// The raster threads' bands: the rows ForEachRowSpan gives each band, and
// the pixels CountCoverage counts for it, against RowSpan at every row of
// the band, for bands of 1, 4 and 8 rows dealt to two to five threads and
// rows above the screen (where a band's number is negative).
TEST(GxRasterSpanTest, BandsJumpedOverGiveEachRowsOwnSpan) {
    const gx::RasterBounds bounds{-40, -40, 200, 200};
    int rows = 0;
    for (const auto& v : RandomTriangles(11, 120, 220.0f)) {
        gx::TriangleSetup t;
        if (!gx::SetUpTriangle(v[0], v[1], v[2], bounds, t)) {
            continue;
        }
        for (int shift : {0, 2, 3}) {
            for (int count : {2, 3, 5}) {
                for (int band = 0; band < count; ++band) {
                    SCOPED_TRACE(testing::Message()
                                 << "shift " << shift << " bands " << count << " band " << band
                                 << " rows " << t.y0 << "-" << t.y1);
                    std::vector<std::array<int64_t, 6>> expected, walked;
                    uint64_t pixels = 0;
                    for (int y = t.y0; y <= t.y1; ++y) {
                        int left = 0, right = 0;
                        if (!gx::RowSpan(t, y, left, right)) {
                            continue;
                        }
                        if (gx::CountingBand(y, shift, count) == band) {
                            pixels += static_cast<uint64_t>(right - left + 1);
                        }
                        if ((y >> shift) % count == band) {
                            const int64_t py = int64_t{y} * 16 + 8, px = int64_t{left} * 16 + 8;
                            expected.push_back({y, left, right, t.edges[0].at(px, py),
                                                t.edges[1].at(px, py), t.edges[2].at(px, py)});
                        }
                    }
                    gx::ForEachRowSpan(t, shift, count, band,
                                       [&](int y, int left, int right, int64_t* e, const int64_t*) {
                                           walked.push_back({y, left, right, e[0], e[1], e[2]});
                                       });
                    ASSERT_EQ(walked, expected);
                    ASSERT_EQ(gx::CountCoverage(t, shift, count, band), pixels);
                    rows += static_cast<int>(walked.size());
                }
            }
        }
    }
    EXPECT_GT(rows, 10000);
}

// The early depth test of a row in AVX2 against the scalar loop it stands
// for, on random triangles and stored depths: the same passing columns,
// the same weights to the bit, the same depths left in the row, for every
// function with and without the write, rows of every length from one
// pixel (the groups of four and the last one to three), eight at a time
// (AVX-512, where the processor has it) and four.
TEST(GxRasterSpanTest, EarlyDepthRowsMatchTheScalarLoop) {
    if (!gx::UseAvx2()) {
        GTEST_SKIP() << "no AVX2";
    }
    const gx::RasterBounds bounds{0, 0, 639, 479};
    uint32_t seed = 5;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    constexpr int kOffsetX = 7;
    int rowsTested = 0, partly = 0;
    for (const auto& v : RandomTriangles(23, 60, 640.0f)) {
        gx::TriangleSetup t;
        if (!gx::SetUpTriangle(v[0], v[1], v[2], bounds, t)) {
            continue;
        }
        gx::ForEachRowSpan(
            t, 0, 1, 0, [&](int y, int left, int right, int64_t* e, const int64_t* step) {
                if (y % 7 != 0 || right < kOffsetX) {
                    return;
                }
                const int first = std::max(left, kOffsetX);
                if (first > right) {
                    return;
                }
                int64_t start[3];
                for (int i = 0; i < 3; ++i) {
                    start[i] = e[i] + step[i] * (first - left);
                }
                // A pixel's weights from its edge functions (stepped on to the
                // next pixel's), and its depth, as the scalar test finds them.
                const auto weighDepth = [&](int64_t(&edge)[3], double(&b)[3]) {
                    for (int i = 0; i < 3; ++i) {
                        b[i] = static_cast<double>(edge[i]) * t.invArea;
                        edge[i] += step[i];
                    }
                    return t.flatDepth ? t.depth
                                       : gx::StoredDepth(b[0] * t.v[0]->z + b[1] * t.v[1]->z +
                                                         b[2] * t.v[2]->z);
                };
                // Stored depths about the triangle's, so each relation occurs:
                // on most rows a pixel's own depth, a unit either side of it
                // or any depth, pixel by pixel.
                std::vector<uint32_t> stored(gx::kMaxRowPixels);
                for (uint32_t& depth : stored) {
                    const uint32_t near = static_cast<uint32_t>(std::clamp(
                        static_cast<double>(start[0]) * t.invArea * v[0].z, 0.0, 16777215.0));
                    depth = next() % 3 == 0 ? near : next() % 16777216u;
                }
                if (y % 3 != 0) {
                    int64_t edge[3] = {start[0], start[1], start[2]};
                    for (int x = first; x <= right; ++x) {
                        double b[3];
                        const uint32_t own = weighDepth(edge, b);
                        const uint32_t choice = next() % 4;
                        uint32_t& depth = stored[static_cast<size_t>(x - kOffsetX)];
                        depth = choice == 3 ? depth : std::clamp(own + choice, 1u, 16777216u) - 1u;
                    }
                }
                for (int way = 0; way < 2 * 8 * 2; ++way) {
                    const auto function = static_cast<uint8_t>(way / 4);
                    const bool update = way % 2 != 0;
                    const bool four = way % 4 >= 2;
                    std::vector<uint32_t> want = stored, got = stored;
                    std::vector<int> wantXs, gotXs(gx::kMaxRowPixels);
                    std::vector<double> wantB[3];
                    static double gotB[3][gx::kMaxRowPixels];
                    int64_t edge[3] = {start[0], start[1], start[2]};
                    for (int x = first; x <= right; ++x) {
                        double b[3];
                        const uint32_t depth = weighDepth(edge, b);
                        uint32_t& old = want[static_cast<size_t>(x - kOffsetX)];
                        const uint32_t relation = depth < old ? 1u : depth == old ? 2u : 4u;
                        if ((function & relation) == 0) {
                            continue;
                        }
                        if (update) {
                            old = depth;
                        }
                        wantXs.push_back(x);
                        for (int i = 0; i < 3; ++i) {
                            wantB[i].push_back(b[i]);
                        }
                    }
                    gx::UseAvx2DepthRows(four);
                    const int passed =
                        gx::EarlyDepthRowAvx2(t, start, step, first, right, function, update,
                                              got.data(), kOffsetX, gotXs.data(), gotB);
                    gx::UseAvx2DepthRows(false);
                    ASSERT_EQ(passed, static_cast<int>(wantXs.size()))
                        << "row " << y << " function " << int{function} << " update " << update
                        << " four at a time " << four;
                    gotXs.resize(static_cast<size_t>(passed));
                    ASSERT_EQ(gotXs, wantXs) << "row " << y << " function " << int{function};
                    for (int i = 0; i < 3; ++i) {
                        ASSERT_EQ(std::vector<double>(gotB[i], gotB[i] + passed), wantB[i])
                            << "row " << y << " function " << int{function};
                    }
                    ASSERT_EQ(got, want)
                        << "row " << y << " function " << int{function} << " update " << update;
                    partly += passed > 0 && passed < right - first + 1 ? 1 : 0;
                    ++rowsTested;
                }
            });
    }
    EXPECT_GT(rowsTested, 2000);
    EXPECT_GT(partly, 200);  // rows where some pixels pass and some do not
}

// What InterpolateSpan and InterpolateCoordsSpan must give: Interpolate's
// bytes, depths and coordinates (to the bit) for each of `count` pixels at
// weights w[i][k] (plus `offset` for the neighbours' coordinates).
void ExpectSpanMatchesInterpolate(const gx::TriangleSetup& t, const double (*w)[gx::kSpan],
                                  int count, int coords, int colours, const std::string& where) {
    gx::SpanVertices prepared;
    gx::PrepareSpanVertices(t, coords, colours, prepared);
    const double* rows[3] = {w[0], w[1], w[2]};
    uint8_t colour[2][4][gx::kSpan] = {};
    float planes[8][2][gx::kSpan] = {}, right[8][2][gx::kSpan] = {};
    uint32_t depth[gx::kSpan] = {};
    gx::Fragment fragments[gx::kSpan];
    // The shader's call (planes and depths, no fragments), then the one
    // that fills the fragments as well.
    gx::InterpolateSpan(t, prepared, rows, count, coords, colours, nullptr,
                        gx::SpanPlanes{colour, planes, false, depth});
    gx::InterpolateCoordsSpan(t, prepared, rows, t.stepX, count, coords, right);
    uint8_t colourAgain[2][4][gx::kSpan] = {};
    float planesAgain[8][2][gx::kSpan] = {};
    gx::InterpolateSpan(t, prepared, rows, count, coords, colours, fragments,
                        gx::SpanPlanes{colourAgain, planesAgain, true, nullptr});
    auto bits = [](float v) {
        uint32_t u;
        std::memcpy(&u, &v, sizeof u);
        return u;
    };
    for (int k = 0; k < count; ++k) {
        gx::Fragment want;
        const double b[3] = {w[0][k], w[1][k], w[2][k]};
        gx::Interpolate(t, b, coords, colours, true, want, want.texCoord);
        const double moved[3] = {b[0] + t.stepX[0], b[1] + t.stepX[1], b[2] + t.stepX[2]};
        gx::Interpolate(t, moved, coords, colours, false, want, want.texCoordRight);
        ASSERT_EQ(depth[k], want.z) << where << " pixel " << k;
        ASSERT_EQ(fragments[k].z, want.z) << where << " pixel " << k;
        for (int c = 0; c < colours; ++c) {
            for (int n = 0; n < 4; ++n) {
                ASSERT_EQ(colour[c][n][k], want.colour[c][n]) << where << " pixel " << k;
                ASSERT_EQ(colourAgain[c][n][k], want.colour[c][n]) << where << " pixel " << k;
                ASSERT_EQ(fragments[k].colour[c][n], want.colour[c][n]) << where << " pixel " << k;
            }
        }
        for (int g = 0; g < coords; ++g) {
            for (int n = 0; n < 2; ++n) {
                ASSERT_EQ(bits(planes[g][n][k]), bits(want.texCoord[g][n]))
                    << where << " pixel " << k << " coordinate " << g << "," << n << ": "
                    << planes[g][n][k] << " for " << want.texCoord[g][n];
                ASSERT_EQ(bits(planesAgain[g][n][k]), bits(want.texCoord[g][n]))
                    << where << " pixel " << k;
                ASSERT_EQ(bits(fragments[k].texCoord[g][n]), bits(want.texCoord[g][n]))
                    << where << " pixel " << k;
                ASSERT_EQ(bits(right[g][n][k]), bits(want.texCoordRight[g][n]))
                    << where << " pixel " << k << " coordinate " << g << "," << n
                    << " one pixel right";
            }
        }
    }
    if (!gx::UseAvx2()) {
        return;
    }
    // The neighbours of some of the coordinates only (those a level of
    // detail reads): each of them as the whole call gives it, the others'
    // planes untouched, for every choice of coordinates (one left out
    // before a coordinate sharing its q or repeating it included).
    constexpr uint32_t kUntouched = 0x7FC01234u;
    for (unsigned wanted = 1; wanted < (1u << coords); ++wanted) {
        float some[8][2][gx::kSpan];
        const float untouched = std::bit_cast<float>(kUntouched);
        std::fill(&some[0][0][0], &some[0][0][0] + 8 * 2 * gx::kSpan, untouched);
        gx::InterpolateCoordsSpanAvx2(prepared, rows, t.stepX, count, coords, wanted, some);
        for (int g = 0; g < coords; ++g) {
            for (int n = 0; n < 2; ++n) {
                for (int k = 0; k < count; ++k) {
                    const uint32_t expected =
                        (wanted & (1u << g)) != 0 ? bits(right[g][n][k]) : kUntouched;
                    ASSERT_EQ(bits(some[g][n][k]), expected)
                        << where << " pixel " << k << " coordinate " << g << "," << n
                        << " of those in " << wanted;
                }
            }
        }
    }
}

// The span interpolation against Interpolate on random triangles in
// perspective: colours that vary, flat ones and ones outside 0-255;
// coordinates with their own q, with the previous one's (whose division
// the span shares), equal to the previous one, with q zero, negative or
// crossing zero inside the triangle; one depth and many. Every pixel of every row, eight pixels at
// a time (AVX-512, where the processor has it), four (AVX2) and on the baseline path.
TEST(GxRasterSpanTest, SpansInterpolateAsInterpolateOnRandomTriangles) {
    const gx::RasterBounds bounds{0, 0, 639, 479};
    uint32_t seed = 11;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto unit = [&]() { return static_cast<float>(next() % 1000000u) / 1000000.0f; };
    int pixels = 0;
    for (int way = 0; way < 3; ++way) {
        const bool baseline = way == 2;
        gx::UseBaselineVectors(baseline);
        gx::UseAvx2Interpolation(way == 1);
        int n = 0;
        for (auto v : RandomTriangles(31, 80, 200.0f)) {
            ++n;
            for (gx::ScreenVertex& vertex : v) {
                vertex.invW = n % 7 == 0 ? 0.5f : 0.01f + 4.0f * unit();
                for (int c = 0; c < 2; ++c) {
                    for (int i = 0; i < 4; ++i) {
                        vertex.colour[c][i] = (320.0f * unit() - 30.0f) * vertex.invW;
                    }
                }
                vertex.colour[1][2] = 77.0f * vertex.invW;  // flat where the invW are
                for (int g = 0; g < 4; ++g) {
                    vertex.texCoord[g][0] = (8.0f * unit() - 4.0f) * vertex.invW;
                    vertex.texCoord[g][1] = 1000.0f * unit() * vertex.invW;
                    vertex.texCoord[g][2] = vertex.invW;
                }
                // Coordinate 1 shares 0's q; 2 has its own, crossing zero
                // on some triangles; 3 shares 2's.
                vertex.texCoord[2][2] = n % 3 == 0 ? unit() - 0.5f : 2.0f * unit();
                vertex.texCoord[3][2] = vertex.texCoord[2][2];
                if (n % 5 == 1) {
                    // Coordinates equal to the one before (their
                    // quotients taken, not worked out again).
                    std::copy(vertex.texCoord[0], vertex.texCoord[0] + 3, vertex.texCoord[1]);
                    std::copy(vertex.texCoord[2], vertex.texCoord[2] + 3, vertex.texCoord[3]);
                }
            }
            if (n % 11 == 0) {
                v[0].texCoord[0][2] = v[1].texCoord[0][2] = v[2].texCoord[0][2] = 0.0f;
                v[0].texCoord[1][2] = v[1].texCoord[1][2] = v[2].texCoord[1][2] = 0.0f;
            }
            gx::TriangleSetup t;
            if (!gx::SetUpTriangle(v[0], v[1], v[2], bounds, t)) {
                continue;
            }
            gx::ForEachRowSpan(
                t, 0, 1, 0, [&](int y, int left, int right, int64_t* e, const int64_t* step) {
                    for (int x = left; x <= right; x += gx::kSpan) {
                        const int count = std::min(gx::kSpan, right - x + 1);
                        double w[3][gx::kSpan] = {};
                        for (int k = 0; k < count; ++k) {
                            for (int i = 0; i < 3; ++i) {
                                w[i][k] = static_cast<double>(e[i] + step[i] * (x - left + k)) *
                                          t.invArea;
                            }
                        }
                        ExpectSpanMatchesInterpolate(t, w, count, 1 + n % 4, 1 + n % 2,
                                                     "triangle " + std::to_string(n) + " row " +
                                                         std::to_string(y) + " way " +
                                                         std::to_string(way));
                        pixels += count;
                    }
                });
            if (HasFatalFailure()) {
                break;
            }
        }
    }
    gx::UseBaselineVectors(false);
    gx::UseAvx2Interpolation(false);
    EXPECT_GT(pixels, 100000);
}

// Quotients on and about the half-way point between two floats, where
// s/q's double rounds to a float only one way: the span divides no
// differently from Interpolate there. Vertex 0 carries s = t = 1 (-1 for
// the second coordinate) and q = 0, vertex 1 q = 1, so weights (k m, k, 0)
// give s/q = m for k = 1, and for other k (whose reciprocal a double does
// not hold) a quotient within a unit or two of m: half-way points of
// both parities (ties go to the even float), a few units of a double
// either side, below the smallest normal float, about the smallest float,
// at the largest float and a larger value. Eight pixels at a time
// (AVX-512, where the processor has it), four and on the baseline path.
TEST(GxRasterSpanTest, SpanCoordinatesRoundAsInterpolateAtHalfWayPoints) {
    const gx::RasterBounds bounds{0, 0, 63, 63};
    gx::ScreenVertex v[3] = {At(10.0f, 10.0f), At(50.0f, 20.0f), At(20.0f, 50.0f)};
    gx::TriangleSetup t;
    ASSERT_TRUE(gx::SetUpTriangle(v[0], v[1], v[2], bounds, t));
    // The attributes by the setup's own order of the vertices.
    auto vertex = [&](int k) { return const_cast<gx::ScreenVertex*>(t.v[k]); };
    for (int g = 0; g < 2; ++g) {
        vertex(0)->texCoord[g][0] = vertex(0)->texCoord[g][1] = g == 0 ? 1.0f : -1.0f;
        vertex(1)->texCoord[g][2] = 1.0f;
    }
    const double kHalfWays[] = {
        1.0 + 0x1p-24,          // between 1 (even) and the next float
        1.0 + 3 * 0x1p-24,      // between an odd float and an even one
        1.5 + 0x1p-24,          // within a binade
        0x1p-126 - 0x1p-150,    // between the largest two below the normal floats
        0x1p-150,               // half the smallest float above zero
        3 * 0x1p-150,           // between the smallest two
        0x1p128 - 0x1p103,      // between the largest float and infinity
        12345.0 + 3 * 0x1p-11,  // a larger value (float steps of 2^-10)
    };
    // q: 1, then values whose reciprocals a double holds only rounded.
    std::vector<double> kScales = {1.0};
    for (int k = 3; k < 64; k += 2) {
        kScales.push_back(k);
        kScales.push_back(k * 0.1);
    }
    std::vector<double> quotients;
    for (double m : kHalfWays) {
        for (int units : {0, 1, -1, 2, -2, 4, -4, 64, -64}) {
            quotients.push_back(m + units * std::abs(m) * 0x1p-52);
        }
    }
    for (int way = 0; way < 3; ++way) {
        gx::UseBaselineVectors(way == 2);
        gx::UseAvx2Interpolation(way == 1);
        for (size_t first = 0; first < quotients.size(); first += gx::kSpan) {
            const int count =
                static_cast<int>(std::min<size_t>(gx::kSpan, quotients.size() - first));
            for (double scale : kScales) {
                double w[3][gx::kSpan] = {};
                for (int k = 0; k < count; ++k) {
                    w[0][k] = quotients[first + static_cast<size_t>(k)] * scale;
                    w[1][k] = scale;
                }
                ExpectSpanMatchesInterpolate(t, w, count, 2, 1,
                                             "from quotient " + std::to_string(first) + " q " +
                                                 std::to_string(scale) + " way " +
                                                 std::to_string(way));
            }
        }
    }
    gx::UseBaselineVectors(false);
    gx::UseAvx2Interpolation(false);
}

}  // namespace
