#pragma once

// The texture library's allocator on the host, for the content tools: zeroed
// blocks (so that written files never depend on leftover memory), aligned as
// asked.

#include "render/shape/MemObject.h"

namespace shapetool {

class HostAllocator final : public JX::Allocator::IAllocator {
public:
    void* Alloc(unsigned long size, const JX::TagValuePair& options) override;
    void Free(void* block, unsigned long size) override;
    int AddRef() override { return 1; }
    int Release() override { return 1; }
};

// Installs a host allocator for the texture library while it lives.
class HostAllocatorScope {
public:
    HostAllocatorScope();
    ~HostAllocatorScope();
    HostAllocatorScope(const HostAllocatorScope&) = delete;
    HostAllocatorScope& operator=(const HostAllocatorScope&) = delete;

private:
    HostAllocator mAllocator;
    JX::Allocator::IAllocator* mPrevious;
};

}  // namespace shapetool
