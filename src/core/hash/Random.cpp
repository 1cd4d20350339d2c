#include "core/hash/Random.h"

#include <bit>
#include <cmath>

const uint32_t InitSeed[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu,
                              0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};

cRandom AIrandom;
cRandom VKrandom;

void cRandom::init() {
    seed(0);
}

void cRandom::seed(uint32_t value) {
    for (int index = 0; index < 6; ++index) {
        mState[index] = value + InitSeed[index];
    }
}

uint32_t cRandom::random() {
    uint32_t* w = mState;

    // A chain of additions from the low word up. The carry out of each step
    // is judged against the old word only, so a carry is lost when (t + c)
    // itself wraps; the sequences the game was tuned with depend on that.
    const uint32_t t4 = w[4] + w[5];
    uint32_t carry = t4 < w[5] ? 1u : 0u;
    w[4] = t4;

    const uint32_t t3 = w[3] + (t4 + carry);
    carry = t3 < w[3] ? 1u : 0u;
    w[3] = t3;

    const uint32_t t2 = w[2] + (t3 + carry);
    carry = t2 < w[2] ? 1u : 0u;
    w[2] = t2;

    const uint32_t t1 = w[1] + (t2 + carry);
    carry = t1 < w[1] ? 1u : 0u;
    w[1] = t1;

    w[0] = w[0] + (t1 + carry);

    // The counter in the low word keeps the period long.
    for (int index = 5; index >= 0; --index) {
        w[index] += 1;
        if (w[index] != 0) {
            break;
        }
    }
    return w[0];
}

void VKsrand(uint32_t value) {
    VKrandom.seed(value);
}

void AIsrand(uint32_t value) {
    AIrandom.seed(value);
}

uint32_t VKrand() {
    return VKrandom.random();
}

uint32_t _AIrand() {
    return AIrandom.random();
}

float AIfrand(float lo, float hi) {
    const uint32_t bits = 0x3F800000u | (_AIrand() & 0x007FFFFFu);
    const float unit = std::bit_cast<float>(bits) - 1.0f;
    return std::fmaf(unit, hi - lo, lo);
}

float AIrangernd(float centre, float range) {
    return centre + range * AIfrand(-1.0f, 1.0f);
}
