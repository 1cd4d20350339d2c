#include "core/memory/MemoryReport.h"

#include <atomic>
#include <cstdio>

#include "host/machine.h"
#include "rvl/os.h"

namespace Memory {

namespace {
std::atomic<tMemoryReportObserver> g_observer{nullptr};
std::atomic<bool> g_printing{true};

void printLine(const char* text) {
    if (host::IsRunning()) {
        OSReport("%s\n", text);
    } else {
        std::fprintf(stderr, "%s\n", text);
    }
}
}  // namespace

void reportHeapStats(eDisplayLevel level, const char* name, const tMallInfo& info,
                     uint32_t unclaimed) {
    if (static_cast<int>(level) < 2 || !memoryReportPrinting()) {
        return;
    }
    char line[200];
    std::snprintf(line, sizeof line,
                  "%-18s heap: claimed %u, used %u, free %u (top %u, fast %u in %u), "
                  "unclaimed %u",
                  name, info.claimed, info.usedBytes, info.freeBytes, info.topSize, info.fastBytes,
                  info.fastChunks, unclaimed);
    printLine(line);
}

void reportPoolStats(eDisplayLevel level, const char* name, uint32_t freeBlocks,
                     uint32_t blockCount, uint32_t blockSize) {
    if (static_cast<int>(level) < 2 || !memoryReportPrinting()) {
        return;
    }
    char line[160];
    std::snprintf(line, sizeof line, "%-18s pool: %u of %u blocks of %u bytes free", name,
                  freeBlocks, blockCount, blockSize);
    printLine(line);
}

tMemoryReportObserver setMemoryReportObserver(tMemoryReportObserver observer) {
    return g_observer.exchange(observer);
}

void notifyMemoryReport(eDisplayLevel level) {
    if (tMemoryReportObserver observer = g_observer.load()) {
        observer(level);
    }
}

void setMemoryReportPrinting(bool enabled) {
    g_printing.store(enabled);
}
bool memoryReportPrinting() {
    return g_printing.load();
}

}  // namespace Memory
