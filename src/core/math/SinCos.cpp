#include "core/math/SinCos.h"

#include <cmath>

namespace {

// 2π as a float, widened: the reduction is done in double against this value.
constexpr double kTwoPiWidened = 6.2831854820251465;

float polySine(float y) {
    const float y2 = y * y;
    return y * ((0.00761f * y2 - 0.16605f) * y2 + 1.0f);
}

float polyCosine(float y) {
    const float y2 = y * y;
    return (0.03705f * y2 - 0.4967f) * y2 + 1.0f;
}

}  // namespace

void vkSinCos(float angle, float& sine, float& cosine) {
    const float reduced = static_cast<float>(std::fmod(static_cast<double>(angle), kTwoPiWidened));
    const float x = std::fabs(reduced);

    float s;
    float c;
    if (x <= kVkHalfPi) {
        s = polySine(x);
        c = polyCosine(x);
    } else if (x <= kVkPi) {
        const float y = kVkPi - x;
        s = polySine(y);
        c = -polyCosine(y);
    } else if (x <= kVkThreeHalfPi) {
        const float y = x - kVkPi;
        s = -polySine(y);
        c = -polyCosine(y);
    } else {
        // Also taken by NaN, whose comparisons all fail; the polynomials then stay NaN.
        const float y = kVkHalfPi - (x - kVkThreeHalfPi);
        s = -polySine(y);
        c = polyCosine(y);
    }

    // Sine is odd, cosine even: only the sine follows the sign of the reduced angle.
    sine = reduced < 0.0f ? -s : s;
    cosine = c;
}
