#include "core/math/CameraMath.h"

#include <cmath>

#include "core/math/SinCos.h"

constinit const t4mat cCameraMath::CamAxisIdentity = {{
    {0.0f, 0.0f, 1.0f, 0.0f},
    {-1.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 1.0f},
}};

namespace {

// The single-precision value 9.99999997e-07.
constexpr float kTiny = 0.000001f;

}  // namespace

void cCameraMath::calcPitchYawFromVector(const t4Vector& v, float& first, float& second) {
    const float x = std::fabs(v.x) < kTiny ? kTiny : v.x;
    first = std::atan(v.y / x);

    float horizontal = std::sqrt(x * x + v.y * v.y);
    if (std::fabs(horizontal) < kTiny) {
        horizontal = kTiny;
    }
    second = std::atan(v.z / horizontal);

    // atan alone only covers the right half plane; fold the quadrant in. The tests overlap on
    // the axes and the first that matches wins.
    if (v.y >= 0.0f && x >= 0.0f) {
        first = -first;
    } else if (v.y >= 0.0f && x <= 0.0f) {
        first = -kVkPi - first;
    } else if (v.y <= 0.0f && x <= 0.0f) {
        first = -kVkPi - first;
    } else if (v.y <= 0.0f && x >= 0.0f) {
        first = -kVkTwoPi - first;
    }
}

void cCameraMath::calcQuatFromYawPitchRoll(tquat* out, float yaw, float pitch, float roll) {
    float sy;
    float cy;
    float sp;
    float cp;
    float sr;
    float cr;
    vkSinCos(yaw * 0.5f, sy, cy);
    vkSinCos(pitch * 0.5f, sp, cp);
    vkSinCos(roll * 0.5f, sr, cr);

    out->x = sr * cp * cy + cr * sp * sy;
    out->y = cr * sp * cy - sr * cp * sy;
    out->z = cr * cp * sy + sr * sp * cy;
    out->w = cr * cp * cy - sr * sp * sy;
}

void cCameraMath::calcCamMat(const tPose& pose, t4Matrix* out) {
    const float x = pose.rotation.x;
    const float y = pose.rotation.y;
    const float z = pose.rotation.z;
    const float w = pose.rotation.w;

    t4mat rotation = {{
        {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y), 0.0f},
        {2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x), 0.0f},
        {2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y), 0.0f},
        {0.0f, 0.0f, 0.0f, 1.0f},
    }};

    // operator*= multiplies from the left, so this is rotation × axis matrix.
    t4mat view = CamAxisIdentity;
    view *= rotation;

    // Row-vector product of (−p, 1) with the rows just made; row 3 is still (0, 0, 0, 1).
    const float px = -pose.position.x;
    const float py = -pose.position.y;
    const float pz = -pose.position.z;
    float translation[4];
    for (int c = 0; c < 4; ++c) {
        translation[c] = px * view.m[0][c] + py * view.m[1][c] + pz * view.m[2][c] + view.m[3][c];
    }
    for (int c = 0; c < 4; ++c) {
        view.m[3][c] = translation[c];
    }
    *out = view;
}
