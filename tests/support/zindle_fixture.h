#pragma once

// Deterministic test data for the compressors: runs, repeated phrases at
// near and far distances, text and noise, mixed the way game data mixes them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace support {

std::vector<uint8_t> MixedData(size_t size, uint32_t seed = 1);

}  // namespace support
