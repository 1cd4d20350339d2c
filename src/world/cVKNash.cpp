/*
 * Hands out hash cells from a fixed pool first and from the heap once that has no free block, and
 * tears down the game's hash together with its cells. Heap cells hang on a doubly linked list
 * headed by m_overflow, so giveCell() unlinks one without a search and purge() can free those
 * still out. Cells handed out before a purge() are invalid after it, so their holder has to drop
 * them first.
 */
#include "world/cVKNash.h"

#include <new>

#include "core/memory/Allocators.h"
#include "core/memory/FixedSizeAllocator.h"

namespace nash {

void* OverflowCellSource::takeCell() {
    if (void* cell = poolTake()) {
        return cell;
    }
    auto* block = static_cast<char*>(heapTake(kHeaderSize + sizeof(Cell)));
    if (block == nullptr) {
        return nullptr;
    }
    // The new block goes to the front of the list. The 16-byte header keeps the cell behind it on
    // the heap's 16-byte alignment.
    auto* header = new (block) Header{nullptr, m_overflow};
    if (m_overflow != nullptr) {
        m_overflow->prev = header;
    }
    m_overflow = header;
    ++m_overflowCount;
    return block + kHeaderSize;
}

void OverflowCellSource::giveCell(void* cell) {
    if (cell == nullptr) {
        return;
    }
    // Only cells outside the pool have a header in front of them, so this test has to come before
    // the step back to the block's start.
    if (inPool(cell)) {
        poolGive(cell);
        return;
    }
    char* block = static_cast<char*>(cell) - kHeaderSize;
    auto* header = reinterpret_cast<Header*>(block);
    if (header->prev != nullptr) {
        header->prev->next = header->next;
    } else {
        m_overflow = header->next;
    }
    if (header->next != nullptr) {
        header->next->prev = header->prev;
    }
    --m_overflowCount;
    heapGive(block);
}

void OverflowCellSource::purge() {
    while (m_overflow != nullptr) {
        Header* next = m_overflow->next;
        heapGive(m_overflow);
        m_overflow = next;
    }
    m_overflowCount = 0;
    purgePool();
}

void VKCellPool::init() {
    m_pool->initAllocator();
}

void* VKCellPool::poolTake() {
    // A used-up pool has to answer null here, so that takeCell() takes the heap path itself and
    // puts the list header in front of the cell.
    if (!m_pool->isInitialised() || m_pool->impl().freeHead() == nullptr) {
        return nullptr;
    }
    return m_pool->allocStep();
}

bool VKCellPool::inPool(const void* cell) const {
    return m_pool->impl().inArray(cell);
}

void VKCellPool::poolGive(void* cell) {
    m_pool->releaseStep(static_cast<char*>(cell));
}

void* VKCellPool::heapTake(uint32_t size) {
    return m_pool->allocFromParent(size, 16);
}

void VKCellPool::heapGive(void* block) {
    // Not in the array, so it goes back to the parent heap.
    m_pool->releaseStep(static_cast<char*>(block));
}

void VKCellPool::purgePool() {
    m_pool->purgeAllocator();
}

VKCellPool& GameCellPool() {
    static VKCellPool pool(fixedSizeAllocator_NashCellAllocator);
    return pool;
}

}  // namespace nash

cVKNash::~cVKNash() {
    purgeTheAIFwdDiffCache();
}

void cVKNash::initTheAIFwdDiffCache() {
    purgeTheAIFwdDiffCache();
    auto* cache = new (std::nothrow) cAIFwdDiffCache;
    // A cache that fails to set up is dropped, so the member ends up either initialised or null.
    if (cache != nullptr && !cache->Init(40)) {
        delete cache;
        cache = nullptr;
    }
    m_fwdDiffCache = cache;
}

void cVKNash::purgeTheAIFwdDiffCache() {
    delete m_fwdDiffCache;
    m_fwdDiffCache = nullptr;
}

void PurgeGameNash(cVKNash*& hash, nash::OverflowCellSource& cells) {
    if (hash != nullptr) {
        hash->purgeTheAIFwdDiffCache();
        // This comes before the purge because the cells' memory is gone once that returns, while
        // the hash is deleted only afterwards. With a null hash the cells are still purged.
        hash->forgetCells();
    }
    cells.purge();
    delete hash;
    hash = nullptr;
}
