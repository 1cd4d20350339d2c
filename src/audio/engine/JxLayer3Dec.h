#pragma once

// "JL30": the first version of the engine's Layer III container. The
// granules are those of the block codecs, grouped in frames of up to two
// granules per channel pair, with raw samples allowed after any granule and
// no seek support. Available for registration; no header codec number maps
// to it.

#include "audio/engine/Decoder.h"
#include "audio/engine/JxLayer3DecBase.h"

namespace qz::audio::core {

class JxLayer3Dec {
public:
    static constexpr int kWorkSamples = 1728;  // three granules per channel
    static constexpr int kMaxGranules = 2;

    static DecoderDesc* GetDecoderDesc();

    // What one channel pair keeps between frames.
    struct Pair {
        JXLayer3Core* mpCore = nullptr;
        s32 mDelay = 1105;
        u8 mFirst = 1;
        float* mpRaw = nullptr;  // pending raw samples, channel after channel
        u32 mRawCount = 0;
        u32 mRawChannels = 0;
        u32 mRawOffset = 0;  // output offset of the pending raw samples
        u32 mRawRead = 0;
    };

    void ResetStream();
    // Decodes the frame at the read pointer into the block buffer; the
    // samples produced, or -1 when memory for raw samples ran out (the read
    // pointer is restored).
    int DecodeFrame(SampleBuffer* out);

    Decoder* mpDecoder = nullptr;
    const u8* mpRead = nullptr;
    const u8* mpEnd = nullptr;
    s32 mSamplesLeft = 0;
    u8 mChannels = 0;
    u8 mPaddedChannels = 0;
    u8 mPairCount = 0;
    bool mBroken = false;  // a frame the codec refuses: silence to the end
    void* mpArrays = nullptr;
    float* mpWork = nullptr;     // padded channels x kWorkSamples
    float* mpDecoded = nullptr;  // 2 x 576, one granule of a pair
    Pair* mpPairs = nullptr;

private:
    int DecodeGranules(Pair& pair, int granules, float* work0, float* work1, bool* failed);
};

}  // namespace qz::audio::core
