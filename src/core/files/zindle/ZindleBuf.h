#pragma once

// The whole-buffer Zindle decoder: input and output entirely in memory.

#include <cstdint>

namespace qz::core::codec {

class ZindleBuf {
public:
    // Decodes the stream of `sourceSize` bytes into `destination`, which holds
    // `capacity` bytes. Returns the decompressed size, or 0 for a null source
    // or a stream that is malformed, cut short or larger than the capacity.
    virtual uint32_t Decompress(void* destination, uint32_t capacity, const void* source,
                                uint32_t sourceSize);
    // The decompressed size from the header; 0 when the first `available`
    // bytes do not begin with a Zindle header.
    virtual uint32_t GetDecompressedSize(const void* source, uint32_t available);
    virtual ~ZindleBuf() = default;
};

}  // namespace qz::core::codec
