#pragma once

// The allocator the storage layer is handed, and the layer's allocation
// functions: every block of the save layer (its singletons, the file list,
// the temporary creation buffers) comes through here from the MEM2 heap.

#include <cstdint>

#include "core/memory/AllocatorInterfaces.h"

class MCAllocator final : public JX::Allocator::IAllocator {
public:
    enum : int {
        kTagName = 1,
        kTagAlignment = 2,
        kTagAlignmentOffset = 3,
        kTagAllocateHigh = 4,
        kTagFlag = 7,
    };

    // Options: tag 2 the alignment (32 unless given), tag 3 the alignment
    // offset, tag 4 the top of the heap when nonzero, tag 7 the manager's
    // own allocation bit when nonzero; the name (tag 1) is not used.
    void* Alloc(unsigned long size, const JX::TagValuePair& options) override;
    void Free(void* block, unsigned long size) override;
    int AddRef() override { return 0; }
    int Release() override { return 0; }
    ~MCAllocator() override = default;
};

namespace MemCard {

extern JX::Allocator::IAllocator* gAllocator;

void SetMemAllocator(JX::Allocator::IAllocator* allocator);
// A block from the layer's allocator; null when there is none or it failed.
// `offset` is accepted for the callers' sake and not passed on.
void* AllocateMemSize(const char* name, unsigned long size, int alignment, int offset, int flag);
void FreeMemSize(void* block, unsigned long size);

}  // namespace MemCard
