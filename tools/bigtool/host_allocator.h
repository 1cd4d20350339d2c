#pragma once

// The host heap behind the engine's allocator interface, for tools that run
// the game's file system or decoders on the host: the file system's records
// when one member is read, the streaming decoder's window. It counts the
// blocks it has out, so a harness can see a record left behind.

#include <atomic>
#include <cstdlib>

#include "core/memory/AllocatorInterfaces.h"

namespace bigtool {

class HostAllocator final : public JX::Allocator::ICoreAllocator {
public:
    void* Alloc(unsigned long size, const char* name, unsigned int flags) override {
        return Alloc(size, name, flags, 16, 0);
    }
    void* Alloc(unsigned long size, const char*, unsigned int, unsigned int alignment,
                unsigned int) override {
        if (alignment < 16) {
            alignment = 16;
        }
        void* block = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        if (block != nullptr) {
            ++mLive;
        }
        return block;
    }
    void Free(void* block, unsigned long) override {
        if (block != nullptr) {
            --mLive;
            std::free(block);
        }
    }
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    // The blocks handed out and not yet freed.
    int Live() const { return mLive.load(); }

private:
    std::atomic<int> mLive{0};
};

}  // namespace bigtool
