#pragma once

// The XA ADPCM block encoder. Each 28-sample block tries every predictor
// (0-3) and shift (0-12) against the decoder's own float reconstruction and
// keeps the one with the least squared error; raw 16-bit blocks on request.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace moviewriter {

// One channel's encoder; its history follows the decoder's across calls, so
// a channel encoded in pieces decodes as if it were one.
class XaChannelEncoder {
public:
    enum class BlockKind { kAdpcm, kRaw };

    explicit XaChannelEncoder(BlockKind kind = BlockKind::kAdpcm) : mKind(kind) {}

    // Appends the blocks of `count` samples (the last block padded with
    // silence) to `out`.
    void Encode(const int16_t* samples, size_t count, std::vector<uint8_t>* out);

private:
    void EncodeAdpcmBlock(const float* samples, std::vector<uint8_t>* out);
    void EncodeRawBlock(const float* samples, std::vector<uint8_t>* out);

    BlockKind mKind;
    float mHistory1 = 0.0f;
    float mHistory2 = 0.0f;
};

}  // namespace moviewriter
