#pragma once

// Hand-built archive images that the writer refuses to make.

#include <cstdint>
#include <vector>

namespace support {

// A 64-byte BIG8 archive with one entry "a" at `offset`, `size` bytes long.
// With an offset near 2^64 the entry's end wraps around to a small number;
// the big_archive fuzz corpus keeps the first such case as a reproducer.
std::vector<uint8_t> WideOffsetArchive(uint64_t offset, uint32_t size);

}  // namespace support
