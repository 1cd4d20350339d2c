#include "audio/engine/SampleHeader.h"

#include "audio/engine/Decoder.h"
#include "core/files/ByteOrder.h"

namespace qz::audio::core {

u32 BitGetter::GetBits(unsigned n) {
    u32 value = 0;
    unsigned wanted = n;
    while (wanted > 0) {
        const size_t byteIndex = mBitPosition / 8u;
        const unsigned bitInByte = static_cast<unsigned>(mBitPosition % 8u);
        const unsigned leftInByte = 8u - bitInByte;
        const unsigned take = wanted < leftInByte ? wanted : leftInByte;
        u32 bits = 0;
        if (byteIndex < mLimit) {
            const u32 byte = mpData[byteIndex];
            bits = (byte >> (leftInByte - take)) & ((1u << take) - 1u);
        } else {
            mOverrun = true;
        }
        // Shifting a 32-bit value by 32 is undefined: take in two steps.
        value = static_cast<u32>((u64{value} << take) | bits);
        mBitPosition += take;
        wanted -= take;
    }
    return value;
}

bool ReadSampleHeaderFields(const u8* bytes, size_t limit, SampleHeader* header) {
    BitGetter bits(bytes, limit);
    SampleHeader h;
    h.mVersion = static_cast<u8>(bits.GetBits(4));
    h.mCodec = static_cast<u8>(bits.GetBits(4));
    h.mChannels = static_cast<u8>(bits.GetBits(6) + 1u);
    h.mSampleRate = bits.GetBits(18);
    h.mPlayType = static_cast<u8>(bits.GetBits(2));
    h.mLoop = static_cast<u8>(bits.GetBits(1));
    h.mSampleCount = bits.GetBits(29);
    if (h.mLoop != 0) {
        h.mLoopStart = static_cast<s32>(bits.GetBits(32));
    }
    if (h.mPlayType == kPlayTypeFirstChunkInMemory) {
        h.mMemorySamples = bits.GetBits(32);
    }
    if (h.mLoop != 0 && (h.mPlayType == kPlayTypeStreamed ||
                         (h.mPlayType == kPlayTypeFirstChunkInMemory &&
                          static_cast<u32>(h.mLoopStart) >= h.mMemorySamples))) {
        h.mLoopOffset = bits.GetBits(32);
    }
    if (bits.Overrun()) {
        return false;
    }
    h.mBytes = static_cast<u32>(bits.BytesUsed());
    *header = h;
    return true;
}

bool ReadSampleHeader(const void* data, size_t limit, SampleHeader* header) {
    *header = SampleHeader{};
    if (data == nullptr || limit == 0) {
        return false;
    }
    const u8* bytes = static_cast<const u8*>(data);
    size_t prefix = 0;
    if (bytes[0] == kChunkTypeHeader) {
        prefix = kChunkHeaderBytes;
        if (limit < prefix) {
            return false;
        }
    }
    if (!ReadSampleHeaderFields(bytes + prefix,
                                limit == BitGetter::kUnbounded ? limit : limit - prefix, header)) {
        *header = SampleHeader{};
        return false;
    }
    header->mBytes += static_cast<u32>(prefix);
    return true;
}

void SndPlayerReadFormat1ChunkHeader(SndPlayerFormat1ChunkHeader& header, const void* data) {
    const u8* bytes = static_cast<const u8*>(data);
    header.mType = bytes[0];
    header.mSize = JX::Endian::big_get(bytes + 1, 3);
    header.mpBody = bytes + kChunkHeaderBytes;
}

u32 ReadChunkSize(const u8* chunk, u8 version) {
    if (version == 0) {
        return JX::Endian::big_get(chunk, 4) & 0x7FFFFFFFu;
    }
    return JX::Endian::big_get(chunk + 1, 3);
}

bool IsSkippedChunkType(u8 type, bool headerKnown) {
    return type == kChunkTypeUnused || type == kChunkTypeEnd ||
           (type == kChunkTypeHeader && headerKnown);
}

u32 ReadChunkSamples(const u8* chunk) {
    return JX::Endian::big_get(chunk + 4, 4);
}

u32 CodecIdFromNumber(u32 number) {
    // sDecoderGuidLut: numbers 0, 1 and 8 name no codec.
    static constexpr u32 sDecoderGuidLut[9] = {
        0,
        0,
        kCodecPcm16Big,
        kCodecJxm0,
        kCodecXas1,
        kCodecJxLayer31,
        kCodecJxLayer32Pcm,
        kCodecJxLayer32Spike,
        0,
    };
    return number < 9 ? sDecoderGuidLut[number] : 0u;
}

}  // namespace qz::audio::core
