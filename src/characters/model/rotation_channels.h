#pragma once

// Rotation channels of the animation banks: three values, each an angle in
// quarter turns, whose parabolic sines and cosines build a unit quaternion
// as hyperspherical coordinates. The closed form keeps trigonometric calls
// out of the per-bone work; the content tool inverts it when it encodes.

#include <cmath>
#include <cstdint>

#include "core/math/Quaternion.h"

namespace rotchan {

// Largest magnitude taken as is: floor stays exact and the integer below
// never overflows. Larger values (and NaN) are clamped, since only damaged
// data reaches them.
constexpr float kMaxQuarterTurns = 1048576.0f;

// The sine s and cosine k of c quarter turns: s follows a parabola through
// each half turn, k = sqrt(1 - s^2) with the quadrant's sign.
inline void QuarterTurnSinCos(float c, float& s, float& k) {
    if (!(c >= -kMaxQuarterTurns)) {
        c = -kMaxQuarterTurns;  // also NaN
    } else if (c > kMaxQuarterTurns) {
        c = kMaxQuarterTurns;
    }
    const auto n = static_cast<int32_t>(std::floor(c));
    const int32_t h = n >> 1;  // arithmetic: floor(n / 2)
    const float t = c - 2.0f * static_cast<float>(h);
    s = (n & 2) == 0 ? t * (2.0f - t) : t * (t - 2.0f);
    const float kk = 1.0f - s * s;
    k = kk > 0.0f ? std::sqrt(kk) : 0.0f;
    if (((n + 1) & 2) != 0) {
        k = -k;
    }
}

// The unit quaternion of three rotation channel values.
inline tQuaternion Decode(const float* c) {
    float s0, k0, s1, k1, s2, k2;
    QuarterTurnSinCos(c[0], s0, k0);
    QuarterTurnSinCos(c[1], s1, k1);
    QuarterTurnSinCos(c[2], s2, k2);
    return tQuaternion(k0, s0 * s1 * k2, s0 * k1, s0 * s1 * s2);
}

}  // namespace rotchan
