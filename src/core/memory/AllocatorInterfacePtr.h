#pragma once

// The allocator tree. Every heap and pool is a node; the two system heaps are
// the roots. The tree finds the allocator that owns a pointer when it is
// released and lets statistics and validation visit every allocator.

#include <cstdint>

#include "core/memory/MemoryTypes.h"

namespace Memory {

class tAllocatorInterfacePtr {
public:
    // A root has no parent. Any other node links itself below its parent at
    // once when the tree is built, or waits on the pending list until then.
    explicit tAllocatorInterfacePtr(tAllocatorInterfacePtr* parent);
    tAllocatorInterfacePtr(const tAllocatorInterfacePtr&) = delete;
    tAllocatorInterfacePtr& operator=(const tAllocatorInterfacePtr&) = delete;

    virtual void virtualFree(char* block, bool isArray) = 0;
    virtual uint32_t virtualBlockSize(const char* block) = 0;
    virtual uint32_t virtualGetFreeSpace() = 0;
    virtual uint32_t virtualGetLargestContiguousBlockSize() = 0;
    virtual bool virtualIsIn(const char* p) = 0;
    virtual void virtualPrintStats(eDisplayLevel level, eBlockFilterType filter,
                                   const char* name) = 0;
    virtual void virtualValidate() = 0;
    virtual const char* virtualGetMemoryStartAddress() = 0;
    virtual uint32_t virtualGetTotalMemorySize() = 0;
    virtual bool isInAllocatedSpace(const void* p) = 0;
    virtual int getEnds(const void* p, const char*& begin, const char*& end) = 0;
    virtual ~tAllocatorInterfacePtr();
    virtual void initAllocator() = 0;
    virtual void purgeAllocator() = 0;
    virtual void validateAllocator() = 0;

    // Pre-order walks: the node, its first child's subtree, its next sibling's.
    void initAllocatorTree();
    void validateAllocatorTree();
    void printStatsTree(eDisplayLevel level, eBlockFilterType filter, const char* name);
    // The deepest initialised allocator below (and including) this node whose
    // range holds p; searches the following siblings when this one does not.
    tAllocatorInterfacePtr* getInterfacePtr(const char* p);

    tAllocatorInterfacePtr* parent() const { return m_parent; }
    tAllocatorInterfacePtr* firstChild() const { return m_firstChild; }
    tAllocatorInterfacePtr* nextSibling() const { return m_nextSibling; }
    const char* childrenEnd() const { return m_childrenEnd; }

    // Head of the nodes constructed before the tree was built; all-ones once
    // it has been.
    static tAllocatorInterfacePtr* m_globalConstructorInitList;

protected:
    void raiseParentChildrenEnd(const char* end);
    void clearChildrenEnd() { m_childrenEnd = nullptr; }
    void recomputeParentChildrenEnd();

private:
    static bool treeBuilt();
    static void drainPendingList();
    void linkBelowParent();

    tAllocatorInterfacePtr* m_parent = nullptr;
    tAllocatorInterfacePtr* m_firstChild = nullptr;
    tAllocatorInterfacePtr* m_prevSibling = nullptr;
    tAllocatorInterfacePtr* m_nextSibling = nullptr;
    const char* m_childrenEnd = nullptr;
};

// What every concrete allocator node adds: its initialised flag, its name and
// its self pointer, and the four operations the base's forwarders call.
class iAIB : public tAllocatorInterfacePtr {
public:
    iAIB(tAllocatorInterfacePtr* parent, const char* name)
        : tAllocatorInterfacePtr(parent), m_name(name) {}

    virtual void printStats(eDisplayLevel level, eBlockFilterType filter, const char* name) = 0;
    virtual bool isIn(const char* p) = 0;
    virtual uint32_t getFreeSpace() = 0;
    virtual uint32_t blockSize(const char* block) = 0;

    void virtualPrintStats(eDisplayLevel level, eBlockFilterType filter,
                           const char* name) override {
        printStats(level, filter, name);
    }
    bool virtualIsIn(const char* p) override { return isIn(p); }
    uint32_t virtualGetFreeSpace() override { return getFreeSpace(); }
    uint32_t virtualBlockSize(const char* block) override { return blockSize(block); }

    bool isInitialised() const { return m_initialised; }
    const char* name() const { return m_name; }
    // Forgets a machine that has ended: the node no longer owns memory, and
    // gives nothing back because the arena has gone with the machine.
    virtual void forgetMemory() {
        m_initialised = false;
        clearChildrenEnd();
    }

protected:
    bool m_initialised = false;
    const char* m_name;
    iAIB* m_self = nullptr;
};

}  // namespace Memory
