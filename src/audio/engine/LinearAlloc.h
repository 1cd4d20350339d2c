#pragma once

// Lays several objects out in one allocation: first add up the size, then
// hand out the pieces in the same order.

#include <cstdint>

#include "audio/engine/Types.h"

namespace qz::audio::core {

inline void LinearAllocAddSize(u32& size, u32 bytes, u32 alignment) {
    size = AlignUp(size, alignment) + bytes;
}

inline u8* LinearAlloc(u8*& cursor, u32 bytes, u32 alignment) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(cursor);
    const uintptr_t aligned = (address + alignment - 1u) & ~static_cast<uintptr_t>(alignment - 1u);
    u8* piece = cursor + (aligned - address);
    cursor = piece + bytes;
    return piece;
}

}  // namespace qz::audio::core
