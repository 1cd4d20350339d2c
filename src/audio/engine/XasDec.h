#pragma once

// The XAS codecs: 4-bit adaptive differential samples with four predictor
// pairs and a shift per 32-sample sub-block. "Xas0" (XasDec) interleaves its
// channels in 32-sample blocks; "Xas1" (Xas1Dec) stores 128-sample blocks
// channel after channel and can start inside a block.

#include "audio/engine/Decoder.h"

namespace qz::audio::core {

struct XasTables {
    static constexpr int kFilterCount = 4;
    static constexpr int kShiftCount = 13;
    static const float sFilterPairs[kFilterCount][2];
    static const float sShiftMulLut[kShiftCount];
};

// Samples and bytes of one sub-block.
constexpr u32 kXasSubBlockSamples = 32;
constexpr u32 kXasNibbleBytes = 15;

// Decodes one sub-block into y[0..31] from its two header words (as 16-bit
// values) and its 15 nibble bytes. A filter or shift without a table entry
// gives silence. The encoder reconstructs through this same function.
void XasDecodeSubBlock(u32 firstWord, u32 secondWord, const u8* nibbles, float* y);

class XasDec {
public:
    static constexpr u32 kBlockSamples = 32;
    static constexpr u32 kBytesPerChannel = 19;
    static DecoderDesc* GetDecoderDesc();
};

class Xas1Dec {
public:
    static constexpr u32 kBlockSamples = 128;
    static constexpr u32 kBytesPerChannel = 76;
    static DecoderDesc* GetDecoderDesc();
};

}  // namespace qz::audio::core
