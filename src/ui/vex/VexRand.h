#pragma once

// The UI runtime's random source: a Mersenne Twister (624 words) seeded with
// the multiplier scheme below. The interpreter's Random action and
// Math.random draw from it; the host seeds it at start. One sequence is
// shared by the whole runtime and survives runtime restarts.

#include <cstdint>

// Seeds the generator: the seed is forced odd, then each following state
// word is the previous one times 69069 (modulo 2^32).
void VexSeedRand(unsigned int seed);

// The next 32-bit draw. A first draw without seeding seeds with 4357.
uint32_t VexRand();

// Puts the generator back into its never-seeded state (tests).
void VexResetRandForTest();
