#pragma once

// Fixed-size block pools: an array of equal blocks claimed once from the
// general heap, handed out and taken back in constant time through a free
// list linked inside the free blocks. A pool never grows: when its array is
// used up, blocks of its size come from its parent heap instead and go back
// there when released.

#include <cstdint>

#include "core/memory/AllocatorInterfacePtr.h"

namespace Memory {

class tGeneralAllocatorInterface;

// Which lock guards a pool's free list.
enum class eLockPolicy {
    kRealMutex,  // the memory lock: usable from any thread
    kNullMutex,  // none: its users never share it between threads
};

// The pool's own state: the array and the free list. The link of a free
// block is its last 4 bytes, holding the number of the next free block
// counted from 1 (0 ends the list), so the rest of a released block keeps its
// bytes.
class tFSAI {
public:
    tFSAI(uint32_t blockSize, uint32_t blockCount)
        : m_blockSize(blockSize), m_blockCount(blockCount) {}

    void layOut(char* array);
    void clear();
    char* pop();
    void push(char* block);
    bool inArray(const void* p) const;
    uint32_t freeCount() const;
    bool onFreeList(const char* block) const;
    // Walks the free list; false (after a report) when it leaves the array.
    bool validate(const char* name) const;

    char* arrayStart() const { return m_arrayStart; }
    char* freeHead() const { return m_freeHead; }
    uint32_t blockSize() const { return m_blockSize; }
    uint32_t blockCount() const { return m_blockCount; }
    uint32_t arrayBytes() const { return m_blockSize * m_blockCount; }

private:
    uint32_t readLink(const char* block) const;
    void writeLink(char* block, uint32_t link);
    char* blockFromLink(uint32_t link) const;

    char* m_arrayStart = nullptr;
    char* m_freeHead = nullptr;
    uint32_t m_blockSize;
    uint32_t m_blockCount;
};

// A pool node of the allocator tree.
class iSA final : public iAIB {
public:
    iSA(tGeneralAllocatorInterface& parent, const char* name, uint32_t blockSize,
        uint32_t blockCount, eLockPolicy lock);
    ~iSA() override = default;

    // One block of the pool's size: from the free list, else from the parent
    // heap. Null (after the memory report) when the parent has none either.
    char* allocStep();
    // Takes back a block of the array or of the parent heap; null does nothing.
    void releaseStep(char* block);
    // A block from the parent heap under the memory lock, or null after the
    // memory report.
    char* allocFromParent(uint32_t size, uint32_t alignment);

    uint32_t poolBlockSize() const { return m_impl.blockSize(); }
    uint32_t blockCount() const { return m_impl.blockCount(); }
    // The largest power of two dividing the block size: the alignment of
    // every block of the pool.
    int largestAlignment() const;
    eLockPolicy lockPolicy() const { return m_lock; }
    const tFSAI& impl() const { return m_impl; }

    void virtualFree(char* block, bool isArray) override;
    uint32_t virtualGetLargestContiguousBlockSize() override;
    void virtualValidate() override;
    const char* virtualGetMemoryStartAddress() override;
    uint32_t virtualGetTotalMemorySize() override;
    bool isInAllocatedSpace(const void* p) override;
    int getEnds(const void* p, const char*& begin, const char*& end) override;
    void initAllocator() override;
    void purgeAllocator() override;
    void validateAllocator() override { virtualValidate(); }
    void forgetMemory() override;

    void printStats(eDisplayLevel level, eBlockFilterType filter, const char* name) override;
    bool isIn(const char* p) override;
    uint32_t getFreeSpace() override;
    uint32_t blockSize(const char* block) override;

private:
    tFSAI m_impl;
    tGeneralAllocatorInterface* m_parentHeap;
    eLockPolicy m_lock;
};

}  // namespace Memory

// Typed allocation from one pool. A pool under the memory lock refuses a size
// larger than its blocks (null); a pool without a lock serves it from its
// parent heap instead. Only the zero flag (0x2000000) has an effect.
void* vkNew(unsigned long size, int flags, Memory::iSA& pool);
// Typed release: a block of the pool's array goes back to its free list,
// anything else to the parent heap. Null does nothing.
void vkDelete(void* block, Memory::iSA& pool);
