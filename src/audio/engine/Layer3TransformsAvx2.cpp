// The Layer III transforms in eight-wide AVX registers, for processors with
// AVX2 (Layer3Transforms.cpp calls them only when UseWideVectors). Every
// output is the same chain of single-precision products and sums, in the
// same order, as in the four-wide versions, so the samples are the same bit
// for bit. Only this file is compiled for AVX2, below the target pragma.

#include "audio/engine/Layer3Transforms.h"

#if defined(__x86_64__) && defined(__GNUC__)
// Clang takes the target as an attribute of every function below (the
// fuzzing build compiles this file with it), GCC as a pragma.
#if defined(__clang__)
#include <immintrin.h>
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#include <immintrin.h>
#endif

// After the target: this file's copy of the shared arithmetic is AVX2 code.
#include "audio/engine/Layer3TransformLanes.h"

namespace qz::audio::core::layer3 {

namespace {

// Where each tap's runs start in its slot, worked out at compile time so
// that nothing of the shared header is compiled for AVX2 here.
struct RunOffsets {
    int mOffsets[2][16] = {};
};
constexpr RunOffsets BuildRunOffsets() {
    RunOffsets out;
    for (int half = 0; half < 2; ++half) {
        for (int q = 0; q < 16; ++q) {
            out.mOffsets[half][q] = SynthesisRunOffset(half, q);
        }
    }
    return out;
}
constexpr RunOffsets kRunOffsets = BuildRunOffsets();

// Eight lanes for the shared transform arithmetic (Layer3TransformLanes.h).
struct AvxOps {
    using V = __m256;
    [[gnu::always_inline]] static __m256 Add(__m256 a, __m256 b) { return _mm256_add_ps(a, b); }
    [[gnu::always_inline]] static __m256 Sub(__m256 a, __m256 b) { return _mm256_sub_ps(a, b); }
    [[gnu::always_inline]] static __m256 Mul(__m256 a, __m256 b) { return _mm256_mul_ps(a, b); }
    [[gnu::always_inline]] static __m256 Splat(float f) { return _mm256_set1_ps(f); }
    [[gnu::always_inline]] static __m256 Factor(const float& f) { return _mm256_broadcast_ss(&f); }
};

// Rows r[0..7] of eight values -> columns, in place.
[[gnu::always_inline]] inline void Transpose8(__m256* r) {
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]);
    const __m256 t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]);
    const __m256 t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]);
    const __m256 t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]);
    const __m256 t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44);
    const __m256 u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44);
    const __m256 u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44);
    const __m256 u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44);
    const __m256 u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    r[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

}  // namespace

void HybridGroup8Avx2(const float* in, int sb0, int blockType, float* overlap, float* columns,
                      int stride) {
    // Lane l is subband sb0 + l: its 18 values from in + 18 l.
    __m256 x[18];
    for (int k0 = 0; k0 < 16; k0 += 8) {
        for (int l = 0; l < 8; ++l) {
            x[k0 + l] = _mm256_loadu_ps(in + 18 * l + k0);
        }
        Transpose8(x + k0);
    }
    for (int k = 16; k < 18; ++k) {
        x[k] = _mm256_setr_ps(in[k], in[18 + k], in[36 + k], in[54 + k], in[72 + k], in[90 + k],
                              in[108 + k], in[126 + k]);
    }
    __m256 block[36];
    lanes::Imdct36<AvxOps>(x, block, GetLongImdctFactors(), blockType);
    // Frequency inversion: the odd rows of the odd subbands negated.
    const __m256 flip = _mm256_setr_ps(1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f);
    // Rows of the overlap: subbands 0-3 from the first group, 4-7 from
    // the second, 72 values on.
    __m256 rows[24];
#pragma GCC unroll 18
    for (int i = 0; i < 18; ++i) {
        float* low = overlap + 4 * i;
        float* high = overlap + 72 + 4 * i;
        const __m256 previous = _mm256_set_m128(_mm_loadu_ps(high), _mm_loadu_ps(low));
        rows[i] = _mm256_add_ps(block[i], previous);
        if ((i & 1) != 0) {
            rows[i] = _mm256_mul_ps(rows[i], flip);
        }
        _mm_storeu_ps(low, _mm256_castps256_ps128(block[18 + i]));
        _mm_storeu_ps(high, _mm256_extractf128_ps(block[18 + i], 1));
    }
    for (int i = 18; i < 24; ++i) {
        rows[i] = _mm256_setzero_ps();
    }
    // Back to one column of rows per subband: rows 0-7 and 8-15 whole, and
    // 16-19 (18 and 19 zero) as the first four of the third block.
    for (int i0 = 0; i0 < 24; i0 += 8) {
        Transpose8(rows + i0);
        for (int l = 0; l < 8; ++l) {
            float* to = columns + (sb0 + l) * stride + i0;
            if (i0 < 16) {
                _mm256_storeu_ps(to, rows[i0 + l]);
            } else {
                _mm_storeu_ps(to, _mm256_castps256_ps128(rows[i0 + l]));
            }
        }
    }
}

void dct64x8Avx2(const float* columns, int stride, float* const* x) {
    __m256 in[32];
#pragma GCC unroll 32
    for (int sb = 0; sb < 32; ++sb) {
        in[sb] = _mm256_loadu_ps(columns + sb * stride);
    }
    __m256 out[32];
    lanes::FastDct<32, AvxOps>(in, out, SynthesisDctScales());
    const __m256i backwards = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    // All but the last of the first block's values backwards: x[0] would
    // land on the next slot.
    const __m256i firstSeven = _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, -1, 0);
#pragma GCC unroll 4
    for (int i = 0; i < 32; i += 8) {
        Transpose8(out + i);
        for (int l = 0; l < 8; ++l) {
            _mm256_storeu_ps(x[l] + i, out[i + l]);
            const __m256 reversed = _mm256_permutevar8x32_ps(out[i + l], backwards);
            if (i == 0) {
                _mm256_maskstore_ps(x[l] + 57, firstSeven, reversed);
            } else {
                _mm256_storeu_ps(x[l] + 57 - i, reversed);
            }
        }
    }
    for (int l = 0; l < 8; ++l) {
        x[l][32] = 0.0f;
    }
}

void WindowDotProductsAvx2(const float* ring, u32 position, float* out) {
    constexpr u32 kRingMask = kSynthRingFloats - 1;
    const float* d = SynthesisRunWindow();
    // Outputs 0-7, 8-15, 16-23 and 24-31: four chains of sums that do not
    // wait for each other.
    __m256 a0 = _mm256_setzero_ps();
    __m256 a1 = _mm256_setzero_ps();
    __m256 a2 = _mm256_setzero_ps();
    __m256 a3 = _mm256_setzero_ps();
#pragma GCC unroll 16
    for (u32 q = 0; q < 16; ++q) {
        const float* slot = ring + ((position + 64u * q) & kRingMask);
        const float* low = slot + kRunOffsets.mOffsets[0][q];
        const float* high = slot + kRunOffsets.mOffsets[1][q];
        const float* w = d + 32 * q;
        a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_loadu_ps(w), _mm256_loadu_ps(low)));
        a1 = _mm256_add_ps(a1, _mm256_mul_ps(_mm256_loadu_ps(w + 8), _mm256_loadu_ps(low + 8)));
        a2 = _mm256_add_ps(a2, _mm256_mul_ps(_mm256_loadu_ps(w + 16), _mm256_loadu_ps(high)));
        a3 = _mm256_add_ps(a3, _mm256_mul_ps(_mm256_loadu_ps(w + 24), _mm256_loadu_ps(high + 8)));
    }
    _mm256_storeu_ps(out, a0);
    _mm256_storeu_ps(out + 8, a1);
    _mm256_storeu_ps(out + 16, a2);
    _mm256_storeu_ps(out + 24, a3);
}

}  // namespace qz::audio::core::layer3

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

namespace qz::audio::core::layer3 {

// Builds without the AVX2 versions never choose them (UseWideVectors is
// false); these keep the callers linking, with the same results.
void dct64x8Avx2(const float* columns, int stride, float* const* x) {
    dct64x4(columns, stride, x);
    dct64x4(columns + 4, stride, x + 4);
}

void WindowDotProductsAvx2(const float* ring, u32 position, float* out) {
    WindowDotProducts(ring, position, out);
}

void HybridGroup8Avx2(const float* in, int sb0, int blockType, float* overlap, float* columns,
                      int stride) {
    HybridGroup(in, sb0, 4, 4, blockType, overlap, columns, stride);
    HybridGroup(in + 72, sb0 + 4, 4, 4, blockType, overlap + 72, columns, stride);
}

}  // namespace qz::audio::core::layer3

#endif
