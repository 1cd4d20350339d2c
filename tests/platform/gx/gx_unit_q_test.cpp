// Coordinates whose q is 1 at every vertex (orthographic draws: the
// full-screen passes, the glitter's taps): where a group's weights sum to
// within 2^-30 of 1 the span takes 2 - q for 1/q instead of dividing, and
// where they sum to exactly 1 it converts s and t as they are (eight at a
// time in AVX-512, each quotient checked). Every plane
// must stay Interpolate's, bit for bit, with weights that sum to 1, a few
// units off it and further.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gx/rasterizer.h"
#include "gx/span_switches.h"
#include "gx/vector_level.h"
#include "gx_fixture.h"

namespace {

uint32_t FloatBits(float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// The span's coordinates and their neighbours one pixel right against
// Interpolate at each pixel's weights w[i][k].
void ExpectCoordinatesAsInterpolate(const gx::TriangleSetup& t, const double (*w)[gx::kSpan],
                                    int count, int coords, const std::string& where) {
    gx::SpanVertices prepared;
    gx::PrepareSpanVertices(t, coords, 0, prepared);
    const double* rows[3] = {w[0], w[1], w[2]};
    uint8_t colour[2][4][gx::kSpan] = {};
    float planes[8][2][gx::kSpan] = {}, right[8][2][gx::kSpan] = {};
    gx::InterpolateSpan(t, prepared, rows, count, coords, 0, nullptr,
                        gx::SpanPlanes{colour, planes, false, nullptr});
    gx::InterpolateCoordsSpan(t, prepared, rows, t.stepX, count, coords, right);
    for (int k = 0; k < count; ++k) {
        gx::Fragment want;
        const double b[3] = {w[0][k], w[1][k], w[2][k]};
        gx::Interpolate(t, b, coords, 0, false, want, want.texCoord);
        const double moved[3] = {b[0] + t.stepX[0], b[1] + t.stepX[1], b[2] + t.stepX[2]};
        gx::Interpolate(t, moved, coords, 0, false, want, want.texCoordRight);
        for (int g = 0; g < coords; ++g) {
            for (int n = 0; n < 2; ++n) {
                ASSERT_EQ(FloatBits(planes[g][n][k]), FloatBits(want.texCoord[g][n]))
                    << where << " pixel " << k << " coordinate " << g << "," << n << ": "
                    << planes[g][n][k] << " for " << want.texCoord[g][n];
                ASSERT_EQ(FloatBits(right[g][n][k]), FloatBits(want.texCoordRight[g][n]))
                    << where << " pixel " << k << " coordinate " << g << "," << n
                    << " one pixel right";
            }
        }
    }
}

// Groups of four weights (a span's groups) whose sums, summed as the q's
// weighted sum is, all lie within 2^-30 of 1 (near[1]) or do not
// (near[0]), and those whose sums are all exactly 1 (near[2]).
void CountGroups(const double (*w)[gx::kSpan], int count, int near[3]) {
    for (int i = 0; i + 4 <= count; i += 4) {
        bool all = true, exact = true;
        for (int k = i; k < i + 4; ++k) {
            const double sum = (w[0][k] + w[1][k]) + w[2][k];
            all = all && sum - 1.0 < 0x1p-30 && 1.0 - sum < 0x1p-30;
            exact = exact && sum == 1.0;
        }
        ++near[all ? 1 : 0];
        near[2] += exact ? 1 : 0;
    }
}

// Random orthographic triangles (1/w 1 or one other value at every vertex)
// with eight coordinates: q 1 at every vertex (0, 1, 3, 6 and 7; 1 equal
// to 0, as the repeated taps are), q 1 at two vertices only (2), q 2
// everywhere (4) and q 1 with coordinates past a float's range, not
// numbers, below a float's normal range or zeros of either sign (5 and 3,
// on some triangles); on one triangle in three, 6 and 7 have q 2, which
// leaves three coordinates with q 1 to work out. Rows of real weights (their sums 1 or a unit or
// two off), then the same rows with every third weight moved by 2^-40 of it (sums still near 1) or,
// on every fifth row, by 2^-12 (groups whose sums are not, divided), on the AVX2 path with the
// division skipped and with it kept, with the exact sums' quotients checked (the way before), and
// on the baseline path; path 0 goes eight pixels at a time where the processor has AVX-512, path 4
// four at a time (AVX2) all the same.
TEST(GxUnitQTest, CoordinatesWithQOneInterpolateAsInterpolate) {
    const gx::RasterBounds bounds{0, 0, 639, 479};
    Lcg random{23};
    auto next = [&random]() { return random.Next(); };
    auto unit = [&]() { return static_cast<float>(next() % 1000000u) / 1000000.0f; };
    int pixels = 0;
    int groups[3] = {};
    for (int path = 0; path < 5; ++path) {
        gx::UseBaselineVectors(path == 2);
        gx::UseDividedUnitQAvx2(path == 1);
        gx::UseCheckedUnitSumsAvx2(path == 3);
        gx::UseAvx2Interpolation(path == 4);
        for (int n = 0; n < 60; ++n) {
            gx::ScreenVertex v[3];
            const float cx = 40.0f + 560.0f * unit(), cy = 40.0f + 400.0f * unit();
            const float size = n % 4 == 0 ? 300.0f : 8.0f + 60.0f * unit();
            for (gx::ScreenVertex& vertex : v) {
                vertex.x = cx + size * (2.0f * unit() - 1.0f);
                vertex.y = cy + size * (2.0f * unit() - 1.0f);
                vertex.invW = n % 3 == 0 ? 0.25f : 1.0f;
                for (int g = 0; g < 8; ++g) {
                    vertex.texCoord[g][0] = (4.0f * unit() - 2.0f) * vertex.invW;
                    vertex.texCoord[g][1] = (n % 5 == 0 ? 3000.0f : 1.0f) * unit();
                    vertex.texCoord[g][2] = 1.0f;
                }
                std::copy(vertex.texCoord[0], vertex.texCoord[0] + 3, vertex.texCoord[1]);
                vertex.texCoord[4][2] = 2.0f;
                if (n % 3 == 1) {
                    vertex.texCoord[6][2] = vertex.texCoord[7][2] = 2.0f;
                }
                if (n % 7 == 3) {
                    vertex.texCoord[5][0] = 3.0e38f;
                    vertex.texCoord[5][1] = n % 2 == 0 ? 0.0f / 0.0f : -3.0e38f;
                }
                if (n % 7 == 5) {
                    vertex.texCoord[5][0] = 0x1p-127f * unit();
                    vertex.texCoord[5][1] = 1.0e-38f;
                    vertex.texCoord[3][0] = n % 2 == 0 ? 0.0f : -0.0f;
                    vertex.texCoord[3][1] = -0.0f;
                }
            }
            v[n % 3].texCoord[2][2] = 0.5f + unit();
            gx::TriangleSetup t;
            if (!gx::SetUpTriangle(v[0], v[1], v[2], bounds, t)) {
                continue;
            }
            const std::string where =
                "triangle " + std::to_string(n) + " path " + std::to_string(path);
            gx::ForEachRowSpan(
                t, 0, 1, 0, [&](int y, int left, int right, int64_t* e, const int64_t* step) {
                    for (int x = left; x <= right && !::testing::Test::HasFatalFailure();
                         x += gx::kSpan) {
                        const int count = std::min(gx::kSpan, right - x + 1);
                        double w[3][gx::kSpan] = {};
                        for (int k = 0; k < count; ++k) {
                            for (int i = 0; i < 3; ++i) {
                                w[i][k] = static_cast<double>(e[i] + step[i] * (x - left + k)) *
                                          t.invArea;
                            }
                        }
                        CountGroups(w, count, groups);
                        ExpectCoordinatesAsInterpolate(t, w, count, 8,
                                                       where + " row " + std::to_string(y));
                        const double move = y % 5 == 0 ? 0x1p-12 : 0x1p-40;
                        for (int k = 0; k < count; k += 3) {
                            w[k % 3][k] *= 1.0 + move * (k % 2 == 0 ? 1 : -1);
                        }
                        CountGroups(w, count, groups);
                        ExpectCoordinatesAsInterpolate(t, w, count, 8,
                                                       where + " moved row " + std::to_string(y));
                        pixels += count;
                    }
                });
            if (HasFatalFailure()) {
                break;
            }
        }
    }
    gx::UseBaselineVectors(false);
    gx::UseDividedUnitQAvx2(false);
    gx::UseCheckedUnitSumsAvx2(false);
    gx::UseAvx2Interpolation(false);
    EXPECT_GT(pixels, 100000);
    // Every way is exercised: groups near 1 (most), of them groups summing
    // to exactly 1, and groups divided.
    EXPECT_GT(groups[1], pixels / 8);
    EXPECT_GT(groups[2], pixels / 40);
    EXPECT_LT(groups[2], groups[1]);
    EXPECT_GT(groups[0], pixels / 200);
}

// Coordinates whose weighted sum lies on or a few units beside the point
// half-way between two floats (one vertex a float's unit above the other
// two, weighed by about a half), so the float of s/q depends on whether q
// is exactly 1 or a unit off it: each group's weights sum to exactly 1 in
// all four lanes, in some, or in none (the third weight moved by up to two
// units). Six coordinates of different sizes (the glitter's taps, whose
// exact sums are converted straight) and two (checked as any others), also
// eight pixels at a time (AVX-512, where the processor has it).
// Every coordinate and its neighbour one pixel right must be
// Interpolate's, also with the exact sums' quotients checked (the way
// before); the cases must include some whose float changes with that unit
// of q.
TEST(GxUnitQTest, CoordinatesBesideAHalfwayPointInterpolateAsInterpolate) {
    Lcg random{91};
    auto next = [&random]() { return random.Next(); };
    int exactGroups = 0, mixedGroups = 0, turning = 0;
    for (int path = 0; path < 4; ++path) {
        gx::UseCheckedUnitSumsAvx2(path == 1);
        gx::UseAvx2Interpolation(path == 3);
        const int coords = path == 2 ? 2 : 6;
        for (int n = 0; n < 400 && !HasFatalFailure(); ++n) {
            // A float of 1-2 times 2^-10 to 2^10 (negative in some): each
            // coordinate's s and t run from a multiple of it to the next float.
            const float scale = std::ldexp(1.0f, static_cast<int>(next() % 21u) - 10);
            const float low = (n % 5 == 4 ? -1.0f : 1.0f) * scale *
                              (1.0f + static_cast<float>(next() % 1000000u) / 1000000.0f);
            gx::ScreenVertex v[3];
            for (int k = 0; k < 3; ++k) {
                v[k].invW = 1.0f;
                for (int g = 0; g < 6; ++g) {
                    // Each coordinate a float of its own and the next.
                    const float below =
                        g == 0 ? low : low * (1.0f + 0.125f * static_cast<float>(g));
                    const float above = std::nextafter(below, 2.0f * below);
                    v[k].texCoord[g][0] = k == 1 ? above : below;
                    v[k].texCoord[g][1] = k == 1 ? below : above;
                    v[k].texCoord[g][2] = 1.0f;
                }
            }
            gx::TriangleSetup t;
            t.v[0] = &v[0];
            t.v[1] = &v[1];
            t.v[2] = &v[2];
            t.stepX[0] = 0x1p-40;
            t.stepX[1] = -0x1p-40;
            double w[3][gx::kSpan] = {};
            for (int k = 0; k < gx::kSpan; ++k) {
                // The middle weight a half or a unit or two beside it; the
                // third what the first two leave of 1, in all four lanes of
                // the first group, in lanes 0 and 2 of the second, and moved
                // by up to two units in the others.
                const double first = static_cast<double>(next() % 1000000u + 1u) / 4.0e6;
                const int group = k / 4;
                w[1][k] = 0.5 + static_cast<double>(static_cast<int>(next() % 5u) - 2) * 0x1p-53;
                w[0][k] = first;
                w[2][k] = (1.0 - first) - w[1][k];
                const bool exact = group == 0 || (group == 1 && k % 2 == 0);
                if (!exact) {
                    const int units = static_cast<int>(next() % 5u) - 2;
                    w[2][k] += static_cast<double>(units) * 0x1p-54;
                }
            }
            for (int i = 0; i < gx::kSpan; i += 4) {
                int sums = 0;
                for (int k = i; k < i + 4; ++k) {
                    sums += (w[0][k] + w[1][k]) + w[2][k] == 1.0 ? 1 : 0;
                    for (int g = 0; g < coords; ++g) {
                        const double q = (w[0][k] + w[1][k]) + w[2][k];
                        const double s =
                            (w[0][k] * v[0].texCoord[g][0] + w[1][k] * v[1].texCoord[g][0]) +
                            w[2][k] * v[2].texCoord[g][0];
                        turning += static_cast<float>(s / q) != static_cast<float>(s) ? 1 : 0;
                    }
                }
                exactGroups += sums == 4 ? 1 : 0;
                mixedGroups += sums > 0 && sums < 4 ? 1 : 0;
            }
            ExpectCoordinatesAsInterpolate(
                t, w, gx::kSpan, coords,
                "case " + std::to_string(n) + " path " + std::to_string(path));
        }
    }
    gx::UseCheckedUnitSumsAvx2(false);
    gx::UseAvx2Interpolation(false);
    EXPECT_GT(exactGroups, 400);
    EXPECT_GT(mixedGroups, 200);
    EXPECT_GT(turning, 100);
}

}  // namespace
