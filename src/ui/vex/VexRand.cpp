#include "ui/vex/VexRand.h"

namespace {

constexpr int kStateWords = 624;
constexpr int kMiddle = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpperBit = 0x80000000u;
constexpr uint32_t kLowerBits = 0x7FFFFFFFu;
constexpr unsigned int kDefaultSeed = 4357;

uint32_t s_RandState[kStateWords + 1];
// Words left before the next regeneration; -1 means never seeded.
int s_RandLeft = -1;
int s_RandNext = 0;

uint32_t Temper(uint32_t y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

uint32_t Twist(uint32_t word, uint32_t next, uint32_t far) {
    const uint32_t mixed = (word & kUpperBit) | (next & kLowerBits);
    return far ^ (mixed >> 1) ^ ((next & 1u) != 0 ? kMatrix : 0u);
}

}  // namespace

void VexSeedRand(unsigned int seed) {
    uint32_t x = uint32_t(seed) | 1u;
    s_RandState[0] = x;
    for (int i = 1; i < kStateWords; ++i) {
        x *= 69069u;
        s_RandState[i] = x;
    }
    s_RandLeft = 0;
}

uint32_t VexRand() {
    --s_RandLeft;
    if (s_RandLeft >= 0) {
        return Temper(s_RandState[s_RandNext++]);
    }
    if (s_RandLeft < -1) {
        VexSeedRand(kDefaultSeed);
    }
    // Each new word is made from the words as updated so far, in index
    // order; the last word wraps round to word 0.
    for (int i = 0; i < kStateWords; ++i) {
        const uint32_t next = s_RandState[(i + 1) % kStateWords];
        const uint32_t far = s_RandState[(i + kMiddle) % kStateWords];
        s_RandState[i] = Twist(s_RandState[i], next, far);
    }
    s_RandLeft = kStateWords - 1;
    s_RandNext = 1;
    return Temper(s_RandState[0]);
}

void VexResetRandForTest() {
    s_RandLeft = -1;
    s_RandNext = 0;
}
