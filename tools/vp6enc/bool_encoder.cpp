#include "bool_encoder.h"

#include <cstddef>

namespace vp6enc {

void BoolEncoder::CarryIntoOutput() {
    std::size_t at = mOutput.size();
    while (at > 0 && mOutput[at - 1] == 255) {
        mOutput[at - 1] = 0;
        --at;
    }
    if (at > 0) {
        ++mOutput[at - 1];
    }
}

void BoolEncoder::PutBit(bool bit, uint8_t probability) {
    const uint32_t split = 1 + (((mRange - 1) * probability) >> 8);
    if (bit) {
        mBottom += split;
        mRange -= split;
    } else {
        mRange = split;
    }
    while (mRange < 128) {
        mRange <<= 1;
        if ((mBottom & (1u << 31)) != 0) {
            CarryIntoOutput();
        }
        mBottom <<= 1;
        if (--mBitCount == 0) {
            mOutput.push_back(static_cast<uint8_t>(mBottom >> 24));
            mBottom &= (1u << 24) - 1;
            mBitCount = 8;
        }
    }
}

void BoolEncoder::PutLiteral(uint32_t value, int count) {
    for (int bit = count - 1; bit >= 0; --bit) {
        PutBit(((value >> bit) & 1u) != 0, 128);
    }
}

std::vector<uint8_t> BoolEncoder::Finish() {
    int count = mBitCount;
    uint32_t value = mBottom;
    if ((value & (1u << (32 - count))) != 0) {
        CarryIntoOutput();
    }
    value <<= count & 7;
    count >>= 3;
    while (--count >= 0) {
        value <<= 8;
    }
    for (int byte = 0; byte < 4; ++byte) {
        mOutput.push_back(static_cast<uint8_t>(value >> 24));
        value <<= 8;
    }
    std::vector<uint8_t> out;
    out.swap(mOutput);
    mRange = 255;
    mBottom = 0;
    mBitCount = 24;
    return out;
}

}  // namespace vp6enc
