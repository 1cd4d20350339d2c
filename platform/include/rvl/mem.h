#pragma once

// The expanded heap: a heap laid over a range of memory the caller gives
// (an arena), serving blocks of any size from the bottom or, with a negative
// alignment, from the top. Its bookkeeping lives inside the range.

#include "rvl/types.h"

struct MEMExpandedHeap;  // opaque, inside the heap's range
using MEMHeapHandle = MEMExpandedHeap*;

constexpr MEMHeapHandle MEM_HEAP_INVALID_HANDLE = nullptr;

// Every block is aligned at least this much, whatever alignment is asked: the
// cache-line size, which the disc and graphics transfers need anyway.
constexpr uint32_t MEM_EXP_HEAP_MIN_ALIGNMENT = 32;

// Makes a heap of the range [start, start + size); MEM_HEAP_INVALID_HANDLE when
// the range is too small to hold one block. The options are accepted for the
// callers' sake and change nothing.
MEMHeapHandle MEMCreateExpHeapEx(void* start, uint32_t size, uint16_t options);
// Ends the heap and gives back the start of its range.
void* MEMDestroyExpHeap(MEMHeapHandle heap);

// A block of `size` bytes aligned to |alignment| (a power of two of at least
// 4): from the bottom of the heap when positive, from the top when negative.
// Null when no free range holds it.
void* MEMAllocFromExpHeapEx(MEMHeapHandle heap, uint32_t size, int32_t alignment);
// Gives a block back; null is accepted and ignored.
void MEMFreeToExpHeap(MEMHeapHandle heap, void* block);
// The largest block MEMAllocFromExpHeapEx would serve with this alignment.
uint32_t MEMGetAllocatableSizeForExpHeapEx(MEMHeapHandle heap, int32_t alignment);
