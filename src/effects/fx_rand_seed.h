#pragma once

#include <cstdint>

// The effects' shared random seed; each draw steps it (see the users).
inline uint32_t gFXRandSeed = 0x047CCB19u;
