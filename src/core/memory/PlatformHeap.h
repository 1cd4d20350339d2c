#pragma once

// The platform heap block under a system heap: the expanded heap created over
// an arena at start-up, whose whole allocatable size is taken as one block.

#include <cstdint>

namespace Memory {

struct tPlatformBlock {
    void* handle = nullptr;  // the platform heap the block came from
    char* block = nullptr;   // null when nothing was taken
    uint32_t size = 0;
};

// Creates the platform heap over [start, start + length) and takes all of it
// that can be allocated with 4-byte alignment. Fails with an empty block.
tPlatformBlock claimPlatformBlock(void* start, uint32_t length);
// Gives the block back to its platform heap.
void releasePlatformBlock(tPlatformBlock& block);

}  // namespace Memory
