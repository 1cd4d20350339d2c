#pragma once

// DSP-ADPCM, the DSP's native sample format. Data comes in 8-byte frames: a
// header byte holding the predictor index (bits 4-6) and the scale exponent
// (bits 0-3), then 14 four-bit samples, high nibble first. Each sample is
//
//   out = clamp16((((nibble << scale) << 11) + c1 * history1 + c2 * history2
//                  + 1024) >> 11)
//
// with the signed nibble (-8 to 7), the voice's coefficient pair (c1, c2) for
// the predictor index (11-bit fixed point, 2048 = 1.0) and the two previous
// output samples (history1 the newer). The sum is exact in 64 bits, the shift
// is arithmetic (rounding half up) and the result saturates to 16 bits.

#include <cstdint>

namespace host::ax {

constexpr uint32_t kAdpcmFrameBytes = 8;
constexpr uint32_t kAdpcmFrameNibbles = 16;
constexpr uint32_t kAdpcmSamplesPerFrame = 14;

constexpr uint32_t AdpcmPredictor(uint32_t predictorScale) {
    return (predictorScale >> 4) & 7;
}
constexpr uint32_t AdpcmScale(uint32_t predictorScale) {
    return predictorScale & 15;
}

constexpr int32_t SignedNibble(uint32_t nibble) {
    return static_cast<int32_t>(nibble & 15) - ((nibble & 8) << 1);
}

constexpr int16_t Clamp16(int64_t value) {
    if (value > 32767) {
        return 32767;
    }
    if (value < -32768) {
        return -32768;
    }
    return static_cast<int16_t>(value);
}

constexpr int16_t DecodeAdpcmSample(uint32_t nibble, uint32_t scale, int32_t c1, int32_t c2,
                                    int32_t history1, int32_t history2) {
    const int64_t scaled =
        static_cast<int64_t>(SignedNibble(nibble)) * (int64_t{1} << (scale & 15));
    const int64_t sum = scaled * 2048 + int64_t{c1} * history1 + int64_t{c2} * history2 + 1024;
    return Clamp16(sum >> 11);
}

}  // namespace host::ax
