#pragma once

// Block copy, pattern fill and the 16-bit CRC used throughout the engine. Byte
// counts are signed; a count of zero or less does nothing.

#include <cstddef>
#include <cstdint>
#include <cstring>

// Forward copy in ascending address order with the widest units the two
// addresses allow. Overlapping ranges are safe only when `destination` lies
// below `source`.
void MEM_copy(void* destination, const void* source, int32_t count);

// Fills with aligned units taken from the 32-bit pattern. Words and 16-bit
// units are stored in the console's big-endian order, so the bytes written
// are the same on any host: 0xDEADBEEF gives DE AD BE EF in every aligned
// word, BE EF in a 16-bit unit and EF in a lone byte.
// A pattern of four equal bytes writes that byte whatever the units, so it
// is a memset, inline at the call.
void MEM_fillUnits(void* destination, uint32_t pattern, int32_t count);
inline void MEM_fill(void* destination, uint32_t pattern, int32_t count) {
    const auto first = static_cast<uint8_t>(pattern >> 24);
    if (count > 0 && pattern == first * 0x01010101u) {
        std::memset(destination, first, static_cast<size_t>(count));
        return;
    }
    MEM_fillUnits(destination, pattern, count);
}

void MEM_clear(void* destination, int32_t count);

// Tests only: makes the fill use its baseline 16-byte stores even where the
// host has wider ones, so that both ways are checked on one machine.
void MEM_useBaselineStoresForTests(bool baseline);

// Reflected CRC-16 with polynomial 0xA001 (CRC-16/ARC without a final
// inversion); `start` is the initial register. No bytes: `start` unchanged.
uint16_t MEM_crc16(const void* data, int32_t count, uint16_t start);

// The CRC table: entry i is the CRC of the single byte i.
extern const uint32_t crctab[256];
