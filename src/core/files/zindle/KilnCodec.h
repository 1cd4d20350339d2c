#pragma once

// The codec library's Zindle codec: decoder, encoder and size queries, with
// the library's settings and memory hooks.

#include <cstdint>

namespace KilnCodec {

// Encoder settings: the window (a power of two), the number of hash chains,
// whether only a match's first position enters the chains, and optional
// caller-supplied tables (ZindleHashSize and ZindleMaxBack entries); null
// tables are allocated through the memory hooks for each call.
extern int32_t ZindleMaxBack;
extern int32_t ZindleHashSize;
extern int32_t ZindleQuick;
extern int32_t* ZindleHashTable;
extern int32_t* ZindleLinkTable;

// Memory hooks. The host installs them; until it does, the C library's
// allocator serves the tools that run the encoder on the host.
using AllocateFunction = void* (*)(const char* name, int size, int alignment, int flags,
                                   int offset);
using FreeFunction = void (*)(void* block);
using FreeSizeFunction = void (*)(void* block, int size);
void SetMemoryHooks(AllocateFunction allocate, FreeFunction free, FreeSizeFunction freeSize);
void* AllocateMem(const char* name, int size, int alignment, int flags, int offset);
void FreeMem(void* block);
void FreeMemSize(void* block, int size);
void DefaultSizeFree(void* block, int size);

class Codec {
public:
    Codec(const char* name, uint32_t id);
    virtual ~Codec() = default;
    // Encodes `size` bytes; with a null destination it only counts. Returns
    // the header and stream bytes, or 0 when the tables cannot be allocated.
    // The destination must hold GetMaxCompressedSize(size) bytes.
    virtual uint32_t Compress(const void* source, unsigned long size, void* destination) = 0;
    // Decodes into a destination of `capacity` bytes; 0 for a malformed
    // stream (the header is checked too).
    virtual uint32_t Decompress(const void* source, uint32_t sourceSize, void* destination,
                                uint32_t capacity) = 0;
    virtual uint32_t GetCompressedSize(const void* source, unsigned long size) = 0;
    // 0 unless the first `available` bytes hold this codec's header.
    virtual uint32_t GetDecompressedSize(const void* source, uint32_t available);

    char mName[16];
    uint32_t mId;
};

class Zindle final : public Codec {
public:
    Zindle();
    uint32_t Compress(const void* source, unsigned long size, void* destination) override;
    uint32_t Decompress(const void* source, uint32_t sourceSize, void* destination,
                        uint32_t capacity) override;
    uint32_t GetCompressedSize(const void* source, unsigned long size) override;

    // An upper bound of Compress's result for `size` bytes.
    static uint64_t GetMaxCompressedSize(uint64_t size);
};

}  // namespace KilnCodec

// The engine's shared codec and its two calls.
extern KilnCodec::Zindle sZindleCodec;
// Decodes `sourceSize` bytes into a destination of `capacity` bytes; the
// decompressed size, or 0 for a malformed stream.
uint32_t DecompressData(const void* source, uint32_t sourceSize, void* destination,
                        uint32_t capacity);
// The decompressed size, or 0 when the data is not Zindle data.
uint32_t DecompressSize(const void* source, uint32_t available);
