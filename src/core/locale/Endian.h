#pragma once

// Little-endian field reads of the language tables, byte by byte so that
// neither the host's byte order nor the field's alignment matters.

#include <cstdint>

namespace JX::Endian {

// The unsigned little-endian value of `byteCount` bytes (1 to 4); 0 for any
// other count.
uint32_t little_get(const void* bytes, int byteCount);

}  // namespace JX::Endian
