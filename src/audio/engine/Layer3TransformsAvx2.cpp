// The Layer III transforms in eight-wide AVX registers, for processors with
// AVX2 (Layer3Transforms.cpp calls them only when UseWideVectors). Every
// output is the same chain of single-precision products and sums, in the
// same order, as in the four-wide versions, so the samples are the same bit
// for bit. Only this file is compiled for AVX2, below the target pragma.

#include "audio/engine/Layer3Transforms.h"

#if defined(__x86_64__) && defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
#include <immintrin.h>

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

// FastDct of Layer3Transforms.cpp on eight lanes: the same sums,
// differences and products in the same order.
template <int N>
[[gnu::always_inline]] inline void FastDct8(const __m256* x, __m256* out,
                                            const float (*scales)[16]) {
    if constexpr (N == 1) {
        out[0] = x[0];
    } else {
        constexpr int kLevel = N == 32 ? 0 : N == 16 ? 1 : N == 8 ? 2 : N == 4 ? 3 : 4;
        const float* scale = scales[kLevel];
        __m256 even[N / 2];
        __m256 odd[N / 2];
#pragma GCC unroll 32
        for (int n = 0; n < N / 2; ++n) {
            even[n] = _mm256_add_ps(x[n], x[N - 1 - n]);
            odd[n] =
                _mm256_mul_ps(_mm256_sub_ps(x[n], x[N - 1 - n]), _mm256_broadcast_ss(scale + n));
        }
        __m256 evenOut[N / 2];
        __m256 oddOut[N / 2];
        FastDct8<N / 2>(even, evenOut, scales);
        FastDct8<N / 2>(odd, oddOut, scales);
#pragma GCC unroll 32
        for (int k = 0; k < N / 2; ++k) {
            out[2 * k] = evenOut[k];
        }
#pragma GCC unroll 32
        for (int k = 0; k + 1 < N / 2; ++k) {
            out[2 * k + 1] = _mm256_add_ps(oddOut[k], oddOut[k + 1]);
        }
        out[N - 1] = oddOut[N / 2 - 1];
    }
}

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

void dct64x8Avx2(const float* columns, int stride, float* const* x) {
    __m256 in[32];
#pragma GCC unroll 32
    for (int sb = 0; sb < 32; ++sb) {
        in[sb] = _mm256_loadu_ps(columns + sb * stride);
    }
    __m256 out[32];
    FastDct8<32>(in, out, SynthesisDctScales());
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

#pragma GCC pop_options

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

}  // namespace qz::audio::core::layer3

#endif
