/*
 * Computes in float32 for the input-map language. Most functions work in double and round once
 * through narrow, while sin and cos reduce the angle to one turn, fold it into a quarter turn and
 * evaluate short polynomials. Nothing here keeps state, so equal arguments take the same path
 * wherever they are called from.
 */
#include "dance/input/input_functions.h"

#include <cmath>
#include <limits>

namespace inputfn {

namespace {

// The float32 values of pi, its half and three halves, and of 2 pi in double.
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kThreeHalfPi = 4.712389f;
constexpr double kTwoPiOfFloat = 6.2831854820251465;

// Polynomial approximations of sine and cosine on [0, pi/2]; every step is
// float32 (the build never fuses a multiply into an add).
float sinPoly(float z) {
    const float z2 = z * z;
    return z * (1.0f + z2 * (0.00761f * z2 - 0.16605f));
}

float cosPoly(float z) {
    const float z2 = z * z;
    return 1.0f + z2 * (0.03705f * z2 - 0.4967f);
}

// fmod keeps the sign of its input, so the result lies within one turn either side of zero; sin
// and cos therefore fold its absolute value.
float reduceTurn(float a) {
    return narrow(std::fmod(static_cast<double>(a), kTwoPiOfFloat));
}

}  // namespace

// The range is tested before the cast because converting an out-of-range double to float is
// undefined. NaN fails both tests and passes through the cast.
float narrow(double value) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (value > kLargest) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -kLargest) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

// When either argument is NaN the comparison is false and b is returned; min behaves the same way.
float max(float a, float b) {
    return a > b ? a : b;
}
float min(float a, float b) {
    return a < b ? a : b;
}
float pow(float a, float b) {
    return narrow(std::pow(static_cast<double>(a), static_cast<double>(b)));
}
float atan2(float a, float b) {
    return narrow(std::atan2(static_cast<double>(a), static_cast<double>(b)));
}
float atan(float a) {
    return narrow(std::atan(static_cast<double>(a)));
}
float exp(float a) {
    return narrow(std::exp(static_cast<double>(a)));
}
float log(float a) {
    return narrow(std::log(static_cast<double>(a)));
}
float floor(float a) {
    return narrow(std::floor(static_cast<double>(a)));
}
float ceil(float a) {
    return narrow(std::ceil(static_cast<double>(a)));
}
float sqrt(float a) {
    return narrow(std::sqrt(static_cast<double>(a)));
}
float abs(float a) {
    return std::fabs(a);
}

float sin(float a) {
    const float r = reduceTurn(a);
    const float y = std::fabs(r);
    float s;
    if (y <= kHalfPi) {
        s = sinPoly(y);
    } else if (y <= kPi) {
        // The second quarter mirrors the first: 2.0 becomes about 1.1416, which has the same sine.
        s = sinPoly(kHalfPi - (y - kHalfPi));
    } else if (y < kThreeHalfPi) {
        s = -sinPoly(y - kPi);
    } else {
        s = -sinPoly(kHalfPi - (y - kThreeHalfPi));
    }
    return r < 0.0f ? -s : s;
}

float cos(float a) {
    const float y = std::fabs(reduceTurn(a));
    if (y <= kHalfPi) {
        return cosPoly(y);
    }
    if (y <= kPi) {
        return -cosPoly(kHalfPi - (y - kHalfPi));
    }
    if (y < kThreeHalfPi) {
        return -cosPoly(y - kPi);
    }
    return cosPoly(kHalfPi - (y - kThreeHalfPi));
}

// Removes the nearest whole number of turns: for 4.0 the turn count is 1 and the result about
// -2.283.
float minradian(float a) {
    // One fused multiply-add for the turn count and one fused
    // multiply-subtract for the remainder, as the console computes them.
    const float turns = std::floor(std::fmaf(0.1591549367f, a, 0.5f));
    return std::fmaf(-6.2831855f, turns, a);
}

float divide(float a, float b) {
    if (b != 0.0f) {
        return a / b;
    }
    if (a != a || a == 0.0f) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    // The sign of the zero counts, so 1.0 over -0.0 gives negative infinity.
    const bool negative = std::signbit(a) != std::signbit(b);
    return negative ? -std::numeric_limits<float>::infinity()
                    : std::numeric_limits<float>::infinity();
}

}  // namespace inputfn
