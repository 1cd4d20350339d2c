/*
 * Reads bits from a byte range, turns an MPEG audio header into frame properties and runs the last
 * synthesis stage of a decoder. Seek sets the range, and later reads fill a 64-bit register from
 * it up to the read limit. GetHeader passes the word at the current position to ProcessHeader,
 * which stores the frame's layout in the members. The synthesis half is separate: AllocateSynth
 * supplies the history that PolySynthGranule needs, and without it the output is silence.
 */
#include "audio/engine/CMpegBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/engine/Layer3Tables.h"
#include "audio/engine/Layer3Transforms.h"
#include "audio/engine/System.h"

namespace qz::audio::core {

// The history goes back through mpSystem, so the System must outlive this object.
CMpegBase::~CMpegBase() {
    FreeSynth();
}

// Only the pointer is kept, so the bytes must stay valid while they are read. Null data counts as
// an empty range, and reads then give zeros.
void CMpegBase::Seek(const u8* data, u32 bytes) {
    mpData = data;
    mDataBytes = data == nullptr ? 0 : bytes;
    mReadLimit = mDataBytes;
    mBytePos = 0;
    mBitRegister = 0;
    mBitCount = 0;
}

// mBytePos stays, so the position moves on to the next byte to load; SetBitPos is the call that
// keeps an exact position.
void CMpegBase::Reset() {
    mBitRegister = 0;
    mBitCount = 0;
}

void CMpegBase::Close() {
    mSavedHeader = 0;
    mOpen = 0;
}

// For n = 40 this skips 8 bits and returns the following 32.
u32 CMpegBase::GetLongBits(int n) {
    SkipBits(n - 32);
    return GetBits(32);
}

void CMpegBase::RefillBitsNearEnd(const u8* data, u32 readLimit, u32& bytePos, u64& reg,
                                  u32& count) {
    while (count <= 56) {
        const u64 byte = bytePos < readLimit ? data[bytePos] : 0u;
        // Advances past the limit too: the zero bytes are counted in the register, and GetBitPos
        // is right only if both move together.
        ++bytePos;
        reg |= byte << (56 - count);
        count += 8;
    }
}

void CMpegBase::SetReadLimit(u32 bytes) {
    const s32 at = GetBitPos();
    mReadLimit = bytes < mDataBytes ? bytes : mDataBytes;
    SetBitPos(at);
}

void CMpegBase::ClearReadLimit() {
    const s32 at = GetBitPos();
    mReadLimit = mDataBytes;
    // Bytes beyond the old limit may sit in the register as zeros; going back to the same position
    // drops them, so that their real values are loaded.
    SetBitPos(at);
}

// Position 13 becomes byte 1 with 5 bits skipped. A negative position, as from rewinding too far,
// becomes 0.
void CMpegBase::SetBitPos(s32 bitPos) {
    bitPos = std::max<s32>(bitPos, 0);
    mBytePos = static_cast<u32>(bitPos) / 8;
    mBitRegister = 0;
    mBitCount = 0;
    const int rest = bitPos % 8;
    if (rest != 0) {
        SkipBits(rest);
    }
}

void CMpegBase::SetRate(bool mpeg25, bool lsf, int rateIndex) {
    mMpeg25 = mpeg25 ? 1 : 0;
    mLsf = lsf ? 1 : 0;
    mMpeg1Scalefactors = lsf ? 0 : 1;
    mSampleRateIndex = static_cast<u8>(rateIndex);
    // Rows 0 to 2 are MPEG-1, 3 to 5 the low sampling frequencies and 6 to 8 MPEG-2.5.
    mRateRow = static_cast<u8>(mpeg25 ? rateIndex + 6 : rateIndex + 3 * (lsf ? 1 : 0));
    mSampleRate = layer3::kSampleRates[std::min<int>(mRateRow, 8)];
}

// A rejected bit-rate index returns after the layer, rate and mode members have changed, while
// mFrameBytes, mSamplesPerFrame and mSavedHeader still describe the last accepted header.
int CMpegBase::ProcessHeader(u32 header) {
    // Eleven sync bits and not twelve, because bit 20 is clear in MPEG-2.5 headers.
    if ((header & 0xFFE00000u) != 0xFFE00000u) {
        return -1;
    }
    // The field counts backwards: 3 is Layer I, 1 is Layer III, and the reserved 0 comes out as 4.
    const int layer = 4 - static_cast<int>((header >> 17) & 3u);
    if (layer == 4) {
        return -1;
    }
    const int rateIndex = static_cast<int>((header >> 10) & 3u);
    if (rateIndex == 3) {
        // The reserved rate has no row.
        return -1;
    }
    bool mpeg25 = false;
    bool lsf = true;
    if ((header & (1u << 20)) != 0) {
        lsf = ((header >> 19) & 1u) == 0;
    } else {
        mpeg25 = true;
    }
    mLayer = static_cast<u8>(layer);
    SetRate(mpeg25, lsf, rateIndex);
    // The header bit is inverted: 0 means that a checksum follows.
    mProtection = static_cast<u8>(((header >> 16) & 1u) == 0 ? 1 : 0);
    mBitrateIndex = static_cast<u8>((header >> 12) & 0xFu);
    mPadding = static_cast<u8>((header >> 9) & 1u);
    mMode = static_cast<u8>((header >> 6) & 3u);
    mModeExtension = static_cast<u8>((header >> 4) & 3u);
    mChannels = mMode == 3 ? 1 : 2;
    if (mBitrateIndex == 15 || mBitrateIndex == 0) {
        return -1;
    }
    const int bitrate = layer3::tabsel_123[mLsf][layer - 1][mBitrateIndex];
    if (layer == 1) {
        mFrameBytes = (bitrate * 12000 / mSampleRate + mPadding) * 4;
        mSamplesPerFrame = 384;
    } else {
        // A bit rate of 128 at 44100 Hz gives 417 bytes, 418 with padding; without the header, 413
        // or 414 are stored. A low-rate Layer III frame has one granule instead of two, hence half
        // the bytes.
        int bytes = bitrate * 144000 / mSampleRate;
        if (layer == 3 && mLsf != 0) {
            bytes /= 2;
            mSamplesPerFrame = 576;
        } else {
            mSamplesPerFrame = 1152;
        }
        mFrameBytes = bytes + mPadding;
    }
    mFrameBytes -= 4;
    mSavedHeader = header;
    return mSamplesPerFrame;
}

int CMpegBase::GetHeader() {
    const u32 at = static_cast<u32>(GetBitPos()) / 8;
    // The order matters: with at beyond the end, the unsigned subtraction would wrap to a large
    // count.
    if (mpData == nullptr || at > mDataBytes || mDataBytes - at < 4) {
        return -1;
    }
    const u8* p = mpData + at;
    const u32 header = (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | u32{p[3]};
    return ProcessHeader(header);
}

float* CMpegBase::AllocateHistory(u32 floats, const char* name) {
    auto* history = static_cast<float*>(mpSystem->Alloc(floats * sizeof(float), name, 16));
    if (history != nullptr) {
        std::fill(history, history + floats, 0.0f);
    }
    return history;
}

void CMpegBase::ReleaseHistory(float*& history) {
    if (history != nullptr) {
        mpSystem->Free(history);
        history = nullptr;
    }
}

// Can be called again to change the channel count, which must not exceed the two entries of
// mSynthPosition. On failure the count is 0.
bool CMpegBase::AllocateSynth(int channels) {
    FreeSynth();
    mpSynthHistory =
        AllocateHistory(static_cast<u32>(channels) * kSynthHistoryFloats, "PolySynthHistoryF");
    mSynthChannels = mpSynthHistory != nullptr ? channels : 0;
    mSynthPosition[0] = mSynthPosition[1] = 0;
    return mpSynthHistory != nullptr;
}

void CMpegBase::FreeSynth() {
    ReleaseHistory(mpSynthHistory);
    mSynthChannels = 0;
}

void CMpegBase::ResetSynth() {
    if (mpSynthHistory != nullptr) {
        std::fill(mpSynthHistory, mpSynthHistory + mSynthChannels * kSynthHistoryFloats, 0.0f);
    }
    mSynthPosition[0] = 0;
    mSynthPosition[1] = 0;
}

void CMpegBase::PolySynthGranule(int channel, const float* columns, int stride, float* out) {
    // The flag is cleared at once, so that the second channel's call does not wipe what the first
    // has just written.
    if (mFirstFrame != 0) {
        ResetSynth();
        mFirstFrame = 0;
    }
    if (mpSynthHistory == nullptr || channel >= mSynthChannels) {
        std::fill(out, out + 18 * 32, 0.0f);
        return;
    }
    static_assert(kSynthHistoryFloats == static_cast<int>(layer3::kSynthRingFloats));
    constexpr u32 kRingMask = layer3::kSynthRingFloats - 1;
    float* ring = mpSynthHistory + channel * kSynthHistoryFloats;
    u32 position = mSynthPosition[channel];
    // Eight steps at a time where the wide vectors run, while eight remain;
    // the rest four at a time.
    const bool wide = layer3::UseWideVectors();
    constexpr int kMostLanes = 8;
    float spare[layer3::kSynthLanes][64];
    for (int t0 = 0; t0 < 18;) {
        // With wide vectors the 18 steps go 8, 8, 2, otherwise 4, 4, 4, 4, 2; the last two always
        // take the narrow transform.
        const int lanes = wide && 18 - t0 >= kMostLanes ? kMostLanes : layer3::kSynthLanes;
        // The transform writes straight into the ring's next slots; steps
        // past the granule's 18 go to spare rows.
        const int steps = std::min(lanes, 18 - t0);
        float* v[kMostLanes];
        u32 positions[kMostLanes];
        for (int l = 0; l < lanes; ++l) {
            // The ring fills downwards, 64 floats a step: from position 0 the first two steps land
            // at 1984 and 1920.
            positions[l] = (position + layer3::kSynthRingFloats - 64u * (l + 1)) & kRingMask;
            v[l] = l < steps ? ring + positions[l] : spare[l];
        }
        if (lanes == kMostLanes) {
            layer3::dct64x8Avx2(columns + t0, stride, v);
        } else {
            layer3::dct64x4(columns + t0, stride, v);
        }
        for (int l = 0; l < steps; ++l) {
            if (wide) {
                layer3::WindowDotProductsAvx2(ring, positions[l], out + 32 * (t0 + l));
            } else {
                layer3::WindowDotProducts(ring, positions[l], out + 32 * (t0 + l));
            }
        }
        // The last real step, not the last lane, since spare rows never enter the ring. A granule
        // starting at 0 ends at 896, having moved 18 * 64 = 1152 down.
        position = positions[steps - 1];
        t0 += steps;
    }
    mSynthPosition[channel] = static_cast<u16>(position);
}

}  // namespace qz::audio::core
