#pragma once

// The allocator the game hands to the audio engine, its registry and its
// stream pools: every block comes from the top of the engine's heap through
// the array allocation, whatever name and flags the caller passes.

#include "core/memory/AllocatorInterfaces.h"

class AudioCoreAllocator final : public JX::Allocator::ICoreAllocator {
public:
    static constexpr int kEngineFlags = 0x8100;

    ~AudioCoreAllocator() override = default;
    void* Alloc(unsigned long size, const char* name, unsigned int flags) override;
    void* Alloc(unsigned long size, const char* name, unsigned int flags, unsigned int alignment,
                unsigned int alignmentOffset) override;
    void Free(void* block, unsigned long size) override;
    // The manager embeds it: counting references would change nothing.
    int AddRef() override { return 1; }
    int Release() override { return 1; }
};
