#include "core/memory/HeapMarks.h"

#include "core/memory/Allocators.h"
#include "core/memory/HeapAllocators.h"
#include "core/memory/MemoryLock.h"

namespace Memory {

int collectHeapMarks(tHeapMark* out, int capacity) {
    int count = 0;
    iAIB* const* nodes = allAllocators();
    for (int i = 0; i < kAllocatorCount; ++i) {
        auto* node = dynamic_cast<iHeapNode*>(nodes[i]);
        if (node == nullptr || !node->isInitialised()) {
            continue;
        }
        if (count < capacity) {
            tRealMutex lock;
            const tGeneralAllocatorBase& heap = node->heap();
            tHeapMark& mark = out[count];
            mark.name = node->name();
            mark.size = heap.regionLength();
            mark.used = heap.usedChunkBytes();
            mark.highWater = heap.peakChunkBytes();
        }
        ++count;
    }
    return count;
}

}  // namespace Memory
