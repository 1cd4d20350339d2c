#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/math/CatmullRomSpline.h"

namespace {

// Six points on distinct x with varied y and w, so that the blend of each component shows.
std::unique_ptr<CatmullRomSpline> MakeSixPoints(bool looping) {
    auto curve = std::make_unique<CatmullRomSpline>();
    const float ys[] = {0, 2, -1, 4, 3, 1};
    for (int i = 0; i < 6; ++i) {
        curve->mPoints[curve->mNumPoints++] =
            t4Vector(static_cast<float>(i * 10), ys[i], static_cast<float>(-i), 1.0f + i);
    }
    curve->mLooping = looping ? 1 : 0;
    return curve;
}

void ExpectVector(const t4vect& actual, const t4vect& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

TEST(CatmullRom, OpenCurveRunsFromPointOneToPointFour) {
    const auto curve = MakeSixPoints(false);
    const t4Vector* p = curve->mPoints;
    ExpectVector(curve->evaluatePoint(0.0f), p[1], 0);
    ExpectVector(curve->evaluatePoint(1.0f), p[4], 1e-5f);

    // t = 0.5 is the middle of segment 1 of three: (−P1 + 9·P2 + 9·P3 − P4) / 16.
    const t4Vector middle = (p[2] * 9.0f + p[3] * 9.0f - p[1] - p[4]) * (1.0f / 16.0f);
    t4Vector out;
    curve->evaluatePoint(out, 0.5f);
    ExpectVector(out, middle, 1e-5f);

    // Segment boundaries land on the points in between.
    ExpectVector(curve->evaluatePoint(1.0f / 3.0f), p[2], 1e-4f);
    ExpectVector(curve->evaluatePoint(2.0f / 3.0f), p[3], 1e-4f);
}

TEST(CatmullRom, LoopingCurveWrapsAndHasOneSegmentPerPoint) {
    const auto curve = MakeSixPoints(true);
    const t4Vector* p = curve->mPoints;
    ExpectVector(curve->evaluatePoint(0.0f), p[1], 0);
    ExpectVector(curve->evaluatePoint(1.0f), p[1], 0);
    ExpectVector(curve->evaluatePoint(0.5f), p[4], 1e-5f);
    // The last segment runs from point 0 back round to point 1, through the wrapped neighbours.
    ExpectVector(curve->evaluatePoint(5.0f / 6.0f), p[0], 1e-4f);
    ExpectVector(curve->evaluatePoint(1.25f), curve->evaluatePoint(0.25f), 1e-5f);
    ExpectVector(curve->evaluatePoint(-0.75f), curve->evaluatePoint(0.25f), 1e-5f);
}

TEST(CatmullRom, SubSegmentEndsAreItsMiddlePoints) {
    const auto curve = MakeSixPoints(false);
    const t4Vector* p = curve->mPoints;
    for (int i = 0; i < 6; ++i) {
        t4Vector start;
        t4Vector end;
        curve->evaluateSubSegmentPoint(start, i, 0.0f);
        curve->evaluateSubSegmentPoint(end, i, 1.0f);
        // Indices wrap on open curves too.
        ExpectVector(start, p[(i + 1) % 6], 1e-5f);
        ExpectVector(end, p[(i + 2) % 6], 1e-5f);
    }
}

TEST(CatmullRom, DegenerateCurvesStayInsideThePointArray) {
    auto curve = std::make_unique<CatmullRomSpline>();
    ExpectVector(curve->evaluatePoint(0.5f), t4Vector(0, 0, 0, 0), 0);

    // Fewer than four points on an open curve is unsupported but harmless.
    curve->mPoints[0] = t4Vector(1, 1, 1, 1);
    curve->mPoints[1] = t4Vector(2, 2, 2, 2);
    curve->mNumPoints = 2;
    for (float t : {0.0f, 0.5f, 1.0f}) {
        const t4Vector out = curve->evaluatePoint(t);
        EXPECT_TRUE(std::isfinite(out.x)) << t;
    }

    // A count beyond the array reads only the array.
    for (int i = 0; i < CatmullRomSpline::kMaxPoints; ++i) {
        curve->mPoints[i] = t4Vector(static_cast<float>(i), 0, 0, 1);
    }
    curve->mNumPoints = 5000;
    EXPECT_NEAR(curve->evaluatePoint(1.0f).x, 510.0f, 1e-3f);

    // Parameters far outside the curve pick a segment in range; the segment index wraps in 64
    // bits, so even the extreme indices give the wrapped points.
    for (float t : {1e30f, -1e30f, 7.5f}) {
        EXPECT_TRUE(std::isfinite(curve->evaluatePoint(t).x)) << t;
    }
    const t4Vector notANumber = curve->evaluatePoint(std::nanf(""));
    EXPECT_TRUE(std::isnan(notANumber.x));
    t4Vector out;
    curve->evaluateSubSegmentPoint(out, 2147483647, 0.0f);
    EXPECT_EQ(out.x, 0.0f);
    curve->evaluateSubSegmentPoint(out, -2147483647 - 1, 0.0f);
    EXPECT_EQ(out.x, 1.0f);
}

}  // namespace
