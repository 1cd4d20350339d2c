#pragma once

// The console C library's rand/srand, for code written against its range
// (0 to 32,767) and its one shared sequence. The host's C library answers
// with a different range and sequence, so game code never calls it.

#include <cstdint>

namespace crt {

constexpr int32_t kRandMax = 32767;

// The next value of the shared sequence, 0 to kRandMax.
int32_t rand();

// Restarts the shared sequence. Before any call the sequence is the one
// srand(1) starts, as on the console.
void srand(uint32_t seed);

}  // namespace crt
