#pragma once

// Big-endian field reads and identifiers of the disc formats (archives and
// compressed streams), byte by byte so that neither the host's byte order nor
// a field's alignment matters.

#include <cstdint>

namespace JX::Endian {

// The big-endian value of `width` bytes (1 to 4); 0 for any other width.
uint32_t big_get(const void* bytes, long width);
// The big-endian value of `width` bytes (1 to 8); 0 for any other width.
uint64_t big_get64(const void* bytes, long width);
// Four characters as one word, the first in the top byte.
constexpr uint32_t make_id32(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
    return (uint32_t{a} << 24) | (uint32_t{b} << 16) | (uint32_t{c} << 8) | uint32_t{d};
}

// Writers of the same fields, for the content tools and test fixtures.
void big_put(void* bytes, uint64_t value, long width);

}  // namespace JX::Endian
