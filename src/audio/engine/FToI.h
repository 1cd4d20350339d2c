#pragma once

// Float to integer conversions with the console's saturation.

#include <cmath>

#include "audio/engine/Types.h"

namespace qz::audio::core {

struct FToI {
    // Nearest integer, halves away from zero; saturates, NaN gives 0.
    static s32 Round(float value) {
        if (std::isnan(value)) {
            return 0;
        }
        if (value >= 2147483647.0f) {
            return 2147483647;
        }
        if (value <= -2147483648.0f) {
            return -2147483647 - 1;
        }
        return static_cast<s32>(std::round(value));
    }
};

}  // namespace qz::audio::core
