#pragma once

// The engine's ways into dynamic memory: start-up of the memory system, the
// flagged operator new forms, vkNew and vkBlockAlloc, release by address, the
// memory report and validation. Every heap and pool operation runs under the
// one memory lock, so any thread may allocate and free.
//
// The host's own global new and delete stay the C++ library's; a global
// delete that receives a block of the engine's arenas hands it to
// vkSlowDelete, so `delete` works on objects made with the flagged forms.

#include <cstddef>

#include "core/memory/MemoryTypes.h"

namespace Memory {

class tAllocatorInterfacePtr;

// The allocator that owns p: a pool for a block in its array, a general heap
// for everything else it gave out. Null for a pointer outside both arenas.
tAllocatorInterfacePtr* _getInterfacePtr(char* p);

// True for a pointer inside either system heap's range of the running
// machine. Safe to call from any thread at any time.
bool isEngineBlock(const void* p);

// Where the global new forms take host blocks (those outside the arenas)
// and where the global delete forms give them back. By default malloc (or
// aligned_alloc) and free; a program may set another source once, before
// it starts its work, and keep it for the rest of its run (the fuzz targets
// keep large blocks for reuse). `release` receives every host block, made
// before the source was set or after, and null never; `allocate` answers
// null when it has no memory.
struct tHostBlockSource {
    void* (*allocate)(std::size_t size, std::size_t alignment);
    void (*release)(void* block);
};
void setHostBlockSource(const tHostBlockSource* source);

}  // namespace Memory

// Takes both arenas whole and builds the allocator tree. Start-up calls it
// once per boot, after aligning the arena bounds to 32 bytes and before any
// engine allocation.
void vkInitMemorySystem();
void vkValidateMemory();
void vkPrintMemory(Memory::eDisplayLevel level, Memory::eBlockFilterType filter, const char* name);

// Small requests come from the pools, larger ones from Gen_Mem1, or Gen_Mem2
// with 0x4000. Null (after the memory report) when no memory is found.
void* vkNew(unsigned long size, int flags);
void* vkBlockAlloc(unsigned long size, int alignment, int flags);
void vkSlowDelete(void* block);
void vkSlowArrayDelete(void* block);

// The engine's flagged forms. They return null on failure, so new-expressions
// using them skip the constructor and yield null.
void* operator new(std::size_t size, int flags) noexcept;
void* operator new[](std::size_t size, int flags) noexcept;
void* operator new(std::size_t size, int flags, int alignment) noexcept;
void* operator new[](std::size_t size, int flags, int alignment) noexcept;
void* operator new[](std::size_t size, int flags, int alignment, int alignmentOffset) noexcept;
