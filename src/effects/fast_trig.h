#pragma once

// The engine's quick sine and cosine: the angle is reduced modulo 2π, folded
// into [0, π/2] by quadrant and evaluated with a short polynomial; the
// quadrant gives the sign.

#include <cmath>

namespace fast_trig {

inline constexpr float kPi = 3.14159265f;
inline constexpr float kHalfPi = 1.5707964f;
inline constexpr float kTwoPi = 6.2831855f;

inline float SinPoly(float x) {
    const float x2 = x * x;
    return x * (1.0f + x2 * (0.00761f * x2 - 0.16605f));
}

inline float CosPoly(float x) {
    const float x2 = x * x;
    return 1.0f + x2 * (0.03705f * x2 - 0.4967f);
}

// Sine; a non-finite angle gives 0.
inline float Sin(float angle) {
    if (!std::isfinite(angle)) {
        return 0.0f;
    }
    const bool negative = angle < 0.0f;
    float x = std::fmod(std::fabs(angle), kTwoPi);
    float s = 0.0f;
    if (x <= kHalfPi) {
        s = SinPoly(x);
    } else if (x <= kPi) {
        s = SinPoly(kPi - x);
    } else if (x <= kPi + kHalfPi) {
        s = -SinPoly(x - kPi);
    } else {
        s = -SinPoly(kTwoPi - x);
    }
    return negative ? -s : s;
}

// Cosine; a non-finite angle gives 1.
inline float Cos(float angle) {
    if (!std::isfinite(angle)) {
        return 1.0f;
    }
    const float x = std::fmod(std::fabs(angle), kTwoPi);
    if (x <= kHalfPi) {
        return CosPoly(x);
    }
    if (x <= kPi) {
        return -CosPoly(kPi - x);
    }
    if (x <= kPi + kHalfPi) {
        return -CosPoly(x - kPi);
    }
    return CosPoly(kTwoPi - x);
}

}  // namespace fast_trig
