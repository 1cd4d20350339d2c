#pragma once

// The high-water marks of the game's heaps, for the host's heap report: one
// entry per laid-out heap of the allocator tree, system heaps first.

#include <cstdint>

namespace Memory {

struct tHeapMark {
    const char* name = nullptr;
    uint32_t size = 0;       // bytes of the heap's region
    uint32_t used = 0;       // bytes of its blocks handed out now
    uint32_t highWater = 0;  // the most that were ever handed out at once
    uint32_t chunks = 0;     // how many blocks are handed out now
};

// Fills up to `capacity` entries in tree order; answers how many heaps there
// are (more than `capacity` when some were left out).
int collectHeapMarks(tHeapMark* out, int capacity);

}  // namespace Memory
