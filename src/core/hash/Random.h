#pragma once

// The engine's pseudo-random generator and its two global instances:
// AIrandom serves a few gameplay and lighting decisions, VKrandom everything
// else. Both are seeded alike at start-up, so each one's sequence depends only
// on how many draws it has served.

#include <cstdint>

class cRandom {
public:
    cRandom() { init(); }

    // The state of seed(0).
    void init();
    void seed(uint32_t value);
    uint32_t random();

    // The six words of the state, w0 first.
    uint32_t mState[6];
};

// Seed offsets added to the seed value, w0 first.
extern const uint32_t InitSeed[6];

extern cRandom AIrandom;
extern cRandom VKrandom;

void VKsrand(uint32_t value);
void AIsrand(uint32_t value);
uint32_t VKrand();
uint32_t _AIrand();

// A uniform value in [lo, hi) drawn from AIrandom; one of 2^23 steps.
float AIfrand(float lo, float hi);
// centre + range * AIfrand(-1, 1).
float AIrangernd(float centre, float range);
