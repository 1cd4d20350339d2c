#include "audio/legacy/CMpegLayer3.h"

namespace Snd {

CMpegLayer3::CMpegLayer3(qz::audio::core::System* system) : mDecoder(system) {}

int CMpegLayer3::Open(const void* data, int size) {
    if (mOpen) {
        Close();
    }
    if (data == nullptr || size < 4) {
        return -1;
    }
    mpStart = static_cast<const uint8_t*>(data);
    mpEnd = mpStart + size;
    mpNext = mpStart;
    if (!mDecoder.AllocateSynth(2) || !mDecoder.AllocateHybrid(2)) {
        mDecoder.FreeSynth();
        mDecoder.FreeHybrid();
        return -1;
    }
    if (mDecoder.Open(mpStart, static_cast<uint32_t>(size)) != 0) {
        mDecoder.Close();
        mDecoder.FreeSynth();
        mDecoder.FreeHybrid();
        return -1;
    }
    mOpen = true;
    return 0;
}

void CMpegLayer3::Close() {
    if (!mOpen) {
        return;
    }
    mDecoder.Close();
    mDecoder.FreeSynth();
    mDecoder.FreeHybrid();
    mOpen = false;
}

void CMpegLayer3::Seek(const void* pointer) {
    const auto* at = static_cast<const uint8_t*>(pointer);
    if (!mOpen || at < mpStart || at > mpEnd) {
        return;
    }
    mpNext = at;
    mDecoder.Seek(mpNext, static_cast<uint32_t>(mpEnd - mpNext));
}

int CMpegLayer3::ProcessHeader(uint32_t word) {
    return mDecoder.ProcessHeader(word) < 0 ? -1 : 0;
}

int CMpegLayer3::Decode(float* out) {
    if (!mOpen || out == nullptr || mpEnd - mpNext < 4) {
        return -1;
    }
    mDecoder.Seek(mpNext, static_cast<uint32_t>(mpEnd - mpNext));
    float* planes[2] = {out, out + kChannelStride};
    const int result = mDecoder.Decode(planes, 2);
    // A frame moves the position on whether it decoded or not.
    const int64_t step = static_cast<int64_t>(mDecoder.mFrameBytes) + 4;
    if (mDecoder.mFrameBytes > 0) {
        mpNext += std::min<int64_t>(step, mpEnd - mpNext);
    } else {
        mpNext = mpEnd;
    }
    return result == 0 ? 0 : -1;
}

}  // namespace Snd
