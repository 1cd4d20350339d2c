#include "core/memory/PlatformHeap.h"

#include "rvl/mem.h"

namespace Memory {

// The console's expanded heap over the range; all of it that can be allocated
// with 4-byte alignment becomes the one block. The expanded heap hands out
// 32-byte aligned blocks, which the heaps above rely on.
tPlatformBlock claimPlatformBlock(void* start, uint32_t length) {
    tPlatformBlock result;
    if (start == nullptr || length == 0) {
        return result;
    }
    MEMHeapHandle heap = MEMCreateExpHeapEx(start, length, 0);
    if (heap == MEM_HEAP_INVALID_HANDLE) {
        return result;
    }
    const uint32_t size = MEMGetAllocatableSizeForExpHeapEx(heap, 4);
    void* block = size > 0 ? MEMAllocFromExpHeapEx(heap, size, 4) : nullptr;
    if (block == nullptr) {
        MEMDestroyExpHeap(heap);
        return result;
    }
    result.handle = heap;
    result.block = static_cast<char*>(block);
    result.size = size;
    return result;
}

void releasePlatformBlock(tPlatformBlock& block) {
    if (block.handle != nullptr && block.block != nullptr) {
        auto* heap = static_cast<MEMHeapHandle>(block.handle);
        MEMFreeToExpHeap(heap, block.block);
        MEMDestroyExpHeap(heap);
    }
    block = tPlatformBlock{};
}

}  // namespace Memory
