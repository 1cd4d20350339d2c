#include "world/fsincos.h"

#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.57079633f;
constexpr float kThreeHalfPi = 4.71238898f;
constexpr float kTwoPiF = 6.28318531f;

}  // namespace

void fsincos(float angle, float& sine, float& cosine) {
    const double remainder = std::fmod(static_cast<double>(angle), kTwoPi);
    float y = static_cast<float>(std::fabs(remainder));
    float sineSign = 1.0f;
    float cosineSign = 1.0f;
    if (y <= kHalfPi) {
        // First quadrant as it stands.
    } else if (y <= kPi) {
        y = kPi - y;
        cosineSign = -1.0f;
    } else if (y <= kThreeHalfPi) {
        y = y - kPi;
        sineSign = -1.0f;
        cosineSign = -1.0f;
    } else {
        y = kTwoPiF - y;
        sineSign = -1.0f;
    }
    const float y2 = y * y;
    const float y4 = y2 * y2;
    const float s = y * (1.0f - 0.16605f * y2 + 0.00761f * y4);
    const float c = 1.0f - 0.4967f * y2 + 0.03705f * y4;
    sine = remainder < 0.0 ? -(s * sineSign) : s * sineSign;
    cosine = c * cosineSign;
}
