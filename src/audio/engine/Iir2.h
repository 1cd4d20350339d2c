#pragma once

// The state of one two-pole section (a biquad) for one channel. The owner
// computes the coefficients; Filter runs a block of 256 samples.

#include "audio/engine/Types.h"

namespace qz::audio::core {

class Iir2 {
public:
    // Already divided by a0.
    struct FilterCoefficients {
        float mA1 = 0.0f;
        float mA2 = 0.0f;
        float mB0 = 0.0f;
        float mB1 = 0.0f;
        float mB2 = 0.0f;
    };

    // y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2] + 1.0e-18
    // for 256 samples; `out` may be `in`.
    void Filter(float* out, const float* in, const FilterCoefficients* coefficients);
    void ClearBuffer();

    float mX1 = 0.0f;
    float mX2 = 0.0f;
    float mY1 = 0.0f;
    float mY2 = 0.0f;
};

}  // namespace qz::audio::core
