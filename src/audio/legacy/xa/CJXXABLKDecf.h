#pragma once

// One channel's XA block decoder in floats at the 16-bit scale. It is fed a
// span of block data with the number of samples it holds, and hands any
// number of samples out per call, keeping the rest of a partly used block.

#include <cstdint>

#include "audio/legacy/xa/XaBlock.h"

namespace Snd {

class CJXXABLKDecf {
public:
    CJXXABLKDecf() = default;

    // 0, or -1 when data is null or samples of the previous feed remain. The
    // history stays, so consecutive feeds continue the prediction.
    int Feed(const void* data, int bytes, int samples);
    // Writes at most `wanted` samples at *output; the two floats before
    // *output are overwritten with the history. Returns the samples written.
    int Decode(float** output, int wanted);

    int LeftoverCount() const { return mLeftoverCount; }
    int PendingCount() const { return mPending; }

private:
    int mLeftoverCount = 0;
    int mPending = 0;
    int mFedBytes = 0;
    const float* mpLeftover = nullptr;
    // The scratch block, with room in front for the history decodexac writes.
    float mScratch[2 + kXaBlockSamples] = {};
    MXAPACKETF mPacket;
};

}  // namespace Snd
