#pragma once

// Float-to-integer conversions of the song code: truncation towards zero that
// saturates as the console's conversions do, NaN giving 0.

#include <cmath>
#include <cstdint>

namespace Audio {

inline int32_t TruncToI32(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0f) {
        return INT32_MAX;
    }
    if (value <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

inline uint32_t TruncToU32(float value) {
    if (std::isnan(value) || value <= 0.0f) {
        return 0;
    }
    if (value >= 4294967295.0f) {
        return UINT32_MAX;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace Audio
