#pragma once

// The heap nodes of the allocator tree: the two system heaps, each over one
// arena's platform block, and the two general heaps, each over one block of
// its system heap.

#include <cstdint>

#include "core/memory/AllocatorInterfacePtr.h"
#include "core/memory/GeneralAllocatorBase.h"
#include "core/memory/PlatformHeap.h"

namespace Memory {

// The general heap algorithm over a platform heap block.
class tSystemAllocatorBase : public tGeneralAllocatorBase {
public:
    // Takes the platform block of the arena of the heap type and lays it out.
    void init(eHeapType type);
    // Gives the block back to the platform heap it came from.
    void purge();
    // Drops the block of an ended machine without touching it.
    void forget();

private:
    tPlatformBlock m_block;
};

// Operations shared by the system and general heap nodes.
class iHeapNode : public iAIB {
public:
    iHeapNode(tAllocatorInterfacePtr* parent, const char* name) : iAIB(parent, name) {}

    // The heap inside this node; callers hold the memory lock while they use it.
    virtual tGeneralAllocatorBase& heap() = 0;

    // A request under the memory lock that reports a failure with
    // vkPrintMemory(2, 0, 0). Requests larger than the heap could ever hold
    // fail the same way.
    char* allocate(uint64_t size, int alignment, int offset);

    void virtualFree(char* block, bool isArray) override;
    uint32_t virtualGetLargestContiguousBlockSize() override;
    void virtualValidate() override;
    const char* virtualGetMemoryStartAddress() override;
    uint32_t virtualGetTotalMemorySize() override;
    bool isInAllocatedSpace(const void* p) override;
    int getEnds(const void* p, const char*& begin, const char*& end) override;
    void validateAllocator() override { virtualValidate(); }

    void printStats(eDisplayLevel level, eBlockFilterType filter, const char* name) override;
    bool isIn(const char* p) override;
    uint32_t getFreeSpace() override;
    uint32_t blockSize(const char* block) override;
};

// A system heap: a root of the tree.
class tSystemAllocator final : public iHeapNode {
public:
    tSystemAllocator(eHeapType type, const char* name);
    ~tSystemAllocator() override = default;

    tGeneralAllocatorBase& heap() override { return m_heap; }
    eHeapType heapType() const { return m_type; }

    void initAllocator() override;
    void purgeAllocator() override;
    void forgetMemory() override;

private:
    tSystemAllocatorBase m_heap;
    eHeapType m_type;
};

// A general heap whose region is one block of its parent system heap.
class tGeneralAllocatorInterface final : public iHeapNode {
public:
    tGeneralAllocatorInterface(tSystemAllocator& parent, const char* name);
    ~tGeneralAllocatorInterface() override = default;

    tGeneralAllocatorBase& heap() override { return m_heap; }

    void initAllocator() override;
    void purgeAllocator() override;
    void forgetMemory() override;

private:
    tGeneralAllocatorBase m_heap;
    tSystemAllocator* m_parentHeap;
};

}  // namespace Memory
