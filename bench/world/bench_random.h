#pragma once

// A small seeded generator for the world benchmarks' synthetic stages, so
// that every run measures the same records and queries.

#include <cstdint>

namespace worldbench {

inline uint32_t NextRandom(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

inline float Uniform(uint32_t& state, float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(NextRandom(state) % 100000) / 100000.0f;
}

}  // namespace worldbench
