#pragma once

// "MP30": standard MPEG-1, MPEG-2 and MPEG 2.5 Layer III frames, one frame
// per decode call, with the standards' bit reservoir. Available for
// registration; the game itself registers only its own block codecs.

#include <algorithm>
#include <cstring>

#include "audio/engine/CMpegLayer3Base.h"
#include "audio/engine/Decoder.h"

namespace qz::audio::core {

// The descriptor record of a Layer III codec.
inline DecoderDesc MakeLayer3DecoderDesc(DecoderDesc::GetSizeFunction getSize,
                                         DecoderDesc::CreateFunction create,
                                         DecoderDesc::ReleaseFunction release,
                                         DecoderDesc::DecodeFunction decode, u32 id,
                                         u16 blockLength) {
    DecoderDesc desc;
    desc.mGetSize = getSize;
    desc.mCreateInstanceEvent = create;
    desc.mReleaseEvent = release;
    desc.mDecodeEvent = decode;
    desc.mCodecId = id;
    desc.mBlockLength = blockLength;
    return desc;
}

// The main-data reservoir: a ring of 2048 bytes kept twice over, so that any
// run of up to 2048 bytes starting in the ring reads as one linear range.
class Bit_Reserve {
public:
    static constexpr u32 kBytes = 2048;
    void reset() {
        mWrite = 0;
        mHeld = 0;
    }
    void hputbuf(u8 byte) {
        mBuffer[mWrite] = byte;
        mBuffer[mWrite + kBytes] = byte;
        mWrite = (mWrite + 1) % kBytes;
        mHeld = mHeld < kBytes ? mHeld + 1 : kBytes;
    }
    // hputbuf for each of `bytes` bytes, copied in runs.
    void Put(const u8* data, u32 bytes) {
        if (bytes > kBytes) {
            // Only the last kBytes stay, where byte-wise writing leaves them.
            const u32 skipped = bytes - kBytes;
            data += skipped;
            mWrite = (mWrite + skipped) % kBytes;
            mHeld = kBytes;
            bytes = kBytes;
        }
        while (bytes > 0) {
            const u32 run = std::min(bytes, kBytes - mWrite);
            std::memcpy(mBuffer + mWrite, data, run);
            std::memcpy(mBuffer + mWrite + kBytes, data, run);
            mWrite = (mWrite + run) % kBytes;
            mHeld = std::min(mHeld + run, kBytes);
            data += run;
            bytes -= run;
        }
    }
    u32 Held() const { return mHeld; }
    // The linear range that starts `back` bytes before the write position.
    const u8* From(u32 back) const { return mBuffer + (mWrite + kBytes - back) % kBytes; }

private:
    u8 mBuffer[2 * kBytes] = {};
    u32 mWrite = 0;
    u32 mHeld = 0;
};

class Layer3Dec : public CMpegLayer3Base {
public:
    explicit Layer3Dec(System* system) : CMpegLayer3Base(system) {}

    static DecoderDesc* GetDecoderDesc();

    // Opens a stream at `data`: 0, or -1 for a null pointer or a bad header.
    int Open(const u8* data, u32 bytes);
    // Decodes the frame at the bit position into out[c] (1152 floats each,
    // +-32768 range); 0, or -1 when the frame cannot be decoded (the caller
    // writes silence).
    int Decode(float** out, int outChannels);

    u32 mMainDataBegin = 0;
    u8 mGranules = 2;
    Bit_Reserve mReservoir;
    const u8* mpFrame = nullptr;
    const u8* mpEnd = nullptr;
    s32 mSamplesLeft = 0;
    u8 mNeedsOpen = 1;
    s32 mLastFrameBytes = -1;
    u16 mLastSamplesPerFrame = 1152;
    bool mCreated = false;
    float mScratch[2][1152] = {};
};

}  // namespace qz::audio::core
