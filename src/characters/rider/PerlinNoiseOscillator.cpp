#include "characters/rider/PerlinNoiseOscillator.h"

#include <algorithm>

#include "core/hash/Random.h"

namespace {

float NoiseValue(uint32_t n) {
    return 0.5f - static_cast<float>(n & 1023u) / 1024.0f;
}

}  // namespace

void cPerlinNoiseOscillator::reset(int32_t first, int32_t count, int32_t third) {
    const int32_t n = std::clamp(count, 0, kMaxValues);
    m_first = first;
    m_count = n;
    m_third = third;
    m_phase = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        // The first draw fills the second table, as the cloth expects.
        m_values1[i] = NoiseValue(VKrand());
        m_values0[i] = NoiseValue(VKrand());
    }
}
