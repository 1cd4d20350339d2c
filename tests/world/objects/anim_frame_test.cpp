// Animation channels and frames: the segment search and its cache, the
// cubic at absolute time, rates of change, the mesh matrix and the fast
// sine and cosine.

#include <gtest/gtest.h>

#include <cmath>

#include "support/anim_record_fixture.h"
#include "world/cAnimFrame.h"
#include "world/fsincos.h"

namespace {

using animtest::AddChannel;
using animtest::Linear;

constexpr float kPi = 3.14159265f;

TEST(AnimFrame, SegmentSearchUsesTheCacheThenTheNextThenTheStart) {
    // Channel 2: value t on [0, 1), 2t on [1, 2).
    tAnimRecord record;
    AddChannel(record, 2, {Linear(0.0f, 1.0f, 1.0f, 0.0f), Linear(1.0f, 2.0f, 2.0f, 0.0f)});
    cAnimFrame frame;
    frame.setAnimRecord(&record);
    struct Step {
        float t;
        float value;
        int32_t segment;
    };
    // In this order: 0.5 in segment 0, 1.5 by the next-segment step, 0.25
    // by a search from the start, 5.0 and -1.0 beyond both ends.
    const Step steps[] = {
        {0.5f, 0.5f, 0},   {1.5f, 3.0f, 1}, {0.25f, 0.25f, 0},   {5.0f, 10.0f, 1},
        {-1.0f, -1.0f, 0}, {1.0f, 2.0f, 1}, {0.999f, 0.999f, 0},
    };
    for (const Step& step : steps) {
        frame.update(step.t);
        EXPECT_FLOAT_EQ(frame.m_values[2], step.value) << "t " << step.t;
        EXPECT_EQ(frame.m_segmentIndex[0], step.segment) << "t " << step.t;
    }
}

TEST(AnimFrame, NextSegmentLeavesTheIndexOnTheSegmentUsed) {
    cAnimChannel channel;
    channel.m_segments = {Linear(0, 1, 0, 0), Linear(1, 2, 0, 1), Linear(2, 3, 0, 2)};
    struct Case {
        int32_t index;
        float t;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 1.5f, 1},                 // the next one holds t
        {0, 2.5f, 2},                 // two ahead: searched from the start
        {2, 0.5f, 0},                 // no next: searched from the start
        {1, 9.0f, 2},                 // after the last: the last
        {-1, 0.5f, 0}, {7, 1.5f, 1},  // an index from elsewhere is searched again
    };
    for (const Case& c : cases) {
        int32_t index = c.index;
        const tAnimSegment& used = channel.nextSegment(index, c.t);
        EXPECT_EQ(index, c.expected) << c.index << " at " << c.t;
        EXPECT_EQ(&used, &channel.m_segments[static_cast<size_t>(c.expected)]);
    }
}

TEST(AnimFrame, CubicOfAbsoluteTimeAndItsRates) {
    tAnimRecord record;
    tAnimSegment cubic;
    cubic.m_a = 1.0f;
    cubic.m_b = 2.0f;
    cubic.m_c = 3.0f;
    cubic.m_d = 4.0f;
    cubic.m_start = 1.0f;
    cubic.m_end = 2.0f;
    AddChannel(record, 0, {Linear(0.0f, 1.0f, 0.0f, 0.0f), cubic});
    AddChannel(record, 4, {Linear(0.0f, 2.0f, 90.0f, 0.0f)});
    cAnimFrame frame;
    frame.setAnimRecord(&record);
    frame.update(1.5f);
    // Not relative to the segment's start: t is 1.5 itself.
    EXPECT_FLOAT_EQ(frame.m_values[0], 16.375f);
    EXPECT_FLOAT_EQ(frame.m_values[4], 135.0f);
    t4Vector linear;
    t4Vector angular;
    frame.getDeriv(1.5f, linear, angular);
    EXPECT_FLOAT_EQ(linear.x, 15.75f);
    EXPECT_EQ(linear.y, 0.0f);
    EXPECT_EQ(linear.w, 0.0f);
    EXPECT_FLOAT_EQ(angular.y, -90.0f);
    EXPECT_EQ(angular.x, 0.0f);
    EXPECT_EQ(angular.z, 0.0f);
    EXPECT_EQ(frame.getStartTime(), 0.0f);
}

TEST(AnimFrame, DefaultsUnitScaleAndStartTime) {
    tAnimRecord record;
    const float defaults[6] = {10.0f, 20.0f, 30.0f, 0.0f, 0.0f, 90.0f};
    for (int i = 0; i < 6; ++i) {
        record.m_defaults[i] = defaults[i];
    }
    cMeshAnimFrame frame;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(frame.m_matrix.m[r][c], r == c ? 1.0f : 0.0f);
        }
    }
    frame.m_values[12] = 7.0f;
    frame.setAnimRecord(&record);
    EXPECT_EQ(frame.getStartTime(), 0.0f);
    frame.update(3.0f);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(frame.m_values[i], defaults[i]) << i;
    }
    for (int i = 6; i < 9; ++i) {
        EXPECT_EQ(frame.m_values[i], 1.0f) << i;
    }
    EXPECT_EQ(frame.m_values[12], 7.0f);  // channels beyond 8 keep theirs
    // A quarter turn about z, the angle negated: x goes to y's row.
    const float expected[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(frame.m_matrix.m[r][c], expected[r][c], 2e-3f) << r << "," << c;
        }
    }
}

TEST(AnimFrame, MeshMatrixScalesRowsAndTranslates) {
    tAnimRecord record;
    AddChannel(record, 1, {Linear(2.0f, 4.0f, 5.0f, 0.0f)});  // y = 5t
    AddChannel(record, 6, {Linear(2.0f, 4.0f, 0.0f, 2.0f)});  // x scale 2
    AddChannel(record, 8, {Linear(2.0f, 4.0f, 0.0f, 3.0f)});  // z scale 3
    cMeshAnimFrame frame;
    frame.setAnimRecord(&record);
    EXPECT_EQ(frame.getStartTime(), 2.0f);
    frame.update(3.0f);
    const float expected[4][4] = {{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 3, 0}, {0, 15, 0, 1}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(frame.m_matrix.m[r][c], expected[r][c], 1e-6f) << r << "," << c;
        }
    }
}

TEST(FastSineCosine, FoldsEveryQuadrant) {
    struct Case {
        float angle;
        float sine;
        float cosine;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f},
        {-kPi / 2, -1.0f, 0.0f},
        {kPi / 2, 1.0f, 0.0f},
        {kPi, 0.0f, -1.0f},
        {-kPi, 0.0f, -1.0f},
        {kPi / 6, 0.5f, 0.8660254f},
        {7 * kPi / 6, -0.5f, -0.8660254f},
        {-kPi / 6 + 4 * kPi, -0.5f, 0.8660254f},
        {5 * kPi / 3, -0.8660254f, 0.5f},
    };
    for (const Case& c : cases) {
        float s = 9.0f;
        float co = 9.0f;
        fsincos(c.angle, s, co);
        EXPECT_NEAR(s, c.sine, 2e-3f) << c.angle;
        EXPECT_NEAR(co, c.cosine, 2e-3f) << c.angle;
    }
    // The fold maps pi to 0 exactly.
    float s = 1.0f;
    float co = 0.0f;
    fsincos(kPi, s, co);
    EXPECT_EQ(s, 0.0f);
}

TEST(FastSineCosine, StaysCloseAcrossManyTurns) {
    for (float angle = -40.0f; angle <= 40.0f; angle += 0.01f) {
        float s = 0.0f;
        float c = 0.0f;
        fsincos(angle, s, c);
        ASSERT_NEAR(s, std::sin(angle), 2e-3f) << angle;
        ASSERT_NEAR(c, std::cos(angle), 2e-3f) << angle;
    }
}

}  // namespace
