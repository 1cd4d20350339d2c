#include "core/hash/console_rand.h"

namespace crt {

namespace {

// The linear congruential generator of the C standard's example, which the
// console library uses: 32-bit state, the upper bits give the result.
uint32_t gNext = 1;

}  // namespace

int32_t rand() {
    gNext = gNext * 1103515245u + 12345u;
    return static_cast<int32_t>((gNext >> 16) & 0x7FFFu);
}

void srand(uint32_t seed) {
    gNext = seed;
}

}  // namespace crt
