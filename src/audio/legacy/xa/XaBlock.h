#pragma once

// The XA ADPCM block format: blocks of 28 samples, either 15 bytes of ADPCM
// (a predictor and shift byte, then 28 four-bit codes, high nibble first) or
// 61 bytes of raw big-endian 16-bit samples behind the marker byte 0xEE.

#include <array>
#include <cstdint>

namespace Snd {

inline constexpr int kXaBlockSamples = 28;
inline constexpr int kXaAdpcmBlockBytes = 15;
inline constexpr int kXaRawBlockBytes = 61;
inline constexpr uint8_t kXaRawMarker = 0xEE;

// Predictor coefficients: [f] for the previous sample, [4 + f] for the one
// before it, f = 0 to 3.
inline constexpr std::array<float, 8> xafilterf = {0.0f, 0.9375f, 1.796875f, 1.53125f,
                                                   0.0f, 0.0f,    -0.8125f,  -0.859375f};

constexpr std::array<std::array<float, 16>, 16> MakeXaCodeTable() {
    std::array<std::array<float, 16>, 16> table{};
    for (int shift = 0; shift < 13; ++shift) {
        for (int code = 0; code < 16; ++code) {
            const int value = code < 8 ? code : code - 16;
            table[shift][code] = static_cast<float>(value * (1 << (12 - shift)));
        }
    }
    return table;
}

// [shift][code]: the 4-bit code read as -8..7, times 2^(12 - shift); zero
// for shifts 13 to 15.
inline constexpr std::array<std::array<float, 16>, 16> xatablef = MakeXaCodeTable();

// The decoding cursor. The input end is ours: the decoder never reads at or
// past it, and a block it cannot hold decodes as silence.
struct MXAPACKETF {
    int32_t mSamples = 0;    // still to produce; may go below 0 by part of a block
    float mHistory1 = 0.0f;  // the most recent output sample
    float mHistory2 = 0.0f;  // the one before it
    const uint8_t* mpInput = nullptr;
    const uint8_t* mpInputEnd = nullptr;
    float* mpOutput = nullptr;
};

// Decodes whole blocks until mSamples is spent. The two floats before the
// output position receive the history first, so the caller gives the output
// two floats of room in front.
void decodexac(MXAPACKETF* packet);
// One raw block at the cursor (the marker included).
void process_raw_block(MXAPACKETF* packet);

}  // namespace Snd
