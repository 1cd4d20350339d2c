#pragma once

// The host heap behind the engine's allocator interface, for tools that run
// the game's file system or decoders on the host: the file system's records
// when one member is read, the streaming decoder's window.

#include <cstdlib>

#include "core/memory/AllocatorInterfaces.h"

namespace bigtool {

class HostAllocator final : public JX::Allocator::ICoreAllocator {
public:
    void* Alloc(unsigned long size, const char* name, unsigned int flags) override {
        return Alloc(size, name, flags, 4, 0);
    }
    void* Alloc(unsigned long size, const char*, unsigned int, unsigned int alignment,
                unsigned int) override {
        if (alignment < 16) {
            alignment = 16;
        }
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void Free(void* block, unsigned long) override { std::free(block); }
    int AddRef() override { return 1; }
    int Release() override { return 1; }
};

}  // namespace bigtool
