#include "core/memory/FixedSizeAllocator.h"

#include <cstring>
#include <optional>

#include "core/memory/HeapAllocators.h"
#include "core/memory/MemoryCheck.h"
#include "core/memory/MemoryLock.h"
#include "core/memory/MemoryReport.h"
#include "core/memory/MemorySystem.h"

namespace Memory {

namespace {
uintptr_t addressOf(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

void reportFailedRequest() {
    vkPrintMemory(static_cast<eDisplayLevel>(2), static_cast<eBlockFilterType>(0), nullptr);
}
}  // namespace

// ---------------------------------------------------------------------------
// Free list

uint32_t tFSAI::readLink(const char* block) const {
    uint32_t link;
    std::memcpy(&link, block + m_blockSize - 4, sizeof link);
    return link;
}

void tFSAI::writeLink(char* block, uint32_t link) {
    std::memcpy(block + m_blockSize - 4, &link, sizeof link);
}

char* tFSAI::blockFromLink(uint32_t link) const {
    return link == 0 ? nullptr : m_arrayStart + uint64_t{link - 1} * m_blockSize;
}

void tFSAI::layOut(char* array) {
    m_arrayStart = array;
    m_freeHead = array;
    if (array == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < m_blockCount; ++i) {
        writeLink(array + uint64_t{i} * m_blockSize, i + 1 < m_blockCount ? i + 2 : 0);
    }
}

void tFSAI::clear() {
    m_arrayStart = nullptr;
    m_freeHead = nullptr;
}

char* tFSAI::pop() {
    char* block = m_freeHead;
    if (block != nullptr) {
        m_freeHead = blockFromLink(readLink(block));
    }
    return block;
}

void tFSAI::push(char* block) {
    uint32_t link = 0;
    if (m_freeHead != nullptr) {
        link = static_cast<uint32_t>((m_freeHead - m_arrayStart) / m_blockSize) + 1;
    }
    writeLink(block, link);
    m_freeHead = block;
}

bool tFSAI::inArray(const void* p) const {
    return m_arrayStart != nullptr && addressOf(p) - addressOf(m_arrayStart) < arrayBytes();
}

uint32_t tFSAI::freeCount() const {
    uint32_t count = 0;
    for (const char* block = m_freeHead; block != nullptr && count <= m_blockCount;
         block = blockFromLink(readLink(block))) {
        ++count;
    }
    return count;
}

bool tFSAI::onFreeList(const char* block) const {
    uint32_t steps = 0;
    for (const char* free = m_freeHead; free != nullptr && steps <= m_blockCount;
         free = blockFromLink(readLink(free)), ++steps) {
        if (free == block) {
            return true;
        }
    }
    return false;
}

bool tFSAI::validate(const char* name) const {
    uint32_t steps = 0;
    for (const char* block = m_freeHead; block != nullptr;) {
        if (!inArray(block) || (block - m_arrayStart) % m_blockSize != 0) {
            reportCorruption(name, "free list leaves the pool's array", block);
            return false;
        }
        if (++steps > m_blockCount) {
            reportCorruption(name, "free list is longer than the pool (released twice?)", block);
            return false;
        }
        uint32_t link = readLink(block);
        if (link > m_blockCount) {
            reportCorruption(name, "free block's link is outside the pool", block);
            return false;
        }
        block = blockFromLink(link);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Pool node

iSA::iSA(tGeneralAllocatorInterface& parent, const char* name, uint32_t blockSize,
         uint32_t blockCount, eLockPolicy lock)
    : iAIB(&parent, name), m_impl(blockSize, blockCount), m_parentHeap(&parent), m_lock(lock) {}

int iSA::largestAlignment() const {
    uint32_t size = m_impl.blockSize();
    return static_cast<int>(size & (0u - size));
}

char* iSA::allocFromParent(uint32_t size, uint32_t alignment) {
    char* block;
    {
        tRealMutex lock;
        block = m_parentHeap->heap().internalAlloc(size, static_cast<int>(alignment), 0);
        if (block == nullptr) {
            reportFailedRequest();
        }
    }
    return block;
}

char* iSA::allocStep() {
    std::optional<tRealMutex> lock;
    if (m_lock == eLockPolicy::kRealMutex) {
        lock.emplace();
    }
    if (char* block = m_impl.pop()) {
        return block;
    }
    return allocFromParent(m_impl.blockSize(), m_impl.blockSize());
}

void iSA::releaseStep(char* block) {
    if (m_impl.inArray(block)) {
        std::optional<tRealMutex> lock;
        if (m_lock == eLockPolicy::kRealMutex) {
            lock.emplace();
        }
        if (checksEnabled() && (block - m_impl.arrayStart()) % m_impl.blockSize() != 0) {
            reportCorruption(m_name, "released address is not the start of a block", block);
            return;
        }
        m_impl.push(block);
        return;
    }
    if (block != nullptr) {
        tRealMutex lock;
        m_parentHeap->heap().internalFree(block);
    }
}

void iSA::virtualFree(char* block, bool /*isArray*/) {
    releaseStep(block);
}

uint32_t iSA::virtualGetLargestContiguousBlockSize() {
    std::optional<tRealMutex> lock;
    if (m_lock == eLockPolicy::kRealMutex) {
        lock.emplace();
    }
    return m_initialised && m_impl.freeHead() != nullptr ? m_impl.blockSize() : 0;
}

void iSA::virtualValidate() {
    std::optional<tRealMutex> lock;
    if (m_lock == eLockPolicy::kRealMutex) {
        lock.emplace();
    }
    if (m_initialised) {
        m_impl.validate(m_name);
    }
}

const char* iSA::virtualGetMemoryStartAddress() {
    return m_initialised ? m_impl.arrayStart() : nullptr;
}

uint32_t iSA::virtualGetTotalMemorySize() {
    return m_initialised ? m_impl.arrayBytes() : 0;
}

bool iSA::isInAllocatedSpace(const void* p) {
    return m_impl.inArray(p);
}

int iSA::getEnds(const void* p, const char*& begin, const char*& end) {
    std::optional<tRealMutex> lock;
    if (m_lock == eLockPolicy::kRealMutex) {
        lock.emplace();
    }
    uint64_t offset = addressOf(p) - addressOf(m_impl.arrayStart());
    begin = m_impl.arrayStart() + offset / m_impl.blockSize() * m_impl.blockSize();
    end = begin + m_impl.blockSize();
    return m_impl.onFreeList(begin) ? 0 : 1;
}

void iSA::initAllocator() {
    if (m_initialised) {
        return;
    }
    m_self = this;
    m_parentHeap->initAllocator();
    char* array;
    {
        tRealMutex lock;
        array = m_parentHeap->heap().internalAlloc(m_impl.arrayBytes(),
                                                   static_cast<int>(m_impl.blockSize()), 0);
        if (array == nullptr) {
            reportFailedRequest();
        }
    }
    m_impl.layOut(array);
    m_initialised = true;
    if (array != nullptr) {
        raiseParentChildrenEnd(array + m_impl.arrayBytes());
    }
}

void iSA::purgeAllocator() {
    if (!m_initialised) {
        return;
    }
    m_initialised = false;
    {
        tRealMutex lock;
        m_parentHeap->heap().internalFree(m_impl.arrayStart());
    }
    m_impl.clear();
    recomputeParentChildrenEnd();
}

void iSA::forgetMemory() {
    iAIB::forgetMemory();
    m_impl.clear();
}

void iSA::printStats(eDisplayLevel level, eBlockFilterType /*filter*/, const char* /*name*/) {
    std::optional<tRealMutex> lock;
    if (m_lock == eLockPolicy::kRealMutex) {
        lock.emplace();
    }
    if (m_initialised) {
        reportPoolStats(level, m_name, m_impl.freeCount(), m_impl.blockCount(), m_impl.blockSize());
    }
}

bool iSA::isIn(const char* p) {
    return m_initialised && m_impl.inArray(p);
}

uint32_t iSA::getFreeSpace() {
    std::optional<tRealMutex> lock;
    if (m_lock == eLockPolicy::kRealMutex) {
        lock.emplace();
    }
    return m_initialised ? m_impl.freeCount() * m_impl.blockSize() : 0;
}

uint32_t iSA::blockSize(const char* /*block*/) {
    return m_initialised ? m_impl.blockSize() : 0;
}

}  // namespace Memory

void* vkNew(unsigned long size, int flags, Memory::iSA& pool) {
    char* block = nullptr;
    unsigned long filled = size;
    if (pool.lockPolicy() == Memory::eLockPolicy::kRealMutex) {
        if (size > pool.poolBlockSize()) {
            return nullptr;
        }
        block = pool.allocStep();
    } else {
        if (size <= pool.poolBlockSize()) {
            block = pool.allocStep();
        }
        if (block == nullptr) {
            unsigned long wanted = size > pool.poolBlockSize() ? size : pool.poolBlockSize();
            if (wanted <= 0xFFFFFFFFu) {
                block = pool.allocFromParent(static_cast<uint32_t>(wanted), pool.poolBlockSize());
            } else {
                vkPrintMemory(static_cast<Memory::eDisplayLevel>(2),
                              static_cast<Memory::eBlockFilterType>(0), nullptr);
            }
            filled = wanted;
        }
    }
    if (block != nullptr && (flags & Memory::kAllocZero) != 0) {
        std::memset(block, 0, filled);
    }
    return block;
}

void vkDelete(void* block, Memory::iSA& pool) {
    // A block the pool's array does not hold came from the parent heap.
    pool.releaseStep(static_cast<char*>(block));
}
