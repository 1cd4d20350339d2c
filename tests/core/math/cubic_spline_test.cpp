#include <gtest/gtest.h>

#include "core/math/CubicSpline.h"
#include "core/math/CubicSpline3D.h"

namespace {

constexpr float kKnotX[] = {0.0f, 1.0f, 2.5f, 3.0f, 4.5f};
constexpr float kKnotY[] = {1.0f, 3.0f, 2.0f, 5.0f, 4.0f};

void FillFiveKnots(cCubicSplineInterpolant& spline) {
    spline.initAsNatural(5);
    for (int i = 0; i < 5; ++i) {
        spline.addPoint(kKnotX[i], kKnotY[i]);
    }
}

TEST(CubicSpline, FiveKnotsGiveTheNaturalSplineSegments) {
    cCubicSplineInterpolant spline;
    FillFiveKnots(spline);
    ASSERT_TRUE(spline.isComputed());
    ASSERT_EQ(spline.getSegmentCount(), 4);

    const float expected[4][5] = {
        {-1.24731f, 0.0f, 3.24731f, 1.0f, 0.0f},
        {2.41816f, -3.74194f, -0.49462f, 3.0f, 1.0f},
        {-8.68817f, 7.13979f, 4.60215f, 2.0f, 2.5f},
        {1.30944f, -5.89247f, 5.22581f, 5.0f, 3.0f},
    };
    const cCSICubicSpline* segments = spline.getSegments();
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(segments[j].d, expected[j][0], 1e-4f) << j;
        EXPECT_NEAR(segments[j].c, expected[j][1], 1e-4f) << j;
        EXPECT_NEAR(segments[j].b, expected[j][2], 1e-4f) << j;
        EXPECT_EQ(segments[j].a, expected[j][3]) << j;
        EXPECT_EQ(segments[j].start, expected[j][4]) << j;
    }
    EXPECT_EQ(spline.getEndX(), 4.5f);

    unsigned int cache = 0;
    EXPECT_NEAR(spline.evaluate(0.5f, &cache), 2.46774f, 1e-4f);
}

TEST(CubicSpline, PassesThroughEveryKnot) {
    cCubicSplineInterpolant spline;
    FillFiveKnots(spline);
    for (int i = 0; i < 5; ++i) {
        unsigned int cache = 0;
        EXPECT_NEAR(spline.evaluate(kKnotX[i], &cache), kKnotY[i], 1e-5f) << i;
    }
}

TEST(CubicSpline, CacheFollowsTheSegmentUsed) {
    cCubicSplineInterpolant spline;
    FillFiveKnots(spline);
    struct Case {
        float x;
        unsigned int cacheBefore;
        unsigned int cacheAfter;
    };
    const Case cases[] = {
        {0.5f, 0, 0},   // inside the cached segment
        {1.0f, 0, 0},   // a shared knot stays in the lower segment...
        {1.0f, 1, 1},   // ...unless the cache already points at the upper one
        {1.5f, 0, 1},   // just past the cached segment: the next one
        {2.7f, 0, 2},   // further on: search
        {4.0f, 0, 3},   // search to the last segment
        {9.0f, 0, 3},   // beyond the end: the last segment, extrapolated
        {9.0f, 2, 3},   // beyond the end from the last-but-one segment
        {-2.0f, 3, 0},  // before the start: the first segment, extrapolated
        {2.0f, 3, 1},   // below the cached segment: search
        {0.2f, 2, 0},   // below the second segment's start: the first
        {3.5f, 77, 3},  // a stale cache beyond the segments counts as the last one
    };
    for (const Case& test : cases) {
        unsigned int cache = test.cacheBefore;
        const float fromCache = spline.evaluate(test.x, &cache);
        EXPECT_EQ(cache, test.cacheAfter) << test.x << " from " << test.cacheBefore;
        EXPECT_EQ(fromCache, spline.getSegments()[test.cacheAfter].evaluate(test.x));
    }
}

TEST(CubicSpline, TwoKnotsMakeALineExtrapolatedBothWays) {
    cCubicSplineInterpolant spline;
    spline.initAsNatural(2);
    spline.addPoint(0.0f, 0.0f);
    spline.addPoint(2.0f, 4.0f);
    for (float x : {-1.0f, 0.0f, 1.0f, 2.0f, 3.0f}) {
        unsigned int cache = 0;
        EXPECT_NEAR(spline.evaluate(x, &cache), 2.0f * x, 1e-6f) << x;
        EXPECT_EQ(cache, 0u);
    }
}

TEST(CubicSpline, AddingAgainAfterTheLastKnotReplacesIt) {
    cCubicSplineInterpolant spline;
    FillFiveKnots(spline);
    spline.addPoint(5.0f, 0.0f);

    cCubicSplineInterpolant reference;
    reference.initAsNatural(5);
    for (int i = 0; i < 4; ++i) {
        reference.addPoint(kKnotX[i], kKnotY[i]);
    }
    reference.addPoint(5.0f, 0.0f);

    EXPECT_EQ(spline.getEndX(), 5.0f);
    for (float x : {0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f}) {
        unsigned int cacheA = 0;
        unsigned int cacheB = 0;
        EXPECT_EQ(spline.evaluate(x, &cacheA), reference.evaluate(x, &cacheB)) << x;
    }
}

TEST(CubicSpline, UnusableKnotCountsLeaveItEmpty) {
    for (int count : {-1, 0, 1, 257, 1000}) {
        cCubicSplineInterpolant spline;
        spline.initAsNatural(count);
        EXPECT_FALSE(spline.isAllocated()) << count;
        for (int i = 0; i < 300; ++i) {
            spline.addPoint(static_cast<float>(i), 1.0f);
        }
        EXPECT_FALSE(spline.isComputed()) << count;
        unsigned int cache = 0;
        EXPECT_EQ(spline.evaluate(1.0f, &cache), 0.0f) << count;
    }

    cCubicSplineInterpolant largest;
    largest.initAsNatural(cCubicSplineInterpolant::kMaxKnots);
    for (int i = 0; i < cCubicSplineInterpolant::kMaxKnots; ++i) {
        largest.addPoint(static_cast<float>(i), static_cast<float>(i % 3));
    }
    ASSERT_TRUE(largest.isComputed());
    unsigned int cache = 0;
    EXPECT_NEAR(largest.evaluate(254.0f, &cache), 254 % 3, 1e-4f);
    EXPECT_EQ(cache, 253u);
}

TEST(CubicSpline, EvaluatesToZeroUntilTheLastKnotAndAfterPurge) {
    cCubicSplineInterpolant spline;
    unsigned int cache = 0;
    EXPECT_EQ(spline.evaluate(1.0f, &cache), 0.0f);
    spline.initAsNatural(3);
    spline.addPoint(0.0f, 5.0f);
    spline.addPoint(1.0f, 6.0f);
    EXPECT_FALSE(spline.isComputed());
    EXPECT_EQ(spline.evaluate(0.5f, &cache), 0.0f);
    spline.addPoint(2.0f, 7.0f);
    EXPECT_NEAR(spline.evaluate(0.5f, &cache), 5.5f, 1e-6f);

    spline.purge();
    EXPECT_FALSE(spline.isComputed());
    EXPECT_FALSE(spline.isAllocated());
    EXPECT_EQ(spline.evaluate(0.5f, &cache), 0.0f);

    // Initialising again starts a fresh curve.
    spline.initAsNatural(2);
    spline.addPoint(0.0f, 1.0f);
    spline.addPoint(1.0f, 1.0f);
    EXPECT_NEAR(spline.evaluate(0.5f, &cache), 1.0f, 1e-6f);
}

TEST(CubicSpline3D, ReproducesALineInXAndKeepsWAtOne) {
    cCubicSpline3D curve;
    curve.init(4);
    for (int i = 0; i < 4; ++i) {
        const float t = static_cast<float>(i);
        curve.addPoint(t4Vector(t, 0, 0, 7), t);
    }
    unsigned int cache = 0;
    for (float t : {0.0f, 0.5f, 1.5f, 2.25f, 3.0f, 4.0f}) {
        const t4Vector p = curve.evaluate(t, &cache);
        EXPECT_NEAR(p.x, t, 1e-5f) << t;
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_EQ(p.w, 1.0f);
    }
    curve.purge();
    EXPECT_FALSE(curve.curve(0).isAllocated());
}

}  // namespace
