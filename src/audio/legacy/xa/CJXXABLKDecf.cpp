#include "audio/legacy/xa/CJXXABLKDecf.h"

#include <algorithm>

namespace Snd {

int CJXXABLKDecf::Feed(const void* data, int bytes, int samples) {
    if (data == nullptr || mPending > 0) {
        return -1;
    }
    mFedBytes = std::max(bytes, 0);
    mPending = std::max(samples, 0);
    mPacket.mpInput = static_cast<const uint8_t*>(data);
    mPacket.mpInputEnd = mPacket.mpInput + mFedBytes;
    return 0;
}

int CJXXABLKDecf::Decode(float** output, int wanted) {
    if (mPending <= 0 || wanted <= 0) {
        return 0;
    }
    float* out = *output;
    int want = std::min(wanted, mPending);

    const int fromLeftover = std::min(want, mLeftoverCount);
    std::copy(mpLeftover, mpLeftover + fromLeftover, out);
    out += fromLeftover;
    mpLeftover += fromLeftover;
    mLeftoverCount -= fromLeftover;
    want -= fromLeftover;

    const int whole = want / kXaBlockSamples * kXaBlockSamples;
    if (whole > 0) {
        mPacket.mSamples = whole;
        mPacket.mpOutput = out;
        decodexac(&mPacket);
        out += whole;
    }

    const int part = want - whole;
    if (part > 0) {
        mPacket.mSamples = part;
        mPacket.mpOutput = mScratch + 2;
        decodexac(&mPacket);
        std::copy(mScratch + 2, mScratch + 2 + part, out);
        out += part;
        mpLeftover = mScratch + 2 + part;
        mLeftoverCount = kXaBlockSamples - part;
    }

    const int written = fromLeftover + whole + part;
    mPending -= written;
    if (mPending <= 0) {
        mPending = 0;
        mLeftoverCount = 0;
    }
    return written;
}

}  // namespace Snd
