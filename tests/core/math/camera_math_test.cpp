#include <gtest/gtest.h>

#include <cmath>

#include "core/math/CameraMath.h"

namespace {

constexpr float kPi = 3.14159265f;

TEST(CameraMath, PitchYawFromVectorCoversEveryQuadrant) {
    struct Case {
        t4Vector v;
        float first;
        float second;
    };
    const Case cases[] = {
        {t4Vector(1, 1, 0, 0), -kPi / 4, 0},
        {t4Vector(-1, 1, 0, 0), -3 * kPi / 4, 0},
        {t4Vector(-1, -1, 0, 0), -5 * kPi / 4, 0},
        {t4Vector(1, -1, 0, 0), -7 * kPi / 4, 0},
        {t4Vector(0, -1, 0, 0), -3 * kPi / 2, 0},
        {t4Vector(0, 1, 1, 0), -kPi / 2, kPi / 4},
        {t4Vector(2, 0, -2, 0), 0, -kPi / 4},
        {t4Vector(-3, 0, 0, 0), -kPi, 0},
        // A zero vector: both near-zero guards apply and nothing divides by zero.
        {t4Vector(0, 0, 0, 0), 0, 0},
    };
    for (const Case& test : cases) {
        float first;
        float second;
        cCameraMath::calcPitchYawFromVector(test.v, first, second);
        EXPECT_NEAR(first, test.first, 2e-6f) << test.v.x << "," << test.v.y << "," << test.v.z;
        EXPECT_NEAR(second, test.second, 2e-6f) << test.v.x << "," << test.v.y << "," << test.v.z;
        EXPECT_LE(first, 0.0f);
        EXPECT_GT(first, -2 * kPi);
    }
}

TEST(CameraMath, QuaternionFromYawPitchRollSingleAngles) {
    struct Case {
        float yaw;
        float pitch;
        float roll;
        tQuaternion expected;
    };
    const Case cases[] = {
        {0.3f, 0, 0, tQuaternion(0, 0, std::sin(0.15f), std::cos(0.15f))},
        {0, 0.8f, 0, tQuaternion(0, std::sin(0.4f), 0, std::cos(0.4f))},
        {0, 0, -1.2f, tQuaternion(std::sin(-0.6f), 0, 0, std::cos(-0.6f))},
        {0, 0, 0, tQuaternion(0, 0, 0, 1)},
    };
    for (const Case& test : cases) {
        tQuaternion q;
        cCameraMath::calcQuatFromYawPitchRoll(&q, test.yaw, test.pitch, test.roll);
        EXPECT_NEAR(q.x, test.expected.x, 2e-4f);
        EXPECT_NEAR(q.y, test.expected.y, 2e-4f);
        EXPECT_NEAR(q.z, test.expected.z, 2e-4f);
        EXPECT_NEAR(q.w, test.expected.w, 1.2e-3f);
    }
}

TEST(CameraMath, CombinedAnglesComposeRollPitchYawInThatOrder) {
    const float yaw = 0.7f;
    const float pitch = -0.4f;
    const float roll = 1.1f;
    tQuaternion qYaw;
    tQuaternion qPitch;
    tQuaternion qRoll;
    tQuaternion combined;
    cCameraMath::calcQuatFromYawPitchRoll(&qYaw, yaw, 0, 0);
    cCameraMath::calcQuatFromYawPitchRoll(&qPitch, 0, pitch, 0);
    cCameraMath::calcQuatFromYawPitchRoll(&qRoll, 0, 0, roll);
    cCameraMath::calcQuatFromYawPitchRoll(&combined, yaw, pitch, roll);
    const tQuaternion product = qRoll * qPitch * qYaw;
    EXPECT_NEAR(combined.x, product.x, 1e-6f);
    EXPECT_NEAR(combined.y, product.y, 1e-6f);
    EXPECT_NEAR(combined.z, product.z, 1e-6f);
    EXPECT_NEAR(combined.w, product.w, 1e-6f);
}

TEST(CameraMath, CamAxisIdentityRowsMapCameraAxesToViewAxes) {
    const float expected[4][4] = {{0, 0, 1, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(cCameraMath::CamAxisIdentity.m[r][c], expected[r][c]);
        }
    }
}

}  // namespace
