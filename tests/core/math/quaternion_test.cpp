#include <gtest/gtest.h>

#include <cmath>

#include "core/math/Matrix4.h"
#include "core/math/Pose.h"
#include "core/math/Quaternion.h"
#include "core/math/SinCos.h"

namespace {

void ExpectQuat(const tquat& actual, float x, float y, float z, float w, float tolerance) {
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
    EXPECT_NEAR(actual.w, w, tolerance);
}

// q and −q are the same rotation; the matrix conversion picks one sign by its own rules.
void ExpectSameRotation(const tquat& actual, const tquat& expected, float tolerance) {
    const float dot = actual.x * expected.x + actual.y * expected.y + actual.z * expected.z +
                      actual.w * expected.w;
    const float sign = dot < 0.0f ? -1.0f : 1.0f;
    ExpectQuat(actual, sign * expected.x, sign * expected.y, sign * expected.z, sign * expected.w,
               tolerance);
}

TEST(Quaternion, HamiltonProductOfTheUnitAxes) {
    const tQuaternion i(1, 0, 0, 0);
    const tQuaternion j(0, 1, 0, 0);
    const tQuaternion k(0, 0, 1, 0);
    ExpectQuat(i * j, 0, 0, 1, 0, 0);
    ExpectQuat(j * k, 1, 0, 0, 0, 0);
    ExpectQuat(k * i, 0, 1, 0, 0, 0);
    ExpectQuat(j * i, 0, 0, -1, 0, 0);
    ExpectQuat(i * i, 0, 0, 0, -1, 0);
    const tQuaternion q(0.1f, 0.2f, 0.3f, 0.9f);
    ExpectQuat(tquat::Identity * q, 0.1f, 0.2f, 0.3f, 0.9f, 0);
    ExpectQuat(q * tquat::Identity, 0.1f, 0.2f, 0.3f, 0.9f, 0);
}

TEST(Quaternion, FromSetRotationMatrixIsTheRotationByMinusTheta) {
    struct Case {
        t4Vector axis;
        float theta;
    };
    // Small angles take the positive-trace branch; angles near π take the largest-diagonal
    // branch with each of the three axes leading.
    const Case cases[] = {
        {t4Vector(0, 0, 1, 0), 0.5f},        {t4Vector(1, 0, 0, 0), -1.0f},
        {!t4Vector(1, 2, 3, 0), 1.3f},       {t4Vector(1, 0, 0, 0), 3.0f},
        {t4Vector(0, 1, 0, 0), 3.0f},        {t4Vector(0, 0, 1, 0), 3.0f},
        {!t4Vector(1, 1, 0, 0), 3.1415927f}, {!t4Vector(-2, 1, 5, 0), 2.8f},
    };
    for (const Case& test : cases) {
        t4Matrix matrix;
        matrix.setRotation(test.axis, test.theta);
        const tQuaternion q(matrix);
        const float half = -0.5f * test.theta;
        const tQuaternion expected(std::sin(half) * test.axis.x, std::sin(half) * test.axis.y,
                                   std::sin(half) * test.axis.z, std::cos(half));
        ExpectSameRotation(q, expected, 2e-3f);
    }
}

TEST(Quaternion, ConversionOfHalfTurnsAndTies) {
    struct Case {
        float diagonal[3];
        tQuaternion expected;
    };
    // Half turns about X, Y and Z; the largest diagonal element selects the leading component.
    const Case cases[] = {
        {{1, -1, -1}, tQuaternion(1, 0, 0, 0)},
        {{-1, 1, -1}, tQuaternion(0, 1, 0, 0)},
        {{-1, -1, 1}, tQuaternion(0, 0, 1, 0)},
    };
    for (const Case& test : cases) {
        t4Matrix matrix = t4mat::Zero;
        for (int i = 0; i < 3; ++i) {
            matrix.m[i][i] = test.diagonal[i];
        }
        matrix.m[3][3] = 1;
        ExpectQuat(tQuaternion(matrix), test.expected.x, test.expected.y, test.expected.z,
                   test.expected.w, 0);
    }
}

TEST(Quaternion, SlerpEndPointsAreExactOnBothPaths) {
    const tQuaternion q1(0, 0, 0, 1);
    const tQuaternion far(0, 0, 0.70710677f, 0.70710677f);
    const tQuaternion near(0, 0, 0.01f, 0.99995f);
    for (const tQuaternion& q2 : {far, near}) {
        ExpectQuat(q1.slerp(0.0f, q2), q1.x, q1.y, q1.z, q1.w, 0);
        ExpectQuat(q1.slerp(1.0f, q2), q2.x, q2.y, q2.z, q2.w, 0);
    }
    // On the other hemisphere the shorter arc ends at −q2.
    const tQuaternion opposite(0, 0, -0.70710677f, -0.70710677f);
    ExpectQuat(q1.slerp(1.0f, opposite), 0, 0, 0.70710677f, 0.70710677f, 0);
}

TEST(Quaternion, SlerpMidpointAndAntipode) {
    const tQuaternion q1(0, 0, 0, 1);
    const tQuaternion quarterTurn(0, 0, 0.70710677f, 0.70710677f);
    // Halfway to a quarter turn about Z is an eighth turn.
    ExpectQuat(q1.slerp(0.5f, quarterTurn), 0, 0, std::sin(0.3926991f), std::cos(0.3926991f),
               5e-4f);

    const tQuaternion q(0.1f, -0.5f, 0.5f, 0.7f);
    const tQuaternion minusQ(-0.1f, 0.5f, -0.5f, -0.7f);
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        ExpectQuat(q.slerp(t, minusQ), q.x, q.y, q.z, q.w, 1e-6f);
    }
}

TEST(Quaternion, PrerotatetoTurnsOneDirectionOntoAnother) {
    // A right angle meets the clamp of the sine at 0.99999, which keeps the turn a quarter of a
    // degree short of 90°.
    const float clampedHalf = 0.5f * std::asin(0.99999f);
    tQuaternion q = tquat::Identity;
    q.prerotateto(t4Vector(1, 0, 0, 0), t4Vector(0, 1, 0, 0));
    ExpectQuat(q, 0, 0, std::sin(clampedHalf), std::cos(clampedHalf), 1e-3f);
    EXPECT_LT(q.z, 0.7065f);

    // Beyond a right angle the arcsine is folded: X onto (−1, 1, 0)/√2 is 135° about Z.
    q = tquat::Identity;
    q.prerotateto(t4Vector(1, 0, 0, 0), !t4Vector(-1, 1, 0, 0));
    ExpectQuat(q, 0, 0, std::sin(1.1780972f), std::cos(1.1780972f), 1e-3f);

    // The turn is applied on the left of the existing rotation.
    const tQuaternion start(0.5f, 0.5f, 0.5f, 0.5f);
    q = start;
    q.prerotateto(t4Vector(0, 0, 1, 0), t4Vector(1, 0, 0, 0));
    float sh;
    float ch;
    vkSinCos(0.5f * std::asin(0.99999f), sh, ch);
    const tQuaternion expected = tQuaternion(0, sh, 0, ch) * start;
    ExpectQuat(q, expected.x, expected.y, expected.z, expected.w, 1e-6f);
}

TEST(Quaternion, PrerotatetoLeavesParallelOppositeAndZeroDirectionsAlone) {
    const tQuaternion start(0.1f, 0.2f, 0.3f, 0.927f);
    const t4Vector pairs[][2] = {
        {t4Vector(1, 0, 0, 0), t4Vector(-1, 0, 0, 0)},
        {t4Vector(0, 0, 1, 0), t4Vector(0, 0, 2, 0)},
        {t4Vector(0, 0, 0, 0), t4Vector(0, 1, 0, 0)},
    };
    for (const auto& pair : pairs) {
        tQuaternion q = start;
        q.prerotateto(pair[0], pair[1]);
        ExpectQuat(q, start.x, start.y, start.z, start.w, 0);
    }
}

TEST(Pose, FromMatrixTakesTheOffsetRowAndTheRotation) {
    t4Matrix matrix;
    matrix.setRotation(t4Vector(0, 0, 1, 0), 0.8f);
    matrix.setOffset(t4Vector(1, 2, 3, 1));
    const tPose pose(matrix);
    EXPECT_TRUE(pose.position == t4Vector(1, 2, 3, 1));
    const tQuaternion expected(matrix);
    ExpectQuat(pose.rotation, expected.x, expected.y, expected.z, expected.w, 0);
}

TEST(Pose, IdentityConstants) {
    EXPECT_TRUE(tPose::Identity.position == t4vect::Origin);
    ExpectQuat(tPose::Identity.rotation, 0, 0, 0, 1, 0);
    ExpectQuat(tquat::Identity, 0, 0, 0, 1, 0);
}

}  // namespace
