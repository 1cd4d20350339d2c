#pragma once

// The runtime's size-class allocator. Memory comes from the host in segments
// that are carved from the front and never given back before the manager is
// destroyed; a freed block goes onto the free list of its exact rounded size
// and only a request of that size reuses it (blocks are never split or
// merged). Requests above the largest pooled size are "outside" blocks taken
// from the host one by one and kept in a list of their own.
//
// A pool made with the store-size flag is walkable: every block then carries
// a small header of its own in front of the caller's bytes, {size, allocated
// bit, free-list link}, so the collector can step through a segment block by
// block without ever reading the objects themselves. Pools without it keep
// a free block's link in the block's first bytes (the block holds no object
// once freed).

#include <cstddef>
#include <cstdint>

class MORPA_PoolManager {
public:
    // The manager object itself comes from the host's memory.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p, size_t size) noexcept;

    // Sizes are in host bytes. The link and size offsets of the console's
    // layout are recorded but our layout keeps links in the block header
    // (walkable pools) or at the block start (the others); neither runtime
    // pool is doubly linked and the last flag is not consulted.
    MORPA_PoolManager(unsigned long segmentSize, unsigned long growSize,
                      unsigned long minimumBlockSize, unsigned long maxPooledSize,
                      unsigned char nextLinkOffset, bool storeSize, unsigned char sizeFieldOffset,
                      bool doublyLinked, unsigned char previousLinkOffset, bool unused);
    ~MORPA_PoolManager();
    MORPA_PoolManager(const MORPA_PoolManager&) = delete;
    MORPA_PoolManager& operator=(const MORPA_PoolManager&) = delete;

    // Null only when the host could not supply a segment or outside block.
    void* Allocate(size_t size);
    // True when the block went back to a free list, false for an outside block.
    bool Deallocate(void* p, size_t size);
    size_t ToNextValidSize(size_t size) const;
    void* ConsumeFreeBlockBySize(size_t size);
    void AddFreeBlockBySize(void* p, size_t size);
    void* GetFirstOutsideAllocation() const;
    void* GetNextOutsideAllocation(void* p) const;

    // The walk of a store-size pool: allocated blocks, segments newest
    // first, then the outside blocks. The next block is found from a block
    // that was freed since it was returned, so a caller may delete what it
    // stands on.
    void* GetFirstAllocatedBlock() const;
    void* GetNextAllocatedBlock(const void* block) const;
    // The allocated bit and the rounded size of a store-size pool's block.
    static bool IsAllocated(const void* block);
    static size_t GetBlockSize(const void* block);

    int32_t GetLiveAllocations() const { return mLiveAllocations; }
    int32_t GetFreeBlocks() const { return mFreeBlocks; }
    size_t GetMaxPooledSize() const { return mMaxPooledSize; }

private:
    struct Segment;
    struct OutsideLinks;

    Segment* NewSegment(size_t size);
    void* Carve(size_t blockBytes);
    const Segment* SegmentHolding(const void* address) const;
    void* FirstAllocatedFrom(const Segment* segment, const unsigned char* position) const;
    void* FirstOutsideBlock() const;
    bool IsLinkedOutside(const void* block) const;
    static void* OutsidePayload(OutsideLinks* links);
    OutsideLinks* OutsideHeader(void* payload) const;

    void** mFreeLists = nullptr;
    size_t mFreeListCount = 0;
    Segment* mNewestSegment = nullptr;
    size_t mGrowSize = 0;
    size_t mMaxPooledSize = 0;
    size_t mMinimumBlockSize = 0;
    size_t mGranularity = 8;
    bool mHeaded = false;
    OutsideLinks* mOutside = nullptr;
    // The outside block that was unlinked last and its older neighbour at
    // that moment: lets a walk go on from a block that has just been freed.
    const void* mFreedOutsidePayload = nullptr;
    OutsideLinks* mFreedOutsideSuccessor = nullptr;
    // The segment the last walk step was in: walks go block by block, so
    // this spares a search of every segment per step.
    mutable const Segment* mWalkSegment = nullptr;
    int32_t mLiveAllocations = 0;
    int32_t mFreeBlocks = 0;
};

// Host size of the header in front of each block of a walkable pool.
constexpr size_t kVexBlockHeaderSize = 16;
