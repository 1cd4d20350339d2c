#pragma once

#include <cmath>
#include <cstdint>

namespace Audio {

// Float to int as the console converts: truncation toward zero, saturating, NaN to INT32_MIN.
inline int32_t SingingTruncateToInt(float value) {
    if (std::isnan(value) || value < -2147483648.0f) {
        return INT32_MIN;
    }
    if (value >= 2147483648.0f) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

}  // namespace Audio
