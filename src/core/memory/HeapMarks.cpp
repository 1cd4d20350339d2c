#include "core/memory/HeapMarks.h"

#include "core/memory/Allocators.h"
#include "core/memory/HeapAllocators.h"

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
            // Read without the memory lock: the report is also written from
            // the retrace interrupt, where no lock may be taken, and the
            // figures are single words that the heap keeps between requests.
            const tGeneralAllocatorBase& heap = node->heap();
            tHeapMark& mark = out[count];
            mark.name = node->name();
            mark.size = heap.regionLength();
            mark.used = heap.usedChunkBytes();
            mark.highWater = heap.peakChunkBytes();
            mark.chunks = heap.usedChunkCount();
        }
        ++count;
    }
    return count;
}

}  // namespace Memory
