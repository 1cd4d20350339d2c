#include "core/memory/HeapAllocators.h"

#include "core/memory/MemoryLock.h"
#include "core/memory/MemoryReport.h"
#include "core/memory/MemorySystem.h"
#include "host/machine.h"

namespace Memory {

namespace {
constexpr uint32_t kHeldBack = 8192;

uintptr_t addressOf(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

bool inRange(const void* p, const char* start, uint32_t length) {
    return start != nullptr && addressOf(p) - addressOf(start) < length;
}
}  // namespace

// ---------------------------------------------------------------------------
// System heap implementation

void tSystemAllocatorBase::init(eHeapType type) {
    char* low;
    char* high;
    uint32_t limit;
    if (type == kGeneralHeap_Mem1) {
        low = static_cast<char*>(OSGetMEM1ArenaLo());
        high = static_cast<char*>(OSGetMEM1ArenaHi());
        // The heap ends where MEM1 ends: its length counts from the arena's
        // low bound as a physical address.
        uint32_t physical = 0;
        limit = 0;
        if (host::ToPhysical(low, &physical) && physical < host::Config().mem1Size) {
            limit = host::Config().mem1Size - physical;
        }
    } else {
        low = static_cast<char*>(OSGetMEM2ArenaLo());
        high = static_cast<char*>(OSGetMEM2ArenaHi());
        limit = host::Config().mem2Size;
    }
    uint64_t available = high > low ? static_cast<uint64_t>(high - low) : 0;
    uint32_t length = static_cast<uint32_t>(available < limit ? available : limit) & ~31u;
    m_block = claimPlatformBlock(low, length);
    setRegion(m_block.block, m_block.size);
    tGeneralAllocatorBase::init();
}

void tSystemAllocatorBase::purge() {
    tGeneralAllocatorBase::purge();
    releasePlatformBlock(m_block);
    setRegion(nullptr, 0);
    tGeneralAllocatorBase::init();
}

void tSystemAllocatorBase::forget() {
    m_block = tPlatformBlock{};
    setRegion(nullptr, 0);
    tGeneralAllocatorBase::init();
}

// ---------------------------------------------------------------------------
// Shared heap node operations

char* iHeapNode::allocate(uint64_t size, int alignment, int offset) {
    char* block = nullptr;
    {
        tRealMutex lock;
        tGeneralAllocatorBase& impl = heap();
        if (size <= impl.claimableSize()) {
            block = impl.internalAlloc(static_cast<uint32_t>(size), alignment, offset);
        }
        if (block == nullptr) {
            vkPrintMemory(static_cast<eDisplayLevel>(2), static_cast<eBlockFilterType>(0), nullptr);
        }
    }
    return block;
}

void iHeapNode::virtualFree(char* block, bool /*isArray*/) {
    tRealMutex lock;
    heap().internalFree(block);
}

uint32_t iHeapNode::virtualGetLargestContiguousBlockSize() {
    tRealMutex lock;
    if (!m_initialised) {
        return 0;
    }
    tGeneralAllocatorBase& impl = heap();
    uint32_t claimable = impl.claimableSize();
    uint32_t claimed = impl.claimedSize();
    uint32_t estimate;
    if (!impl.hasTopChunk() || claimed == 0) {
        estimate = claimable;
    } else if (claimed < claimable / 2) {
        estimate = claimable - claimed;
    } else {
        impl.mallocConsolidate();
        uint32_t binned = impl.largestBinnedChunk();
        uint32_t unclaimed = claimable - claimed;
        estimate = binned > unclaimed ? binned : unclaimed;
    }
    return estimate > kHeldBack ? estimate - kHeldBack : 0;
}

void iHeapNode::virtualValidate() {
    tRealMutex lock;
    if (m_initialised) {
        heap().checkMallocState();
    }
}

const char* iHeapNode::virtualGetMemoryStartAddress() {
    return m_initialised ? heap().regionStart() : nullptr;
}

uint32_t iHeapNode::virtualGetTotalMemorySize() {
    return m_initialised ? heap().regionLength() : 0;
}

bool iHeapNode::isInAllocatedSpace(const void* p) {
    return inRange(p, heap().regionStart(), heap().regionLength());
}

int iHeapNode::getEnds(const void* p, const char*& begin, const char*& end) {
    tRealMutex lock;
    return heap().getEnds(p, begin, end);
}

void iHeapNode::printStats(eDisplayLevel level, eBlockFilterType /*filter*/, const char* /*name*/) {
    tRealMutex lock;
    if (!m_initialised) {
        return;
    }
    tGeneralAllocatorBase& impl = heap();
    tMallInfo info = impl.getMallInfo();
    uint32_t unclaimed = impl.claimableSize() - impl.claimedSize();
    reportHeapStats(level, m_name, info, unclaimed);
}

bool iHeapNode::isIn(const char* p) {
    return m_initialised && isInAllocatedSpace(p);
}

uint32_t iHeapNode::getFreeSpace() {
    tRealMutex lock;
    if (!m_initialised) {
        return 0;
    }
    tGeneralAllocatorBase& impl = heap();
    return impl.getMallInfo().freeBytes + (impl.claimableSize() - impl.claimedSize());
}

uint32_t iHeapNode::blockSize(const char* block) {
    if (!m_initialised) {
        return 0;
    }
    return heap().chunkSizeOf(block) - 16;
}

// ---------------------------------------------------------------------------
// System heap node

tSystemAllocator::tSystemAllocator(eHeapType type, const char* name)
    : iHeapNode(nullptr, name), m_type(type) {
    m_heap.setCheckName(name);
}

void tSystemAllocator::initAllocator() {
    if (m_initialised) {
        return;
    }
    m_self = this;
    m_heap.init(m_type);
    m_initialised = true;
}

void tSystemAllocator::purgeAllocator() {
    if (!m_initialised) {
        return;
    }
    m_initialised = false;
    m_heap.purge();
}

void tSystemAllocator::forgetMemory() {
    iAIB::forgetMemory();
    m_heap.forget();
}

// ---------------------------------------------------------------------------
// General heap node

tGeneralAllocatorInterface::tGeneralAllocatorInterface(tSystemAllocator& parent, const char* name)
    : iHeapNode(&parent, name), m_parentHeap(&parent) {
    m_heap.setCheckName(name);
}

void tGeneralAllocatorInterface::initAllocator() {
    if (m_initialised) {
        return;
    }
    m_self = this;
    uint32_t size = 0;
    {
        tRealMutex lock;
        if (m_parentHeap->isInitialised()) {
            size = m_parentHeap->virtualGetLargestContiguousBlockSize();
        }
    }
    m_parentHeap->initAllocator();
    char* block = nullptr;
    {
        tRealMutex lock;
        block = m_parentHeap->heap().internalAlloc(size, false);
        if (block == nullptr) {
            vkPrintMemory(static_cast<eDisplayLevel>(2), static_cast<eBlockFilterType>(0), nullptr);
        }
    }
    m_heap.setRegion(block, block != nullptr ? size : 0);
    m_heap.init();
    m_initialised = true;
    if (m_heap.regionStart() != nullptr) {
        raiseParentChildrenEnd(m_heap.regionStart() + m_heap.regionLength());
    }
}

void tGeneralAllocatorInterface::purgeAllocator() {
    if (!m_initialised) {
        return;
    }
    m_initialised = false;
    char* region = m_heap.regionStart();
    m_heap.purge();
    {
        tRealMutex lock;
        m_parentHeap->heap().internalFree(region);
    }
    m_heap.setRegion(nullptr, 0);
    m_heap.init();
    recomputeParentChildrenEnd();
}

void tGeneralAllocatorInterface::forgetMemory() {
    iAIB::forgetMemory();
    m_heap.setRegion(nullptr, 0);
    m_heap.init();
}

}  // namespace Memory
