#pragma once

// The boolean entropy coder of the VP6 bitstream, encoding side: each bit is
// coded against the probability (1 to 255, out of 256) that it is zero. The
// arithmetic is the one the published VP8 format description (RFC 6386,
// section 7.3) gives, which the VP6 decoder shares.

#include <cstdint>
#include <vector>

namespace vp6enc {

class BoolEncoder {
public:
    void PutBit(bool bit, uint8_t probability);
    // `count` bits of `value`, most significant first, each at one half.
    void PutLiteral(uint32_t value, int count);
    // Writes out what is pending; the coded value then equals the low end
    // of the final interval exactly (the rest of the bytes are zero).
    std::vector<uint8_t> Finish();

private:
    void CarryIntoOutput();

    std::vector<uint8_t> mOutput;
    uint32_t mRange = 255;
    uint32_t mBottom = 0;
    int mBitCount = 24;
};

}  // namespace vp6enc
