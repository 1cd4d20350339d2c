#pragma once

// A Butterworth low- or high-pass of order 1 to 4, designed by the bilinear
// transform with a prewarped cutoff and run as a direct-form-I filter over
// every channel of a block. Built in place in its owner's memory, with the
// input and output histories of each channel laid out behind the object.

#include <array>

#include "audio/engine/Types.h"

namespace qz::audio::core {

class Mixer;
class System;

class Butterworth {
public:
    enum FilterType : u32 {
        kLowPass = 0,
        kHighPass = 1,
    };

    static constexpr u32 kMaxOrder = 4;
    static constexpr u32 kTaps = 5;

    // Normalised Butterworth polynomials, lowest power first (index order-1).
    static const float sButterworthPolynomials[kMaxOrder][kTaps];
    // [order-1][k][j]: the coefficient of z^-k in (1 - z^-1)^j (1 + z^-1)^(order-j).
    using MultiplierTable = std::array<std::array<std::array<float, kTaps>, kTaps>, kMaxOrder>;
    static const MultiplierTable sCoefficientAMultipliers;
    // [order-1][k]: the binomial coefficients of (1 + z^-1)^order.
    static const float sCoefficientsB[kMaxOrder][kTaps];

    static u32 GetSize(u32 channels);
    static Butterworth* CreateInstance(System* system, u32 channels, void* memory);

    // An order outside 1..4 is taken as the nearest of them.
    void CalculateFilterCoefficients(float cutoff, unsigned order, float sampleRate,
                                     FilterType type);
    void ClearBuffer();
    // Filters the mixer's input into its output, 256 samples of each channel,
    // and swaps the two buffers.
    void Filter(Mixer* mixer);

    float* XHistory(u32 channel);
    float* YHistory(u32 channel);

    float mB[kTaps] = {};
    float mA[kTaps] = {};
    u32 mChannels = 0;
    u16 mXHistoryOffset = 0;
    u16 mYHistoryOffset = 0;
};

}  // namespace qz::audio::core
