#include "audio/engine/SampleKernels.h"

#include <cstdint>
#include <cstring>

namespace qz::audio::core {

namespace {

bool Aligned16(const void* pointer) {
    return (reinterpret_cast<uintptr_t>(pointer) & 15u) == 0;
}

template <int kGroup>
bool FastPath(const void* a, const void* b, int n) {
    return n > 0 && n % kGroup == 0 && Aligned16(a) && Aligned16(b);
}

float* AssumeAligned(float* pointer) {
    return static_cast<float*>(__builtin_assume_aligned(pointer, 16));
}
const float* AssumeAligned(const float* pointer) {
    return static_cast<const float*>(__builtin_assume_aligned(pointer, 16));
}

inline s16 FloatTo16(float value) {
    const float scaled = value * 32767.0f;
    if (scaled != scaled) {
        return 0;
    }
    if (scaled >= 32767.0f) {
        return 32767;
    }
    if (scaled <= -32768.0f) {
        return -32768;
    }
    return static_cast<s16>(static_cast<s32>(scaled));
}

// Steps the gain over the first 64 samples (fewer when n is shorter) and
// returns the gain reached; `write` stores one sample.
template <class Write>
float Ramp(float gain, float step, int n, Write write) {
    const int rampSamples = n < kGainRampSamples ? n : kGainRampSamples;
    float g = gain;
    for (int i = 0; i < rampSamples; ++i) {
        write(i, g);
        g += step;
    }
    return g;
}

}  // namespace

namespace plain {

void CopyWithGain(float* dst, const float* src, float gain, int n) {
    for (int i = 0; i < n; ++i) {
        dst[i] = src[i] * gain;
    }
}

void MixWithGain(float* dst, const float* src, float gain, int n) {
    for (int i = 0; i < n; ++i) {
        dst[i] += src[i] * gain;
    }
}

void CopyWithGainRamp(float* dst, const float* src, float gain, float step, int n) {
    if (step == 0.0f) {
        CopyWithGain(dst, src, gain, n);
        return;
    }
    const float held = Ramp(gain, step, n, [&](int i, float g) { dst[i] = src[i] * g; });
    for (int i = kGainRampSamples; i < n; ++i) {
        dst[i] = src[i] * held;
    }
}

void MixWithGainRamp(float* dst, const float* src, float gain, float step, int n) {
    if (step == 0.0f) {
        MixWithGain(dst, src, gain, n);
        return;
    }
    const float held = Ramp(gain, step, n, [&](int i, float g) { dst[i] += src[i] * g; });
    for (int i = kGainRampSamples; i < n; ++i) {
        dst[i] += src[i] * held;
    }
}

void ScaleSamples(float* buffer, float gain, int n) {
    for (int i = 0; i < n; ++i) {
        buffer[i] *= gain;
    }
}

void ClipFloats(float* buffer, float low, float high, int n) {
    for (int i = 0; i < n; ++i) {
        if (buffer[i] < low) {
            buffer[i] = low;
        } else if (buffer[i] > high) {
            buffer[i] = high;
        }
    }
}

void FloatsTo16(s16* dst, const float* src, int n) {
    for (int i = 0; i < n; ++i) {
        dst[i] = FloatTo16(src[i]);
    }
}

}  // namespace plain

// The fast paths: whole groups of 16 (8, 4) samples on aligned data, which
// the compiler turns into vector loops.

void CopyWithGain(float* dst, const float* src, float gain, int n) {
    if (!FastPath<16>(dst, src, n)) {
        plain::CopyWithGain(dst, src, gain, n);
        return;
    }
    float* d = AssumeAligned(dst);
    const float* s = AssumeAligned(src);
    for (int i = 0; i < n; i += 16) {
        for (int j = 0; j < 16; ++j) {
            d[i + j] = s[i + j] * gain;
        }
    }
}

void MixWithGain(float* dst, const float* src, float gain, int n) {
    if (!FastPath<16>(dst, src, n)) {
        plain::MixWithGain(dst, src, gain, n);
        return;
    }
    float* d = AssumeAligned(dst);
    const float* s = AssumeAligned(src);
    for (int i = 0; i < n; i += 16) {
        for (int j = 0; j < 16; ++j) {
            d[i + j] += s[i + j] * gain;
        }
    }
}

void CopyWithGainRamp(float* dst, const float* src, float gain, float step, int n) {
    if (step == 0.0f) {
        CopyWithGain(dst, src, gain, n);
        return;
    }
    if (n < kGainRampSamples || !FastPath<16>(dst, src, n)) {
        plain::CopyWithGainRamp(dst, src, gain, step, n);
        return;
    }
    const float held = Ramp(gain, step, n, [&](int i, float g) { dst[i] = src[i] * g; });
    CopyWithGain(dst + kGainRampSamples, src + kGainRampSamples, held, n - kGainRampSamples);
}

void MixWithGainRamp(float* dst, const float* src, float gain, float step, int n) {
    if (step == 0.0f) {
        MixWithGain(dst, src, gain, n);
        return;
    }
    if (n < kGainRampSamples || !FastPath<16>(dst, src, n)) {
        plain::MixWithGainRamp(dst, src, gain, step, n);
        return;
    }
    const float held = Ramp(gain, step, n, [&](int i, float g) { dst[i] += src[i] * g; });
    MixWithGain(dst + kGainRampSamples, src + kGainRampSamples, held, n - kGainRampSamples);
}

void ScaleSamples(float* buffer, float gain, int n) {
    if (n < 1) {
        return;
    }
    if (!FastPath<4>(buffer, buffer, n)) {
        plain::ScaleSamples(buffer, gain, n);
        return;
    }
    float* b = AssumeAligned(buffer);
    for (int i = 0; i < n; i += 4) {
        for (int j = 0; j < 4; ++j) {
            b[i + j] *= gain;
        }
    }
}

void ClipFloats(float* buffer, float low, float high, int n) {
    if (!FastPath<16>(buffer, buffer, n)) {
        plain::ClipFloats(buffer, low, high, n);
        return;
    }
    float* b = AssumeAligned(buffer);
    for (int i = 0; i < n; i += 16) {
        for (int j = 0; j < 16; ++j) {
            const float value = b[i + j];
            b[i + j] = value < low ? low : (value > high ? high : value);
        }
    }
}

void FloatsTo16(s16* dst, const float* src, int n) {
    if (!FastPath<8>(dst, src, n)) {
        plain::FloatsTo16(dst, src, n);
        return;
    }
    const float* s = AssumeAligned(src);
    for (int i = 0; i < n; i += 8) {
        for (int j = 0; j < 8; ++j) {
            dst[i + j] = FloatTo16(s[i + j]);
        }
    }
}

void PreventDenormalFloat(float& value) {
    // Adding and removing a tiny constant rounds a denormal away; volatile
    // keeps the two steps.
    volatile float shifted = value + 1e-18f;
    value = shifted - 1e-18f;
}

void* MemCpy(void* dst, const void* src, u32 bytes) {
    if (bytes > 0) {
        std::memcpy(dst, src, bytes);
    }
    return dst;
}

void DeClick(float* buffer, float* offsets, int channels, int /*n*/) {
    for (int c = 0; c < channels; ++c) {
        float* samples = buffer + static_cast<u32>(c) * kBlockSamples;
        const float offset = offsets[c];
        for (int k = 0; k < kDeClickSamples; ++k) {
            samples[k] += offset * static_cast<float>(kDeClickSamples - k) /
                          static_cast<float>(kDeClickSamples + 1);
        }
        offsets[c] = 0.0f;
    }
}

}  // namespace qz::audio::core
