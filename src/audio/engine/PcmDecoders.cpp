#include "audio/engine/PcmDecoders.h"

#include <algorithm>
#include <cstring>

namespace qz::audio::core {

namespace {

struct PcmState {
    const u8* mpRead = nullptr;
    s32 mSamplesLeft = 0;
    s32 mBytesLeft = 0;
};

u32 PcmGetSize(unsigned /*channels*/, unsigned* alignment) {
    *alignment = 16;
    return Decoder::kStateOffset + static_cast<u32>(sizeof(PcmState));
}

int PcmCreate(Decoder* decoder) {
    new (decoder->StateMemory()) PcmState;
    return 1;
}

s32 Signed16(u32 value) {
    return static_cast<s32>(value & 0xFFFFu) - static_cast<s32>((value & 0x8000u) << 1);
}

// The top 24 bits of a signed 32-bit word, built without signed shifts.
s32 Signed24High(u8 high, u8 middle, u8 low) {
    const u32 word = (u32{high} << 24) | (u32{middle} << 16) | (u32{low} << 8);
    return static_cast<s32>(word);
}

struct P6B0 {
    static constexpr u32 kWidth = 2;
    static constexpr bool kHonoursStart = true;
    static float Convert(const u8* p) {
        return static_cast<float>(Signed16((u32{p[0]} << 8) | p[1])) * (1.0f / 32768.0f);
    }
};
struct P6L0 {
    static constexpr u32 kWidth = 2;
    static constexpr bool kHonoursStart = false;
    static float Convert(const u8* p) {
        return static_cast<float>(Signed16((u32{p[1]} << 8) | p[0])) * (1.0f / 32767.0f);
    }
};
struct P2B0 {
    static constexpr u32 kWidth = 3;
    static constexpr bool kHonoursStart = false;
    static float Convert(const u8* p) {
        return static_cast<float>(Signed24High(p[0], p[1], p[2])) * (1.0f / 2147483648.0f);
    }
};
struct P2L0 {
    static constexpr u32 kWidth = 3;
    static constexpr bool kHonoursStart = false;
    static float Convert(const u8* p) {
        return static_cast<float>(Signed24High(p[2], p[1], p[0])) * (1.0f / 2147483648.0f);
    }
};
struct P8S0 {
    static constexpr u32 kWidth = 1;
    static constexpr bool kHonoursStart = false;
    static float Convert(const u8* p) {
        return static_cast<float>(static_cast<s32>(p[0]) - ((p[0] & 0x80) << 1)) * (1.0f / 128.0f);
    }
};
struct P8U0 {
    static constexpr u32 kWidth = 1;
    static constexpr bool kHonoursStart = false;
    static float Convert(const u8* p) {
        return static_cast<float>(static_cast<s32>(p[0]) - 128) * (1.0f / 128.0f);
    }
};
struct PFN0 {
    static constexpr u32 kWidth = 4;
    static constexpr bool kHonoursStart = false;
    static float Convert(const u8* p) {
        float value;
        std::memcpy(&value, p, sizeof value);
        return value;
    }
};

template <class Format>
int PcmDecode(Decoder* decoder, SampleBuffer* out, int count) {
    PcmState* state = decoder->State<PcmState>();
    const u32 channels = decoder->mChannels;
    const u32 frameBytes = channels * Format::kWidth;
    if (state->mSamplesLeft <= 0) {
        const RequestDesc* request = decoder->GetCurrentRequestDesc();
        if (request == nullptr) {
            state->mpRead = nullptr;
            state->mSamplesLeft = count;
            state->mBytesLeft = 0;
        } else {
            state->mpRead = request->mpData;
            state->mSamplesLeft = request->mEndSample;
            state->mBytesLeft = request->mDataBytes;
            if (Format::kHonoursStart && request->mStartSample != 0) {
                state->mSamplesLeft = request->mEndSample - request->mStartSample;
                const int64_t skip = int64_t{request->mStartSample} * frameBytes;
                const int64_t kept = std::max<int64_t>(state->mBytesLeft - skip, 0);
                state->mpRead += state->mBytesLeft - kept;
                state->mBytesLeft = static_cast<s32>(kept);
            }
        }
    }
    const int n = std::max(count, 0);
    // Frames past the request's data come out silent.
    const int whole = state->mpRead == nullptr
                          ? 0
                          : std::min<int>(n, static_cast<int>(state->mBytesLeft / frameBytes));
    for (u32 c = 0; c < channels; ++c) {
        float* row = out->LockChannel(c);
        // No data (and no frames to read) leaves no pointer to step along.
        const u8* in = state->mpRead != nullptr ? state->mpRead + c * Format::kWidth : nullptr;
        for (int i = 0; i < whole; ++i) {
            row[i] = Format::Convert(in);
            in += frameBytes;
        }
        std::fill(row + whole, row + n, 0.0f);
    }
    state->mSamplesLeft -= n;
    if (whole > 0) {
        state->mpRead += static_cast<size_t>(whole) * frameBytes;
        state->mBytesLeft -= static_cast<s32>(static_cast<u32>(whole) * frameBytes);
    }
    return n;
}

template <class Format>
DecoderDesc MakeDesc(u32 id) {
    DecoderDesc desc;
    desc.mGetSize = &PcmGetSize;
    desc.mCreateInstanceEvent = &PcmCreate;
    desc.mDecodeEvent = &PcmDecode<Format>;
    desc.mCodecId = id;
    return desc;
}

}  // namespace

DecoderDesc* Pcm16BigDec::GetDecoderDesc() {
    static DecoderDesc sDecoderDesc = MakeDesc<P6B0>(kCodecPcm16Big);
    return &sDecoderDesc;
}
DecoderDesc* Pcm16LittleDec::GetDecoderDesc() {
    static DecoderDesc sDecoderDesc = MakeDesc<P6L0>(kCodecPcm16Little);
    return &sDecoderDesc;
}
DecoderDesc* Pcm24BigDec::GetDecoderDesc() {
    static DecoderDesc sDecoderDesc = MakeDesc<P2B0>(kCodecPcm24Big);
    return &sDecoderDesc;
}
DecoderDesc* Pcm24LittleDec::GetDecoderDesc() {
    static DecoderDesc sDecoderDesc = MakeDesc<P2L0>(kCodecPcm24Little);
    return &sDecoderDesc;
}
DecoderDesc* Pcm8SignedDec::GetDecoderDesc() {
    static DecoderDesc sDecoderDesc = MakeDesc<P8S0>(kCodecPcm8Signed);
    return &sDecoderDesc;
}
DecoderDesc* Pcm8UnsignedDec::GetDecoderDesc() {
    static DecoderDesc sDecoderDesc = MakeDesc<P8U0>(kCodecPcm8Unsigned);
    return &sDecoderDesc;
}
DecoderDesc* PcmFloatNativeDec::GetDecoderDesc() {
    static DecoderDesc sDecoderDesc = MakeDesc<PFN0>(kCodecPcmFloatNative);
    return &sDecoderDesc;
}

}  // namespace qz::audio::core
