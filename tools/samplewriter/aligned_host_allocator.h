#pragma once

// An engine allocator over the host heap that honours the requested
// alignment, for the tools, benchmarks and fuzz targets that run the audio
// engine outside the game's memory system.

#include <cstdlib>

#include "core/memory/AllocatorInterfaces.h"

namespace samplewriter {

class AlignedHostAllocator final : public JX::Allocator::ICoreAllocator {
public:
    void* Alloc(unsigned long size, const char* name, unsigned int flags) override {
        return Alloc(size, name, flags, 16, 0);
    }
    void* Alloc(unsigned long size, const char*, unsigned int, unsigned int alignment,
                unsigned int) override {
        const unsigned long align = alignment < 16 ? 16 : alignment;
        return std::aligned_alloc(align, ((size == 0 ? 1 : size) + align - 1) / align * align);
    }
    void Free(void* block, unsigned long) override { std::free(block); }
    int AddRef() override { return 1; }
    int Release() override { return 1; }
};

}  // namespace samplewriter
