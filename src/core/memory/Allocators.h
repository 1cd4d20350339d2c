#pragma once

// The allocator objects of the memory system: the two system heaps, the two
// general heaps, the twelve general-purpose pools and the two pools of the
// spatial hash's cells and the debug menus' items.

#include "core/memory/FixedSizeAllocator.h"
#include "core/memory/HeapAllocators.h"

namespace Memory {

extern tSystemAllocator systemAllocator_Mem1;
extern tGeneralAllocatorInterface generalAllocator_Mem1;
extern tSystemAllocator systemAllocator_Mem2;
extern tGeneralAllocatorInterface generalAllocator_Mem2;

// The general-purpose pools in the order vkBlockAlloc tries them.
constexpr int kPoolChainLength = 12;
iSA* const* poolChain();

// Every allocator node of the memory system, roots first, for the per-machine
// bookkeeping.
constexpr int kAllocatorCount = 18;
iAIB* const* allAllocators();

}  // namespace Memory

extern Memory::iSA fixedSizeAllocator_VK_8;
extern Memory::iSA fixedSizeAllocator_VK_16;
extern Memory::iSA fixedSizeAllocator_VK_32;
extern Memory::iSA fixedSizeAllocator_VK_48;
extern Memory::iSA fixedSizeAllocator_VK_64;
extern Memory::iSA fixedSizeAllocator_VK_96;
extern Memory::iSA fixedSizeAllocator_VK_128;
extern Memory::iSA fixedSizeAllocator_VK_192;
extern Memory::iSA fixedSizeAllocator_VK_256;
extern Memory::iSA fixedSizeAllocator_VK_432;
extern Memory::iSA fixedSizeAllocator_VK_512;
extern Memory::iSA fixedSizeAllocator_VK_576;
// Cells of the spatial hash (96-byte blocks of twelve pointers, not locked:
// one user at a time).
extern Memory::iSA fixedSizeAllocator_NashCellAllocator;
// Items of the debug menus (256-byte blocks, not locked).
extern Memory::iSA fixedSizeAllocator_MenuItemAllocator;
