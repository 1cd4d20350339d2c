#include "core/system/engine_memory.h"

#include "core/memory/Allocators.h"
#include "core/memory/MemoryLock.h"
#include "core/memory/MemorySystem.h"

namespace engine_memory {

namespace {

Memory::tGeneralAllocatorInterface& Heap(eGeneralHeap heap) {
    return heap == eGeneralHeap::kGenMem1 ? Memory::generalAllocator_Mem1
                                          : Memory::generalAllocator_Mem2;
}

void Consolidate(eGeneralHeap which) {
    Memory::tRealMutex lock;
    Memory::tGeneralAllocatorInterface& heap = Heap(which);
    if (heap.isInitialised()) {
        heap.heap().mallocConsolidate();
    }
}

}  // namespace

void InitMemorySystem() {
    vkInitMemorySystem();
}

void ValidateMemory() {
    vkValidateMemory();
}

void ConsolidateGeneralHeaps() {
    Consolidate(eGeneralHeap::kGenMem1);
    Consolidate(eGeneralHeap::kGenMem2);
}

uint32_t GeneralHeapFreeBytes(eGeneralHeap heap) {
    return Heap(heap).getFreeSpace();
}

}  // namespace engine_memory
