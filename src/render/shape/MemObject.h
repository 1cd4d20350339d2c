#pragma once

// The texture library allocates every block through one allocator that the
// application installs at start-up, describing each request as a chain of
// tag-value pairs.

#include <cstdint>

#include "core/memory/AllocatorInterfaces.h"

namespace KilnShape {

// Tags of an allocation request, in the order the chain lists them.
enum AllocTag : int {
    kTagEnd = 0,
    kTagName = 1,
    kTagAlignment = 2,
    kTagAlignmentOffset = 3,
    kTagFlags = 4,
    kTagFile = 5,
    kTagLine = 6,
};

// The flags value of the library's own temporaries: a non-zero flags tag asks
// for a short-lived block from the top of the heap.
constexpr int kTemporaryFlags = 256;

class MemObject {
public:
    static JX::Allocator::IAllocator* sAllocator;

    // Null without an allocator, for a size of 0 or less, or when memory is
    // exhausted.
    static void* sAlloc(const char* name, int size, int alignment, int alignmentOffset, int flags,
                        const char* file, int line);
    static void sFree(void* block);
};

class GraphObject : public MemObject {
public:
    static void SetAllocator(JX::Allocator::IAllocator* allocator);
};

// An allocator that hands requests on to the library's allocator with the
// alignment offset forced to 0.
class GstAllocator final : public JX::Allocator::IAllocator {
public:
    void* Alloc(unsigned long size, const JX::TagValuePair& options) override;
    void Free(void* block, unsigned long size) override;
    int AddRef() override;
    int Release() override;
};

extern GstAllocator gGstAllocator;

}  // namespace KilnShape
