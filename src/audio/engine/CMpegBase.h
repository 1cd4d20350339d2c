#pragma once

// The base of the Layer III decoders: an MSB-first bit reader over a bounded
// byte range, the MPEG audio header and the polyphase synthesis filter bank
// with its per-channel history.

#include "audio/engine/Types.h"

namespace qz::audio::core {

class System;

class CMpegBase {
public:
    // The synthesis ring of transforms (layer3::kSynthRingFloats).
    static constexpr int kSynthHistoryFloats = 2048;

    explicit CMpegBase(System* system) : mpSystem(system) {}
    CMpegBase(const CMpegBase&) = delete;
    CMpegBase& operator=(const CMpegBase&) = delete;
    virtual ~CMpegBase();

    // Bit reader. Bytes at or beyond the end of the range read as zero: a
    // damaged stream decodes to something, never outside its data.
    // The Huffman pass calls these for every value: they live here so that
    // they inline. The register holds at least 32 bits after a load.
    u32 GetBits(int n) {
        if (n <= 0) {
            return 0;
        }
        if (n > 32) {
            return GetLongBits(n);
        }
        LoadBitRegister();
        const u32 value = static_cast<u32>(mBitRegister >> (64 - n));
        mBitRegister <<= n;
        mBitCount -= static_cast<u32>(n);
        return value;
    }
    u32 GetBitsSafely(int n) { return n == 0 ? 0u : GetBits(n); }
    // One bit, without the checks of GetBits.
    u32 GetBit() {
        LoadBitRegister();
        const u32 value = static_cast<u32>(mBitRegister >> 63);
        mBitRegister <<= 1;
        mBitCount -= 1;
        return value;
    }
    // 1 <= n <= 32
    u32 PeekBits(int n) {
        LoadBitRegister();
        return static_cast<u32>(mBitRegister >> (64 - n));
    }
    void SkipBits(int n) {
        while (n > 32) {
            SkipBits(32);
            n -= 32;
        }
        if (n <= 0) {
            return;
        }
        LoadBitRegister();
        mBitRegister <<= n;
        mBitCount -= static_cast<u32>(n);
    }
    void LoadBitRegister() { RefillBits(mpData, mReadLimit, mBytePos, mBitRegister, mBitCount); }
    // LoadBitRegister on a reader state held elsewhere: the Huffman pass
    // keeps it in locals, which stay in registers where the members would
    // go through memory on every code.
    static void RefillBits(const u8* data, u32 readLimit, u32& bytePos, u64& reg, u32& count) {
        if (count >= 32) {
            return;
        }
        if (bytePos <= readLimit && readLimit - bytePos >= 8) {
            // Eight bytes at once. The bits below the counted ones are the
            // next byte's own bits at their own place, so loading that byte
            // again later ORs in the same values.
            // Written out from one pointer, the compiler makes the eight
            // loads one load and a byte swap.
            const u8* p = data + bytePos;
            const u64 word = u64{p[0]} << 56 | u64{p[1]} << 48 | u64{p[2]} << 40 | u64{p[3]} << 32 |
                             u64{p[4]} << 24 | u64{p[5]} << 16 | u64{p[6]} << 8 | u64{p[7]};
            reg |= word >> count;
            const u32 bytes = (63u - count) >> 3;
            bytePos += bytes;
            count += bytes * 8;
            return;
        }
        // Copies, so that the caller's own variables never have their
        // address taken by the call.
        u32 nearPos = bytePos;
        u64 nearReg = reg;
        u32 nearCount = count;
        RefillBitsNearEnd(data, readLimit, nearPos, nearReg, nearCount);
        bytePos = nearPos;
        reg = nearReg;
        count = nearCount;
    }
    s32 GetBitPos() const { return static_cast<s32>(mBytePos) * 8 - static_cast<s32>(mBitCount); }
    void SetBitPos(s32 bitPos);
    void RewindBits(int n) { SetBitPos(GetBitPos() - n); }
    // Bit, start and next-frame positions at `data`, register empty.
    void Seek(const u8* data, u32 bytes);
    void Reset();
    void Close();
    // Limits loading to the first `bytes` bytes of the range (granule ends).
    // Both reload the register so that it holds nothing from the far side
    // of the old limit.
    void SetReadLimit(u32 bytes);
    void ClearReadLimit();
    const u8* Data() const { return mpData; }
    u32 DataBytes() const { return mDataBytes; }

    // Header word -> samples per frame, or -1 for a bad sync, layer,
    // bit-rate index 15 or free format.
    virtual int ProcessHeader(u32 header);
    // The header at the bit position (whole bytes), without moving; -1 when
    // fewer than four bytes remain.
    int GetHeader();

    bool AllocateSynth(int channels);
    void FreeSynth();
    void ResetSynth();
    // The 18 rows of 32 subband values of one granule of `channel` -> 576
    // output samples in the +-32768 range. Row t's value of subband sb is
    // columns[sb * stride + t]; rows 18 and 19 must be readable (stride 20
    // or more) and are ignored.
    void PolySynthGranule(int channel, const float* columns, int stride, float* out);

    System* mpSystem;

    // Header state.
    s32 mSampleRate = 0;
    s32 mFrameBytes = 0;  // after the four header bytes
    u16 mSamplesPerFrame = 0;
    u8 mLayer = 0;
    u8 mOpen = 0;
    u8 mChannels = 0;
    u32 mSavedHeader = 0;
    u8 mFirstFrame = 1;
    u8 mMpeg25 = 0;
    u8 mLsf = 0;
    u8 mRateRow = 0;
    u8 mMpeg1Scalefactors = 1;
    u8 mProtection = 0;
    u8 mBitrateIndex = 0;
    u8 mSampleRateIndex = 0;
    u8 mPadding = 0;
    u8 mMode = 0;
    u8 mModeExtension = 0;

protected:
    // A zero-filled history of `floats` through the System; null when
    // memory runs out. ReleaseHistory frees one and clears the pointer.
    float* AllocateHistory(u32 floats, const char* name);
    void ReleaseHistory(float*& history);

    // GetBits of more than 32 bits: the low 32 of them, in two reads.
    u32 GetLongBits(int n);
    // Byte-wise loading that stops at the read limit.
    static void RefillBitsNearEnd(const u8* data, u32 readLimit, u32& bytePos, u64& reg,
                                  u32& count);

    // Sets the rate row and the derived flags from version bits.
    void SetRate(bool mpeg25, bool lsf, int rateIndex);

    const u8* mpData = nullptr;
    u32 mDataBytes = 0;
    u32 mReadLimit = 0;
    u32 mBytePos = 0;      // next byte to load
    u64 mBitRegister = 0;  // MSB first
    u32 mBitCount = 0;

    float* mpSynthHistory = nullptr;
    int mSynthChannels = 0;
    u16 mSynthPosition[2] = {0, 0};
};

}  // namespace qz::audio::core
