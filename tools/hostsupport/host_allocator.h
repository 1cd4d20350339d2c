#pragma once

// The host heap behind the engine's allocator interface, for tools,
// benchmarks and fuzz targets that run the game's file system, registry,
// sound engine or decoders on the host: the file system's records when one
// member is read, the streaming decoder's window. It counts the blocks it
// has out, so a harness can see a record left behind, and the requests it
// could not serve.

#include <atomic>
#include <climits>
#include <cstdlib>

#include "core/memory/AllocatorInterfaces.h"
#include "core/memory/MemorySystem.h"

namespace hostsupport {

class HostAllocator final : public JX::Allocator::ICoreAllocator {
public:
    // Blocks from the C library's heap.
    HostAllocator() = default;
    // Blocks taken from and given back to `source` (a fuzz target's blocks
    // kept for reuse between inputs); the C library's heap when null.
    explicit HostAllocator(const Memory::tHostBlockSource* source) : mpSource(source) {}

    void* Alloc(unsigned long size, const char* name, unsigned int flags) override {
        return Alloc(size, name, flags, 16, 0);
    }
    // Every block is a whole number of alignment units, at least one. A size
    // that cannot be rounded up to one without wrapping past the top of an
    // unsigned long is refused: its rounding would come to a tiny block.
    void* Alloc(unsigned long size, const char*, unsigned int, unsigned int alignment,
                unsigned int) override {
        if (alignment < 16) {
            alignment = 16;
        }
        if (size > ULONG_MAX - (alignment - 1)) {
            ++mFailures;
            return nullptr;
        }
        const unsigned long rounded =
            size == 0 ? alignment : (size + alignment - 1) / alignment * alignment;
        void* block = mpSource != nullptr ? mpSource->allocate(rounded, alignment)
                                          : std::aligned_alloc(alignment, rounded);
        if (block == nullptr) {
            ++mFailures;
            return nullptr;
        }
        ++mLive;
        return block;
    }
    void Free(void* block, unsigned long) override {
        if (block == nullptr) {
            return;
        }
        --mLive;
        if (mpSource != nullptr) {
            mpSource->release(block);
        } else {
            std::free(block);
        }
    }
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    // The blocks handed out and not yet freed.
    int Live() const { return mLive.load(); }
    // The requests answered with null.
    int Failures() const { return mFailures.load(); }

private:
    const Memory::tHostBlockSource* mpSource = nullptr;
    std::atomic<int> mLive{0};
    std::atomic<int> mFailures{0};
};

}  // namespace hostsupport
