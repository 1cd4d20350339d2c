/*
 * Gives each runtime size a default through its member initialiser, so a default-constructed
 * struct is already filled in.
 */
#pragma once

// The runtime's start parameters: fourteen sizes and two flag bytes.

#include <cstdint>

struct VexInitParmsT {
    uint32_t nButtonInstanceSetSize = 512;
    uint32_t nClipEventSetSize = 512;
    uint32_t nListenerSetSize = 64;
    uint32_t nActionQueueSize = 256;
    // setInterval also returns this number when it fails, so it must stay outside the valid timer
    // indices.
    uint32_t nIntervalTimerCount = 64;
    uint32_t nButtonListSize = 256;
    uint32_t nNewInstanceListSize = 384;
    uint32_t nInputQueueSize = 64;
    uint32_t nValueStackSize = 384;
    uint32_t nPtrStackSize = 32;
    uint32_t nReleaseVectorSize = 256;
    uint32_t nStringPoolSize = 1024;
    uint32_t nRegisterBlockSize = 128;
    uint32_t nZombieVectorSize = 8;
    uint8_t bReserved = 0;
    uint8_t bPrintZombieReferences = 0;
};
