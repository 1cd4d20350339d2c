// The sample-file side of SndPlayer1: header queries, the check of loaded
// sample buffers, and the chunk parsers the streaming reader calls.

#include <cstdint>

#include "audio/engine/SampleHeader.h"
#include "audio/engine/SndPlayer1.h"
#include "core/files/ByteOrder.h"

namespace qz::audio::core {

void SndPlayer1::GetFileInfo(const void* header, FileInfo* info) {
    GetFileInfo(header, BitGetter::kUnbounded, info);
}

bool SndPlayer1::GetFileInfo(const void* header, size_t bytes, FileInfo* info) {
    *info = FileInfo{};
    const u8* data = static_cast<const u8*>(header);
    if (data == nullptr || bytes == 0) {
        return false;
    }
    size_t prefix = data[0] == kChunkTypeHeader ? kChunkHeaderBytes : 0;
    if (bytes < prefix) {
        return false;
    }
    BitGetter bits(data + prefix, bytes == BitGetter::kUnbounded ? bytes : bytes - prefix);
    bits.GetBits(4);
    const u32 codec = bits.GetBits(4);
    const u32 channels = bits.GetBits(6) + 1u;
    const u32 rate = bits.GetBits(18);
    bits.GetBits(3);
    const u32 count = bits.GetBits(29);
    if (bits.Overrun()) {
        return false;
    }
    info->mChannels = static_cast<u8>(channels);
    info->mSampleRate = rate;
    info->mSampleCount = count;
    info->mCodec = codec;
    return true;
}

bool SndPlayer1::CheckMemorySample(const void* data, size_t bytes, SampleExtent extent) {
    SampleHeader header;
    if (!ReadSampleHeader(data, bytes, &header)) {
        return false;
    }
    u64 target = header.mSampleCount;
    if (extent == SampleExtent::kHeaderFile) {
        if (header.mPlayType == kPlayTypeStreamed) {
            return true;
        }
        if (header.mPlayType == kPlayTypeFirstChunkInMemory) {
            target = header.mMemorySamples;
        }
    }
    // The player's memory walk: chunks one after another from the data,
    // skipping the unused and header chunks; the loop start and the end
    // must fall on chunk boundaries so that it never steps past its data.
    const u8* cursor = static_cast<const u8*>(data) + header.mBytes;
    size_t left = bytes - header.mBytes;
    const bool loopInside =
        header.mLoop != 0 && header.mLoopStart > 0 && static_cast<u64>(header.mLoopStart) < target;
    bool loopFound = !loopInside;
    u64 total = 0;
    while (total < target) {
        if (left < kChunkHeaderBytes) {
            return false;
        }
        const u32 size = ReadChunkSize(cursor, header.mVersion);
        if (size < kChunkHeaderBytes || size > left) {
            return false;
        }
        const u8 type = cursor[0];
        if (type == kChunkTypeEnd) {
            return false;
        }
        if (!IsSkippedChunkType(type, true)) {
            if (size < kDataChunkHeaderBytes) {
                return false;
            }
            const u32 samples = ReadChunkSamples(cursor);
            if (samples == 0 || samples > INT32_MAX) {
                return false;
            }
            total += samples;
            if (total > target) {
                return false;
            }
            if (loopInside && total == static_cast<u64>(header.mLoopStart)) {
                loopFound = true;
            }
        }
        cursor += size;
        left -= size;
    }
    return loopFound;
}

SndPlayer1::Stream::ParseReturnValue SndPlayer1::Format0ChunkParser(void* data,
                                                                    unsigned int available, int,
                                                                    void*, Stream::FilterFunction,
                                                                    void*,
                                                                    unsigned int* chunkSize) {
    if (available < kDataChunkHeaderBytes) {
        return Stream::kParseNoChunk;
    }
    u8* bytes = static_cast<u8*>(data);
    const u32 word = JX::Endian::big_get(bytes, 4);
    const u32 size = word & 0x7FFFFFFFu;
    if (size > available) {
        return Stream::kParseNoChunk;
    }
    *chunkSize = size;
    if ((word & 0x80000000u) == 0) {
        return Stream::kParseChunk;
    }
    // Consumers then see a plain size.
    bytes[0] = static_cast<u8>(bytes[0] & 0x7Fu);
    return Stream::kParseLastChunk;
}

SndPlayer1::Stream::ParseReturnValue SndPlayer1::Format1ChunkParser(void* data,
                                                                    unsigned int available, int,
                                                                    void*, Stream::FilterFunction,
                                                                    void*,
                                                                    unsigned int* chunkSize) {
    if (available < kChunkHeaderBytes + 1) {
        return Stream::kParseNoChunk;
    }
    SndPlayerFormat1ChunkHeader header;
    SndPlayerReadFormat1ChunkHeader(header, data);
    if (header.mSize > available) {
        return Stream::kParseNoChunk;
    }
    *chunkSize = header.mSize;
    return header.mType == kChunkTypeEnd ? Stream::kParseLastChunk : Stream::kParseChunk;
}

}  // namespace qz::audio::core
