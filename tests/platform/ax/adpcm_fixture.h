#pragma once

// Builders of small DSP sample blocks for the mixer tests: ADPCM frames from
// a header byte and 14 nibbles, and voices set up over a test arena.

#include <array>
#include <cstdint>
#include <vector>

#include "rvl/ax.h"

namespace ax_test {

// One 8-byte ADPCM frame: the predictor/scale byte, then the 14 nibbles
// (given as 0-15), high nibble first.
inline std::array<uint8_t, 8> AdpcmFrame(uint8_t predictorScale,
                                         const std::array<uint8_t, 14>& nibbles) {
    std::array<uint8_t, 8> frame{};
    frame[0] = predictorScale;
    for (size_t i = 0; i < 14; ++i) {
        frame[1 + i / 2] |= static_cast<uint8_t>((nibbles[i] & 15) << ((i % 2) == 0 ? 4 : 0));
    }
    return frame;
}

// Copies frames one after the other into `memory` from byte `offset` on.
inline void PutFrames(std::vector<uint8_t>& memory, uint32_t offset,
                      const std::vector<std::array<uint8_t, 8>>& frames) {
    for (const auto& frame : frames) {
        for (uint8_t byte : frame) {
            memory.at(offset++) = byte;
        }
    }
}

// A running voice with unity envelope, no converter delay (type none) and
// ratio 1, playing ADPCM from byte `start` (its first sample nibble is
// 2 × start + 2) to the nibble `endAddress`.
inline AXVoice AdpcmVoice(uint32_t start, uint32_t endAddress) {
    AXVoice voice{};
    voice.state = AX_VOICE_RUN;
    voice.srcType = AX_SRC_TYPE_NONE;
    voice.src.ratio = 0x10000;
    voice.envelope.level = AX_VOLUME_UNITY;
    voice.addr.format = AX_FORMAT_ADPCM;
    voice.addr.currentAddress = start * 2 + 2;
    voice.addr.endAddress = endAddress;
    return voice;
}

// Three frames (42 samples) with predictors 0 (0, 0), 1 (1.0, 0) and
// 2 (0.5, 0.5), and their samples worked by hand from the decoding formula:
// frame 1 is the nibbles themselves, frame 2 adds 4 × nibble to the previous
// sample, frame 3 adds 2 × nibble to the rounded-down mean of the two
// previous samples.
inline std::vector<std::array<uint8_t, 8>> ThreeFrameBlock() {
    return {AdpcmFrame(0x00, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}),
            AdpcmFrame(0x12, {1, 1, 1, 1, 0, 0, 0, 0, 15, 15, 15, 15, 2, 3}),
            AdpcmFrame(0x21, {7, 7, 7, 7, 0, 0, 8, 8, 8, 8, 1, 2, 3, 4})};
}

inline constexpr int16_t kThreeFrameCoefficients[16] = {0, 0, 2048, 0, 1024, 1024};

inline const std::vector<int32_t> kThreeFrameSamples = {
    1,  2,  3,  4,  5,  6,  7,  -8, -7, -6, -5, -4, -3, -2,  // frame 1
    2,  6,  10, 14, 14, 14, 14, 14, 10, 6,  2,  -2, 6,  18,  // frame 2
    26, 36, 45, 55, 50, 53, 36, 29, 17, 7,  14, 15, 21, 26,  // frame 3
};

}  // namespace ax_test
