#pragma once

// A cell pool in host memory with the game pool's policy (a fixed array,
// then single cells from the heap, all freed by the purge), for the content
// tools, the tests and the benchmarks, which run without the console's
// memory system.

#include <cstdint>
#include <memory>

#include "world/cVKNash.h"

namespace nash {

class HostCellPool final : public OverflowCellSource {
public:
    explicit HostCellPool(uint32_t cellCount);
    ~HostCellPool() override;
    HostCellPool(const HostCellPool&) = delete;
    HostCellPool& operator=(const HostCellPool&) = delete;

    uint32_t freePoolCells() const { return m_freeCount; }
    uint32_t cellCount() const { return m_cellCount; }

protected:
    void* poolTake() override;
    bool inPool(const void* cell) const override;
    void poolGive(void* cell) override;
    void* heapTake(uint32_t size) override;
    void heapGive(void* block) override;
    void purgePool() override;

private:
    uint32_t m_cellCount;
    std::unique_ptr<Cell[]> m_cells;
    std::unique_ptr<uint32_t[]> m_free;  // a stack of free cell numbers
    uint32_t m_freeCount = 0;
};

}  // namespace nash
