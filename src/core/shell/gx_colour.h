#pragma once

// Conversions the error screens share: colour components to the bytes the
// graphics processor takes, and float-to-int rounding that saturates as the
// console's conversions do.

#include <cmath>
#include <cstdint>

namespace shell {

// Truncates 255 x component to a byte; out-of-range and NaN components
// saturate (NaN to 0).
inline uint8_t ColourByte(float component) {
    const float scaled = 255.0f * component;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<uint8_t>(scaled);
}

inline int32_t SaturateToInt(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

inline int32_t FloorToInt(float value) {
    return SaturateToInt(std::floor(static_cast<double>(value)));
}

inline int32_t CeilToInt(float value) {
    return SaturateToInt(std::ceil(static_cast<double>(value)));
}

}  // namespace shell
