#include "audio/legacy/CJXLayer3.h"

#include <algorithm>

namespace Snd {

CJXLayer3::CJXLayer3(qz::audio::core::System* system, int channels)
    : mCore(system, std::clamp(channels, 1, 2)), mChannels(std::clamp(channels, 1, 2)) {}

int CJXLayer3::Open(const void* data, int size) {
    if (mOpen) {
        Close();
    }
    if (data == nullptr || size < 1) {
        return -1;
    }
    mpStart = static_cast<const uint8_t*>(data);
    mpEnd = mpStart + size;
    mpNext = mpStart;
    if (ProcessHeader(mpStart[0]) != 0) {
        return -1;
    }
    mCore.Open(mpStart, static_cast<uint32_t>(size));
    mOpen = true;
    return 0;
}

void CJXLayer3::Close() {
    mCore.Close();
    mOpen = false;
}

void CJXLayer3::Seek(const void* pointer) {
    const auto* at = static_cast<const uint8_t*>(pointer);
    if (!mOpen || at < mpStart || at > mpEnd) {
        return;
    }
    mpNext = at;
    mCore.Seek(mpNext, static_cast<uint32_t>(mpEnd - mpNext));
}

int CJXLayer3::ProcessHeader(uint32_t header) {
    return mCore.ProcessJXLayer3Header(header) == 0 ? 0 : -1;
}

int CJXLayer3::Decode() {
    std::fill(std::begin(mOutput), std::end(mOutput), 0.0f);
    mPayloadSize = 0;
    if (!mOpen || mpNext >= mpEnd) {
        return -1;
    }
    mCore.Seek(mpNext, static_cast<uint32_t>(mpEnd - mpNext));
    float* planes[2] = {mOutput, mOutput + kGranuleSamples};
    uint32_t bytes = 0;
    const bool decoded = mCore.Decode(planes, &bytes);
    mPayloadSize = static_cast<int>(std::min<int64_t>(bytes, mpEnd - mpNext));
    mpNext += mPayloadSize > 0 ? mPayloadSize : (mpEnd - mpNext);
    if (!decoded) {
        std::fill(std::begin(mOutput), std::end(mOutput), 0.0f);
        return -1;
    }
    return 0;
}

}  // namespace Snd
