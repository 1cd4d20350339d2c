#pragma once

// The engine's own Layer III block codecs. Every granule of 576 samples is
// coded by itself (a one-byte header, its side information and exactly its
// own main data, no bit reservoir), so a stream can be cut, skipped and
// resumed at any granule. A stream is a run of granule rows; row r holds one
// block per channel pair (pair 0 first) covering output samples 576 r to
// 576 r + 575 before the decoder's latency is taken off.
//
// "JL31" wraps each granule in a one-byte block header that can announce raw
// samples after it (the 0xEE special block); "L32P" and "L32S" wrap it in a
// JxLayer32Block header carrying a size, a trimming mode and raw samples.

#include "audio/engine/CMpegLayer3Base.h"
#include "audio/engine/Decoder.h"

namespace qz::audio::core {

// One channel pair's granule decoder.
class JXLayer3Core : public CMpegLayer3Base {
public:
    JXLayer3Core(System* system, int channels);
    bool Ready() const { return mReady; }
    int PairChannels() const { return mPairChannels; }

    // Header byte -> 0, or -1 for the reserved version or rate.
    int ProcessJXLayer3Header(u32 header);
    // Starts a stream at `data` (the synthesis history is cleared at the
    // first synthesis); Seek continues one.
    void Open(const u8* data, u32 bytes);

    // Decodes the granule at the bit position into out[0..channels-1] (576
    // floats each, +-32768 range). `bytes` is set to the granule's length
    // whenever its side information could be read. False when the granule
    // cannot be decoded: the caller writes zeros.
    bool Decode(float** out, u32* bytes);

    // The version-0 container's form of the core: Huffman tables walked as
    // plain bit trees, no MPEG 2.5 granules, and a granule of fewer or more
    // channels than the pair accepted (the caller provides two outputs).
    void UseVersion0Rules() { mVersion0 = true; }

private:
    int mPairChannels;
    bool mReady = false;
    bool mVersion0 = false;
};

// The header of a "L32P"/"L32S" block.
struct JxLayer32Block {
    u16 mWord = 0;
    u8 mLongHeader = 0;
    u8 mMode = 0;
    u16 mRawOffset = 0;
    u16 mRawCount = 0;
    u16 mGranuleBytes = 0;
    u16 mSize = 0;
    u8 mHeaderBytes = 2;

    // Parses the header at `block` (bytes available); the block size, or 0
    // when the header does not fit or the size is shorter than the header.
    u32 Read(const u8* block, u32 available);
    bool HasGranule() const { return mGranuleBytes > 0; }
    int GetUsableSamples() const;
};

class JxLayer3DecBase {
public:
    enum Variant : u8 { kJL31 = 0, kL32P = 1, kL32S = 2 };

    static u32 GetSize(unsigned channels, unsigned* alignment);
    static int CreateInstance(Decoder* decoder, Variant variant);
    static void ReleaseEvent(Decoder* decoder);
    static int DecodeEvent(Decoder* decoder, SampleBuffer* out, int count);

    void Reset();
    // Moves the read pointer over whole rows for a request that starts at
    // sample `start`, using the request's seek data.
    void SkipBlocks(s32 start, const u8* seekTable, s32 endSample);
    // One pair's block at the read pointer -> bytes consumed.
    u32 DecodeGranule(const u8* block, u32 available, float** out, JXLayer3Core* core, int* usable,
                      int* delayed, int* skipped, int channels);
    // The special block at `data` -> bytes consumed, 0 when it does not fit.
    u32 DecodeSpecialBlock(const u8* data, u32 available, float** out, int channels, int delayed,
                           bool* fits);
    static void DecodePcm(float** out, const u8* data, int channels, int count, int offset);

    Decoder* mpDecoder = nullptr;
    JXLayer3Core* mpCurrentCore = nullptr;
    const u8* mpRead = nullptr;
    const u8* mpEnd = nullptr;
    s32 mSamplesLeft = 0;
    s32 mEndSample = 0;
    u8 mChannels = 0;
    u8 mPairs = 0;
    s32 mDelay = 1105;
    s32 mSkip = 0;
    Variant mVariant = kJL31;
    u8 mFirst = 0;
    void* mpCoreBlock = nullptr;
    JXLayer3Core** mppCores = nullptr;  // one per pair, after this object
};

class JxLayer31Dec {
public:
    static DecoderDesc* GetDecoderDesc();
};
class JxLayer32PcmDec {
public:
    static DecoderDesc* GetDecoderDesc();
};
class JxLayer32SpikeDec {
public:
    static DecoderDesc* GetDecoderDesc();
};

}  // namespace qz::audio::core
