#include "audio/engine/Iir2.h"

namespace qz::audio::core {

namespace {

// The tiny offset keeps a decaying tail away from denormal numbers, which
// are slow on every processor the game runs on.
constexpr float kAntiDenormal = 1.0e-18f;

}  // namespace

void Iir2::Filter(float* out, const float* in, const FilterCoefficients* coefficients) {
    const float a1 = coefficients->mA1;
    const float a2 = coefficients->mA2;
    const float b0 = coefficients->mB0;
    const float b1 = coefficients->mB1;
    const float b2 = coefficients->mB2;
    float x1 = mX1;
    float x2 = mX2;
    float y1 = mY1;
    float y2 = mY2;
    // Eight samples a pass: the loads of a group come first, so the state
    // stays in registers and `out` may alias `in`.
    for (u32 n = 0; n < kBlockSamples; n += 8) {
        float x[8];
        for (u32 k = 0; k < 8; ++k) {
            x[k] = in[n + k];
        }
        for (u32 k = 0; k < 8; ++k) {
            const float y = b0 * x[k] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2 + kAntiDenormal;
            x2 = x1;
            x1 = x[k];
            y2 = y1;
            y1 = y;
            out[n + k] = y;
        }
    }
    mX1 = x1;
    mX2 = x2;
    mY1 = y1;
    mY2 = y2;
}

void Iir2::ClearBuffer() {
    mX1 = 0.0f;
    mX2 = 0.0f;
    mY1 = 0.0f;
    mY2 = 0.0f;
}

}  // namespace qz::audio::core
