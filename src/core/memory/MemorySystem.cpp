#include "core/memory/MemorySystem.h"

#include <atomic>
#include <cstring>

#include "core/memory/Allocators.h"
#include "core/memory/MemoryCheck.h"
#include "core/memory/MemoryLock.h"
#include "core/memory/MemoryReport.h"
#include "host/machine.h"

namespace Memory {

void prepareHostDelete();

namespace {

// The ranges of the two system heaps, published for the global delete forms,
// which may run on any host thread.
std::atomic<uintptr_t> g_mem1Begin{0};
std::atomic<uintptr_t> g_mem1End{0};
std::atomic<uintptr_t> g_mem2Begin{0};
std::atomic<uintptr_t> g_mem2End{0};

void publishRanges() {
    auto publish = [](tSystemAllocator& heap, std::atomic<uintptr_t>& begin,
                      std::atomic<uintptr_t>& end) {
        auto start = reinterpret_cast<uintptr_t>(heap.heap().regionStart());
        begin.store(start);
        end.store(start == 0 ? 0 : start + heap.heap().regionLength());
    };
    publish(systemAllocator_Mem1, g_mem1Begin, g_mem1End);
    publish(systemAllocator_Mem2, g_mem2Begin, g_mem2End);
}

void clearRanges() {
    g_mem1Begin.store(0);
    g_mem1End.store(0);
    g_mem2Begin.store(0);
    g_mem2End.store(0);
}

// Lives as long as the machine the memory system was started on. When the
// next machine boots, the old arenas are released after this is destroyed:
// every allocator forgets its memory first.
struct tMachineMemory {
    bool started = false;
    ~tMachineMemory() {
        clearRanges();
        tRealMutex::shutdown();
        for (int i = 0; i < kAllocatorCount; ++i) {
            allAllocators()[i]->forgetMemory();
        }
    }
};

iHeapNode& heapFor(int flags) {
    if ((flags & kAllocMem2) != 0) {
        return generalAllocator_Mem2;
    }
    return generalAllocator_Mem1;
}

void fillBlock(void* block, unsigned long size, int flags) {
    if (block == nullptr) {
        return;
    }
    if ((flags & kAllocZero) != 0) {
        std::memset(block, 0, size);
    } else if ((flags & kAllocFillAB) != 0) {
        std::memset(block, 0xAB, size);
    }
}

void* alignedNew(std::size_t size, int flags, int alignment, int offset, bool isArray) {
    int f = flags | kAllocEngineNew;
    auto unsignedAlignment = static_cast<unsigned int>(alignment);
    bool powerOfTwo = (unsignedAlignment & (unsignedAlignment - 1)) == 0;
    void* block;
    unsigned long filled;
    if (size <= kPoolLimit && alignment <= static_cast<int>(kPoolLimit) && powerOfTwo &&
        (f & kAllocNoPool) == 0 && offset == 0) {
        // A negative alignment that passes the power-of-two test (only the
        // lowest int does) is taken as the huge unsigned value it is and
        // fails in the heap.
        unsigned long n = size;
        auto widened = static_cast<unsigned long>(static_cast<long>(alignment));
        if (widened > n) {
            n = widened;
        }
        block = vkBlockAlloc(n, alignment, isArray ? f | kAllocArray : f);
        filled = n;
    } else {
        int a = alignment < 8 ? 8 : alignment;
        if ((f & kAllocTop) != 0) {
            a = -a;
        }
        block = heapFor(f).allocate(size, a, offset);
        filled = size;
    }
    fillBlock(block, filled, f);
    return block;
}

}  // namespace

tAllocatorInterfacePtr* _getInterfacePtr(char* p) {
    if (systemAllocator_Mem1.isInAllocatedSpace(p)) {
        return systemAllocator_Mem1.getInterfacePtr(p);
    }
    return systemAllocator_Mem2.getInterfacePtr(p);
}

bool isEngineBlock(const void* p) {
    auto address = reinterpret_cast<uintptr_t>(p);
    return (address - g_mem1Begin.load(std::memory_order_relaxed) <
            g_mem1End.load(std::memory_order_relaxed) -
                g_mem1Begin.load(std::memory_order_relaxed)) ||
           (address - g_mem2Begin.load(std::memory_order_relaxed) <
            g_mem2End.load(std::memory_order_relaxed) -
                g_mem2Begin.load(std::memory_order_relaxed));
}

}  // namespace Memory

using namespace Memory;

void vkInitMemorySystem() {
    tMachineMemory& machine = host::State<tMachineMemory>();
    if (machine.started) {
        return;
    }
    machine.started = true;
    prepareHostDelete();
    tRealMutex::init();
    systemAllocator_Mem1.initAllocator();
    systemAllocator_Mem2.initAllocator();
    systemAllocator_Mem1.initAllocatorTree();
    systemAllocator_Mem2.initAllocatorTree();
    publishRanges();
}

void vkValidateMemory() {
    tRealMutex lock;
    systemAllocator_Mem2.validateAllocatorTree();
    systemAllocator_Mem1.validateAllocatorTree();
}

void vkPrintMemory(eDisplayLevel level, eBlockFilterType filter, const char* name) {
    if (static_cast<int>(level) == 0) {
        return;
    }
    notifyMemoryReport(level);
    systemAllocator_Mem1.printStatsTree(level, filter, name);
    systemAllocator_Mem2.printStatsTree(level, filter, name);
}

void* vkBlockAlloc(unsigned long size, int alignment, int flags) {
    iSA* const* chain = poolChain();
    for (int i = 0; i < kPoolChainLength; ++i) {
        iSA& pool = *chain[i];
        if (pool.poolBlockSize() >= size && pool.largestAlignment() >= alignment) {
            if (char* block = pool.allocStep()) {
                if ((flags & kAllocZero) != 0) {
                    std::memset(block, 0, size);
                }
                return block;
            }
        }
    }
    // Past every pool: a heap block aligned to the size raised to 16.
    unsigned long rounded = (size + 15) / 16 * 16;
    int alignmentForSize = rounded > 0x40000000ul ? 0x40000000 : static_cast<int>(rounded);
    if ((flags & kAllocTop) != 0) {
        alignmentForSize = -alignmentForSize;
    }
    return heapFor(flags).allocate(size, alignmentForSize, 0);
}

void* vkNew(unsigned long size, int flags) {
    if (size < kPoolLimit) {
        void* block = vkBlockAlloc(size, 1, flags);
        fillBlock(block, size, flags);
        return block;
    }
    unsigned int code = static_cast<unsigned int>(flags) >> kAllocAlignShift;
    if (code < 2) {
        code = 2;
    }
    int alignment = 4 << code;
    if ((flags & kAllocTop) != 0) {
        alignment = -alignment;
    }
    void* block = heapFor(flags).allocate(size, alignment, 0);
    fillBlock(block, size, flags);
    return block;
}

void vkSlowDelete(void* block) {
    if (block == nullptr) {
        return;
    }
    char* p = static_cast<char*>(block);
    if (tAllocatorInterfacePtr* owner = _getInterfacePtr(p)) {
        owner->virtualFree(p, false);
    } else {
        reportCorruption("memory system", "release of a block no allocator owns", block);
    }
}

void vkSlowArrayDelete(void* block) {
    if (block == nullptr) {
        return;
    }
    char* p = static_cast<char*>(block);
    if (tAllocatorInterfacePtr* owner = _getInterfacePtr(p)) {
        owner->virtualFree(p, true);
    } else {
        reportCorruption("memory system", "release of a block no allocator owns", block);
    }
}

void* operator new(std::size_t size, int flags) noexcept {
    return vkNew(size, flags | kAllocEngineNew);
}

void* operator new[](std::size_t size, int flags) noexcept {
    return vkNew(size, flags | kAllocEngineNew | kAllocArray);
}

void* operator new(std::size_t size, int flags, int alignment) noexcept {
    return alignedNew(size, flags, alignment, 0, false);
}

void* operator new[](std::size_t size, int flags, int alignment) noexcept {
    return alignedNew(size, flags, alignment, 0, true);
}

void* operator new[](std::size_t size, int flags, int alignment, int alignmentOffset) noexcept {
    return alignedNew(size, flags, alignment, alignmentOffset, true);
}
