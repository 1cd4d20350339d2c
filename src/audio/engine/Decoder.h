#pragma once

// The decoder framework: codecs are static descriptors found by
// four-character id in the System's decoder registry. A player creates a
// Decoder for a channel count, hands it pieces of coded data as requests in a
// small ring (Feed) and pulls planar float samples out (Decode).

#include <new>

#include "audio/engine/SampleBuffer.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class Decoder;
class System;

constexpr u32 MakeCodecId(char a, char b, char c, char d) {
    return (static_cast<u32>(static_cast<u8>(a)) << 24) |
           (static_cast<u32>(static_cast<u8>(b)) << 16) |
           (static_cast<u32>(static_cast<u8>(c)) << 8) | static_cast<u32>(static_cast<u8>(d));
}

// The codec ids the engine knows of.
enum CodecId : u32 {
    kCodecPcm16Big = MakeCodecId('P', '6', 'B', '0'),
    kCodecPcm16Little = MakeCodecId('P', '6', 'L', '0'),
    kCodecPcm24Big = MakeCodecId('P', '2', 'B', '0'),
    kCodecPcm24Little = MakeCodecId('P', '2', 'L', '0'),
    kCodecPcm8Signed = MakeCodecId('P', '8', 'S', '0'),
    kCodecPcm8Unsigned = MakeCodecId('P', '8', 'U', '0'),
    kCodecPcmFloatNative = MakeCodecId('P', 'F', 'N', '0'),
    kCodecXas0 = MakeCodecId('X', 'a', 's', '0'),
    kCodecXas1 = MakeCodecId('X', 'a', 's', '1'),
    kCodecLayer3 = MakeCodecId('M', 'P', '3', '0'),
    kCodecJxLayer31 = MakeCodecId('J', 'L', '3', '1'),
    kCodecJxLayer32Pcm = MakeCodecId('L', '3', '2', 'P'),
    kCodecJxLayer32Spike = MakeCodecId('L', '3', '2', 'S'),
    kCodecJxLayer30 = MakeCodecId('J', 'L', '3', '0'),
    kCodecJxm0 = MakeCodecId('J', 'X', 'm', '0'),
};

// One static record per codec. The registry links records through mpNext.
struct DecoderDesc {
    using GetSizeFunction = u32 (*)(unsigned channels, unsigned* alignment);
    using CreateFunction = int (*)(Decoder* decoder);
    using ReleaseFunction = void (*)(Decoder* decoder);
    using DecodeFunction = int (*)(Decoder* decoder, SampleBuffer* out, int count);

    GetSizeFunction mGetSize = nullptr;
    CreateFunction mCreateInstanceEvent = nullptr;
    ReleaseFunction mReleaseEvent = nullptr;  // may be null
    DecodeFunction mDecodeEvent = nullptr;
    DecoderDesc* mpNext = nullptr;
    u32 mCodecId = 0;
    // Samples per channel of block storage; 0: the codec writes straight
    // into the caller's buffer.
    u16 mBlockLength = 0;
};

enum FeedType : u8 {
    kFeedReset = 0,         // the piece starts a new stream: the codec resets first
    kFeedContinuation = 1,  // the piece continues the previous one
};

// One request slot: a piece of coded data with a known number of samples.
struct RequestDesc {
    const u8* mpData = nullptr;
    const void* mpSeekTable = nullptr;
    s32 mStartSample = 0;
    s32 mEndSample = 0;  // 0 marks a free slot
    // Bytes of data at mpData. A codec never reads beyond them: samples the
    // data cannot hold come out as silence.
    s32 mDataBytes = 0;
    u8 mFeedType = kFeedReset;
    u8 mFeederByte = 0;
};

class DecoderRegistry {
public:
    static DecoderRegistry* CreateInstance(System* system);
    void Release();

    // The listed record with the same id when there is one; otherwise lists
    // this one and returns it.
    DecoderDesc* RegisterDecoder(DecoderDesc* desc);
    DecoderDesc* GetDecoderHandle(u32 codecId) const;
    // Null for a null handle, when memory runs out or the codec refuses.
    Decoder* DecoderFactory(DecoderDesc* handle, unsigned channels, unsigned slotCount,
                            System* system);

    DecoderDesc* mpHead = nullptr;
    System* mpSystem = nullptr;
};

class Decoder {
public:
    // Codec state begins this far into the instance.
    static constexpr u32 kStateOffset = 96;

    Decoder(System* system, DecoderDesc::ReleaseFunction release, u8 channels)
        : mpSystem(system), mReleaseHook(release), mChannels(channels) {}
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    virtual void FeedEvent(unsigned char slot) { (void)slot; }
    virtual ~Decoder() = default;

    // The slot index used, or 0 when the slot under the feed index is busy
    // (0 is also a valid index: feeders check first). A request of no
    // samples is refused the same way, since its slot would read as free.
    int Feed(const void* data, int endSample, FeedType type, int startSample, const void* seekTable,
             int feederByte, int dataBytes);
    int Decode(SampleBuffer* out, int count);
    int GetSamplesRemaining(unsigned char slot) const;
    RequestDesc* GetRequestDesc(unsigned slot) const;
    RequestDesc* GetCurrentRequestDesc();
    RequestDesc* AdvanceSlot(unsigned char* index) const;
    void AdvanceDecodeState(int n);
    bool IsSlotFree(unsigned char slot) const { return GetRequestDesc(slot)->mEndSample == 0; }
    void Release();

    // The codec's own state, constructed by its CreateInstanceEvent.
    void* StateMemory() { return reinterpret_cast<u8*>(this) + kStateOffset; }
    template <class T>
    T* State();

    System* mpSystem = nullptr;
    Decoder* mpSelf = nullptr;
    DecoderDesc::ReleaseFunction mReleaseHook = nullptr;
    float* mpBlockData = nullptr;
    DecoderDesc::DecodeFunction mDecodeHook = nullptr;
    u32 mCodecId = 0;
    s32 mDecodePosition = 0;
    u32 mInstanceBytes = 0;
    u32 mSlotsOffset = 0;
    u32 mBlockBufferOffset = 0;
    u16 mBlockSamplesLeft = 0;
    u16 mBlockValidCount = 0;
    u8 mChannels = 0;
    u8 mFeedIndex = 0;
    u8 mParseIndex = 0;
    u8 mDecodeIndex = 0;
    u8 mSlotCount = 0;
    u8 mHasBlockStorage = 0;

private:
    SampleBuffer* BlockBuffer() const;
};

template <class T>
T* Decoder::State() {
    return std::launder(reinterpret_cast<T*>(StateMemory()));
}

}  // namespace qz::audio::core
