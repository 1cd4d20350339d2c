#pragma once

// A small noise source: two tables of random values and a phase. The cloth
// keeps two per cloth bone; this class only sets them up.

#include <cstdint>

class cPerlinNoiseOscillator {
public:
    static constexpr int32_t kMaxValues = 6;

    // Stores the parameters and phase 0, then draws `count` pairs of values
    // from the engine's general generator, each 0.5 - (n & 1023) / 1024. A
    // count above the tables' six values draws six.
    void reset(int32_t first, int32_t count, int32_t third);

    int32_t m_first = 0;
    int32_t m_count = 0;
    int32_t m_third = 0;
    float m_phase = 0.0f;
    float m_values0[kMaxValues] = {};
    float m_values1[kMaxValues] = {};
};
