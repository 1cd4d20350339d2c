#pragma once

// The game's spatial hash and its cell pool. Cells come from the "Nash"
// pool's region; when it is used up they come from the general heap, and
// those overflow cells are kept on a list of their own so that the game
// purge, which frees the pool region wholesale, frees them too.

#include <cstdint>

#include "world/cAIFwdDiffCache.h"
#include "world/nash.h"

namespace Memory {
class iSA;
}

namespace nash {

// The pool-then-heap policy and the overflow list, over hooks a concrete
// pool fills in. Each overflow cell sits behind a 16-byte header holding the
// list links.
class OverflowCellSource : public CellSource {
public:
    void* takeCell() override;
    void giveCell(void* cell) override;
    // Frees every overflow cell still out, then the pool region.
    void purge();
    uint32_t overflowCount() const { return m_overflowCount; }

protected:
    virtual void* poolTake() = 0;  // null when the pool has no free block
    virtual bool inPool(const void* cell) const = 0;
    virtual void poolGive(void* cell) = 0;
    virtual void* heapTake(uint32_t size) = 0;  // 16-byte aligned, or null
    virtual void heapGive(void* block) = 0;
    virtual void purgePool() = 0;

private:
    struct Header {
        Header* prev;
        Header* next;
    };
    static constexpr uint32_t kHeaderSize = 16;
    static_assert(sizeof(Header) <= kHeaderSize);

    Header* m_overflow = nullptr;
    uint32_t m_overflowCount = 0;
};

// The "Nash" pool of the memory system.
class VKCellPool final : public OverflowCellSource {
public:
    explicit VKCellPool(Memory::iSA& pool) : m_pool(&pool) {}
    // Takes the pool's region when a purge gave it back.
    void init();

protected:
    void* poolTake() override;
    bool inPool(const void* cell) const override;
    void poolGive(void* cell) override;
    void* heapTake(uint32_t size) override;
    void heapGive(void* block) override;
    void purgePool() override;

private:
    Memory::iSA* m_pool;
};

// The cell source of the game: the "Nash" pool.
VKCellPool& GameCellPool();

}  // namespace nash

class cVKNash : public nash::Nash {
public:
    explicit cVKNash(nash::CellSource& cells = nash::GameCellPool()) : nash::Nash(cells) {}
    ~cVKNash();

    void initTheAIFwdDiffCache();
    void purgeTheAIFwdDiffCache();

    cAIFwdDiffCache* m_fwdDiffCache = nullptr;
};

// The game purge's end of the hash: the cache, then every cell (pool region
// and overflow cells alike) without walking the tree, then the hash itself.
void PurgeGameNash(cVKNash*& hash, nash::OverflowCellSource& cells);
