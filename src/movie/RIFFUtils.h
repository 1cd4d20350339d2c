#pragma once

// Bounded readers of RIFF chunk headers: each takes a cursor and the bytes
// left after it, and reads nothing unless all its bytes are there.

#include <cstdint>

namespace qz::movie::RIFFUtils {

struct RIFFChunkHeader {
    uint32_t id = 0;    // little-endian four-character value
    uint32_t size = 0;  // payload bytes; chunks are padded to even sizes
};

// False when fewer than 8 bytes remain; otherwise reads and advances.
bool ReadRIFFChunkHeader(const uint8_t*& cursor, uint32_t& remaining, RIFFChunkHeader& header);
bool ReadFOURCC(const uint8_t*& cursor, uint32_t& remaining, uint32_t& value);

// Little-endian fields at a known-good position.
uint32_t Little32(const uint8_t* bytes);
uint16_t Little16(const uint8_t* bytes);

}  // namespace qz::movie::RIFFUtils
