#include "audio/engine/GainVectors.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace qz::audio::core {

namespace {

// Runs `curve(t)` (t = p + 1, 1 .. length - 1) for the positions inside the
// fade; the fade's last position and everything after it give `end`.
template <class Curve>
void Fill(float* vector, int n, float start, float end, s32 position, s32 length, Curve curve) {
    for (int i = 0; i < n; ++i) {
        const int64_t p = static_cast<int64_t>(position) + i;
        if (p < 0) {
            vector[i] = start;
        } else if (p >= static_cast<int64_t>(length) - 1) {
            vector[i] = end;
        } else {
            vector[i] = curve(static_cast<float>(p + 1));
        }
    }
}

}  // namespace

void GainVectorLinearAmplitude(float* vector, int n, float start, float end, s32 position,
                               s32 length) {
    const float d = end - start;
    const float l = static_cast<float>(length);
    Fill(vector, n, start, end, position, length, [&](float t) { return start + d * t / l; });
}

void GainVectorLinearPower(float* vector, int n, float start, float end, s32 position, s32 length) {
    const float d = end - start;
    const float l = static_cast<float>(length);
    const float root = std::sqrt(l);
    if (d >= 0.0f) {
        Fill(vector, n, start, end, position, length,
             [&](float t) { return start + d * std::sqrt(t) / root; });
    } else {
        Fill(vector, n, start, end, position, length,
             [&](float t) { return end - d * std::sqrt(l - t) / root; });
    }
}

void GainVectorSine(float* vector, int n, float start, float end, s32 position, s32 length) {
    const float d = end - start;
    const float l = static_cast<float>(length);
    const float w = std::numbers::pi_v<float> / (2.0f * l);
    if (d >= 0.0f) {
        Fill(vector, n, start, end, position, length,
             [&](float t) { return start + d * std::sin(w * t); });
    } else {
        Fill(vector, n, start, end, position, length,
             [&](float t) { return end - d * std::sin(w * (l - t)); });
    }
}

}  // namespace qz::audio::core
