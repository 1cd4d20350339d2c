#include "core/math/Quaternion.h"

#include <algorithm>
#include <cmath>

#include "core/math/Matrix4.h"
#include "core/math/SinCos.h"

constinit const tQuaternion tquat::Identity(0.0f, 0.0f, 0.0f, 1.0f);

tQuaternion tquat::operator*(const tquat& q) const {
    return tQuaternion(w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
                       w * q.z + z * q.w + x * q.y - y * q.x,
                       w * q.w - x * q.x - y * q.y - z * q.z);
}

tQuaternion::tQuaternion(const t4mat& matrix) {
    const auto& m = matrix.m;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0f) {
        const float s = std::sqrt(1.0f + trace);
        const float k = 0.5f / s;
        w = 0.5f * s;
        x = k * (m[1][2] - m[2][1]);
        y = k * (m[2][0] - m[0][2]);
        z = k * (m[0][1] - m[1][0]);
        return;
    }

    // Build from the largest diagonal element; strict comparisons keep the lower index on ties.
    int i = 0;
    if (m[1][1] > m[0][0]) {
        i = 1;
    }
    if (m[2][2] > m[i][i]) {
        i = 2;
    }
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const float s = std::sqrt(1.0f + (m[i][i] - m[j][j] - m[k][k]));
    const float f = (s == 0.0f) ? 0.0f : 0.5f / s;
    float q[3];
    q[i] = 0.5f * s;
    q[j] = f * (m[i][j] + m[j][i]);
    q[k] = f * (m[i][k] + m[k][i]);
    x = q[0];
    y = q[1];
    z = q[2];
    w = f * (m[j][k] - m[k][j]);
}

tQuaternion tquat::slerp(float t, const tquat& q2) const {
    float d = x * q2.x + y * q2.y + z * q2.z + w * q2.w;
    tquat to = q2;
    if (d < 0.0f) {
        // Take the shorter arc.
        d = -d;
        to = {-q2.x, -q2.y, -q2.z, -q2.w};
    }

    float k1;
    float k2;
    if (1.0f - d > 0.001f) {
        const float omega = static_cast<float>(std::acos(static_cast<double>(d)));
        // All three sines come from the same routine, so t = 0 and t = 1 land exactly on the end
        // points.
        float sinOmega;
        float sinFrom;
        float sinTo;
        float unusedCosine;
        vkSinCos(omega, sinOmega, unusedCosine);
        vkSinCos((1.0f - t) * omega, sinFrom, unusedCosine);
        vkSinCos(t * omega, sinTo, unusedCosine);
        k1 = sinFrom / sinOmega;
        k2 = sinTo / sinOmega;
    } else {
        // Nearly the same rotation: the sines vanish, so blend linearly.
        k1 = 1.0f - t;
        k2 = t;
    }
    return tQuaternion(k1 * x + k2 * to.x, k1 * y + k2 * to.y, k1 * z + k2 * to.z,
                       k1 * w + k2 * to.w);
}

void tquat::prerotateto(const t4Vector& a, const t4Vector& b) {
    t4Vector axis = a % b;
    const float length = ~axis;
    if (length == 0.0f) {
        return;
    }
    axis = axis / length;
    // The cross product's length is the sine of the angle between the (unit) directions; the
    // clamp keeps asin away from its vertical tangent.
    const float sine = std::min(length, 0.99999f);
    const float angle = (a * b >= 0.0f) ? std::asin(sine) : kVkPi - std::asin(sine);

    float sh;
    float ch;
    vkSinCos(0.5f * angle, sh, ch);
    const tquat turn = {axis.x * sh, axis.y * sh, axis.z * sh, ch};
    *this = turn * *this;
}
