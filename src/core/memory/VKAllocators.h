#pragma once

// The engine's implementations of the allocator interfaces: each translates a
// request into the allocation flags word and calls the engine's operator
// new[] forms. Both are reference-counted singletons made on first use.

#include "core/memory/AllocatorInterfaces.h"

class cVKICoreAllocator final : public JX::Allocator::ICoreAllocator {
public:
    // The singleton, made on the first call (count 1); null when it cannot be
    // made, and the next call tries again.
    static cVKICoreAllocator* GetTheAllocator();

    ~cVKICoreAllocator() override;
    // From MEM2 with 4-byte alignment (small blocks from the pools); name and
    // flags have no effect.
    void* Alloc(unsigned long size, const char* name, unsigned int flags) override;
    // The caller's flags are the engine's allocation flags word.
    void* Alloc(unsigned long size, const char* name, unsigned int flags, unsigned int alignment,
                unsigned int alignmentOffset) override;
    void Free(void* block, unsigned long size) override;
    int AddRef() override;
    int Release() override;

    static cVKICoreAllocator* m_pAllocator;

private:
    cVKICoreAllocator() = default;
    int m_refCount = 1;
};

class cVKIAllocator final : public JX::Allocator::IAllocator {
public:
    enum : int {
        kTagAlignment = 2,
        kTagAlignmentOffset = 3,
        kTagAllocateHigh = 4,
    };

    static cVKIAllocator* GetTheAllocator();

    // Options: tag 2 alignment, tag 3 alignment offset, tag 4 (nonzero) the
    // top of the heap while m_AllowHighAllocate is set. A list whose first tag
    // is 0 carries no options.
    void* Alloc(unsigned long size, const JX::TagValuePair& options) override;
    void Free(void* block, unsigned long size) override;
    int AddRef() override;
    int Release() override;
    ~cVKIAllocator() override;

    static cVKIAllocator* m_pAllocator;
    static bool m_AllowHighAllocate;

private:
    cVKIAllocator() = default;
    int m_refCount = 1;
};

// Clears cVKIAllocator::m_AllowHighAllocate when it goes out of scope.
class tIAllocatorHighLock {
public:
    tIAllocatorHighLock() = default;
    ~tIAllocatorHighLock() { cVKIAllocator::m_AllowHighAllocate = false; }
    tIAllocatorHighLock(const tIAllocatorHighLock&) = delete;
    tIAllocatorHighLock& operator=(const tIAllocatorHighLock&) = delete;
};
