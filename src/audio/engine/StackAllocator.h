#pragma once

// Per-block scratch memory for plug-ins: a downward stack over a fixed area,
// handed out in 128-byte units and given back in reverse order within one
// plug-in call.

#include "audio/engine/Types.h"

namespace qz::audio::core {

class System;

struct StackMemoryHandle {
    void* mpBlock = nullptr;  // null when the reservation did not fit
    u8* mpPreviousTop = nullptr;
};

class StackAllocator {
public:
    static constexpr u32 kAreaBytes = 30720;
    static constexpr u32 kUnit = 128;

    // The System's scratch stack.
    static StackAllocator sInstance;

    void Init(System* system);
    // The block, or null (nothing reserved) when it does not fit the area;
    // the caller then works without scratch (a plug-in passes its block
    // through).
    void* Alloc(StackMemoryHandle* handle, int bytes);
    void Free(StackMemoryHandle* handle);
    u32 GetFreeBytes() const { return static_cast<u32>(mpTop - mpBase); }

    System* mpSystem = nullptr;
    u8* mpEnd = nullptr;
    u8* mpBase = nullptr;
    u8* mpTop = nullptr;
};

}  // namespace qz::audio::core
