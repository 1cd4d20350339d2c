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
