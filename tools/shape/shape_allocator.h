#pragma once

// The texture library's allocator on the host, for the content tools: zeroed
// blocks (so that written files never depend on leftover memory), aligned as
// asked.

#include "render/shape/MemObject.h"

namespace shapetool {

class ShapeAllocator final : public JX::Allocator::IAllocator {
public:
    void* Alloc(unsigned long size, const JX::TagValuePair& options) override;
    void Free(void* block, unsigned long size) override;
    int AddRef() override { return 1; }
    int Release() override { return 1; }
};

// Installs a host allocator for the texture library while it lives.
class ShapeAllocatorScope {
public:
    ShapeAllocatorScope();
    ~ShapeAllocatorScope();
    ShapeAllocatorScope(const ShapeAllocatorScope&) = delete;
    ShapeAllocatorScope& operator=(const ShapeAllocatorScope&) = delete;

private:
    ShapeAllocator mAllocator;
    JX::Allocator::IAllocator* mPrevious;
};

}  // namespace shapetool
