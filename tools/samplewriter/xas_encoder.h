#pragma once

// The XAS encoder. Each 32-sample sub-block stores its first two samples in
// the header words; every filter (0-3) and shift (0-12) is tried against the
// decoder's own single-precision reconstruction and the one with the least
// squared error wins, so the game decodes exactly the encoder's reference.

#include <cstdint>
#include <vector>

namespace samplewriter {

// Samples per channel: 32 for "Xas0", 128 for "Xas1".
constexpr uint32_t kXas0BlockSamples = 32;
constexpr uint32_t kXas1BlockSamples = 128;
constexpr uint32_t kXas0BytesPerChannel = 19;
constexpr uint32_t kXas1BytesPerChannel = 76;

// One sub-block: two header words (as stored, little-endian when written)
// and 15 nibble bytes. `samples` holds 32 values; missing ones are zero.
struct XasSubBlock {
    uint16_t firstWord = 0;
    uint16_t secondWord = 0;
    uint8_t nibbles[15] = {};
};
XasSubBlock EncodeXasSubBlock(const int16_t* samples);

// Encodes planar 16-bit channels (all of one length) into whole blocks; the
// last block is padded with silence.
std::vector<uint8_t> EncodeXas1(const std::vector<std::vector<int16_t>>& channels);
std::vector<uint8_t> EncodeXas0(const std::vector<std::vector<int16_t>>& channels);

// The decoder's output for EncodeXas1 data, channel by channel, `samples`
// long: what the game plays, bit for bit.
std::vector<std::vector<float>> DecodeXas1Reference(const std::vector<uint8_t>& data,
                                                    uint32_t channels, uint32_t samples);

}  // namespace samplewriter
