#pragma once

// The memory report: one line per allocator with its figures, printed when an
// allocation fails (display level 2) or a heap cannot grow (level 4).

#include <cstdint>

#include "core/memory/GeneralAllocatorBase.h"
#include "core/memory/MemoryTypes.h"

namespace Memory {

void reportHeapStats(eDisplayLevel level, const char* name, const tMallInfo& info,
                     uint32_t unclaimed);
void reportPoolStats(eDisplayLevel level, const char* name, uint32_t freeBlocks,
                     uint32_t blockCount, uint32_t blockSize);

// Observer of vkPrintMemory calls with a level other than 0 (tests count the
// reports of failed requests). Returns the previous observer.
using tMemoryReportObserver = void (*)(eDisplayLevel level);
tMemoryReportObserver setMemoryReportObserver(tMemoryReportObserver observer);
void notifyMemoryReport(eDisplayLevel level);

// Whether the report lines are printed; tests that fail requests on purpose
// turn them off. On by default.
void setMemoryReportPrinting(bool enabled);
bool memoryReportPrinting();

}  // namespace Memory
