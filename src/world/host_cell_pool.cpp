#include "world/host_cell_pool.h"

#include <cstdlib>
#include <functional>
#include <new>

namespace nash {

HostCellPool::HostCellPool(uint32_t cellCount)
    : m_cellCount(cellCount), m_cells(new Cell[cellCount]), m_free(new uint32_t[cellCount]) {
    purgePool();
}

HostCellPool::~HostCellPool() {
    purge();
}

void* HostCellPool::poolTake() {
    if (m_freeCount == 0) {
        return nullptr;
    }
    return &m_cells[m_free[--m_freeCount]];
}

bool HostCellPool::inPool(const void* cell) const {
    const auto* begin = m_cells.get();
    const auto* end = begin + m_cellCount;
    return std::less_equal<const void*>()(begin, cell) && std::less<const void*>()(cell, end);
}

void HostCellPool::poolGive(void* cell) {
    m_free[m_freeCount++] = static_cast<uint32_t>(static_cast<Cell*>(cell) - m_cells.get());
}

void* HostCellPool::heapTake(uint32_t size) {
    return ::operator new (size, std::align_val_t{16}, std::nothrow);
}

void HostCellPool::heapGive(void* block) {
    ::operator delete (block, std::align_val_t{16});
}

void HostCellPool::purgePool() {
    // Every pool cell is free again; numbers are handed out from the start.
    for (uint32_t i = 0; i < m_cellCount; ++i) {
        m_free[i] = m_cellCount - 1 - i;
    }
    m_freeCount = m_cellCount;
}

}  // namespace nash
