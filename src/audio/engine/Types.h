#pragma once

// Fixed-width names used throughout the audio engine.

#include <cstddef>
#include <cstdint>

namespace qz::audio::core {

using u8 = uint8_t;
using s8 = int8_t;
using u16 = uint16_t;
using s16 = int16_t;
using u32 = uint32_t;
using s32 = int32_t;
using u64 = uint64_t;

// Rounds `value` up to a multiple of `alignment` (a power of two).
constexpr u32 AlignUp(u32 value, u32 alignment) {
    return (value + alignment - 1u) & ~(alignment - 1u);
}

// Samples in one mixer block.
constexpr u32 kBlockSamples = 256;

}  // namespace qz::audio::core
