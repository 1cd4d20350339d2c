#pragma once

// The sample file format: the bit-packed sample header, the two chunk
// formats of the sample data, and the bit reader they use. Everything here
// reads byte by byte, so neither the host's byte order nor alignment matters.

#include <cstddef>

#include "audio/engine/Types.h"

namespace qz::audio::core {

// Reads fields most significant bit first across byte boundaries. Reading
// past `limit` bytes yields zero bits and sets the overrun flag.
class BitGetter {
public:
    static constexpr size_t kUnbounded = static_cast<size_t>(-1);

    BitGetter(const u8* data, size_t limit = kUnbounded) : mpData(data), mLimit(limit) {}
    // n from 1 to 32.
    u32 GetBits(unsigned n);
    // Bytes touched so far (the first whole byte after the last field).
    size_t BytesUsed() const { return (mBitPosition + 7u) / 8u; }
    bool Overrun() const { return mOverrun; }

private:
    const u8* mpData;
    size_t mLimit;
    size_t mBitPosition = 0;
    bool mOverrun = false;
};

enum SamplePlayType : u8 {
    kPlayTypeMemory = 0,
    kPlayTypeStreamed = 1,
    kPlayTypeFirstChunkInMemory = 2,
};

constexpr u8 kChunkTypeHeader = 'H';
constexpr u8 kChunkTypeEnd = 'E';
constexpr u8 kChunkTypeUnused = 'U';
constexpr u32 kChunkHeaderBytes = 4;
// Chunk header plus the sample count of a data chunk.
constexpr u32 kDataChunkHeaderBytes = 8;
constexpr u32 kSampleHeaderMaxBytes = 24;

// The decoded sample header.
struct SampleHeader {
    u8 mVersion = 0;
    u8 mCodec = 0;
    u8 mChannels = 0;
    u8 mPlayType = kPlayTypeMemory;
    u8 mLoop = 0;
    u32 mSampleRate = 0;
    u32 mSampleCount = 0;
    s32 mLoopStart = -1;
    u32 mMemorySamples = 0;
    u32 mLoopOffset = 0;
    // Bytes from the start of the read (including an 'H' prefix) to the
    // sample data.
    u32 mBytes = 0;
};

// Reads a header, skipping a 4-byte 'H' chunk prefix. False when it would
// run past `limit` bytes.
bool ReadSampleHeader(const void* data, size_t limit, SampleHeader* header);
// The header's fields alone, from its first byte: no chunk prefix is looked
// for, so a first byte of 'H' is a version and codec (the hardware layout's
// reader needs this). mBytes counts the field bytes read.
bool ReadSampleHeaderFields(const u8* bytes, size_t limit, SampleHeader* header);

// The decoded form of a format-1 chunk header.
struct SndPlayerFormat1ChunkHeader {
    const u8* mpBody = nullptr;  // the byte after the 4-byte header
    u32 mSize = 0;               // including the header
    u8 mType = 0;
};
void SndPlayerReadFormat1ChunkHeader(SndPlayerFormat1ChunkHeader& header, const void* data);

// A chunk's size by the sample's header version: format 0 is the low 31 bits
// of a big-endian word, format 1 a 24-bit size after the type byte.
u32 ReadChunkSize(const u8* chunk, u8 version);
// Whether players skip a chunk by its first byte ('U', 'E'; 'H' once the
// header is known).
bool IsSkippedChunkType(u8 type, bool headerKnown);

// Samples per channel a data chunk decodes to (bytes 4-7).
u32 ReadChunkSamples(const u8* chunk);

// The sample-header codec number to a codec id; 0 when the number names no
// codec (0, 1, 8 and everything outside the nine-entry table).
u32 CodecIdFromNumber(u32 number);

}  // namespace qz::audio::core
