#pragma once

// Where cVKString buffers come from. Short strings take blocks of the four
// string pools by size class; longer ones take a general-heap array. This is
// the one place that talks to the memory system, so the pools can be swapped
// in behind it without touching the string code.

#include <cstddef>
#include <cstdint>

enum class eVKStringStorage : uint16_t {
    kPool32 = 0x5550,   // "Fixed_Size_VK_32"
    kPool64 = 0x5551,   // "Fixed_Size_VK_64"
    kPool128 = 0x5552,  // "Fixed_Size_VK_128"
    kPool192 = 0x5553,  // "Fixed_Size_VK_192"
    kHeap = 0x5554,     // general-heap array of the exact size
};

// The block size of a pool class (0 for kHeap, whose size is the request).
size_t VKStringBlockSize(eVKStringStorage storage);

// A block of `bytes` from that allocator, or null when it cannot supply one.
// For the pools `bytes` is their block size.
void* VKStringAllocateBlock(eVKStringStorage storage, size_t bytes);
void VKStringFreeBlock(eVKStringStorage storage, void* block);
