// The anti-aliased display copy's resolve eight columns at a time in AVX2,
// for processors with AVX2 (efb_copy.cpp calls it only when UseAvx2). Only
// this file is compiled for AVX2, below the target pragmas.

#include "gx/efb_copy_resolve.h"

#if defined(__x86_64__) && defined(__GNUC__)
// Clang takes the target as an attribute of every function below, GCC as a
// pragma; both leave the code above (and the headers it included) alone.
#if defined(__clang__)
#include <immintrin.h>
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#include <immintrin.h>
#endif

namespace gx {

// Two taps' bytes side by side go through one unsigned-by-signed byte
// multiply-add into 16-bit components: with weights of at most 64 each
// pair's sum is at most 2 × 255 × 64 = 32,640 and stays exact. The four
// pairs add up with unsigned saturation: below 65,535 the sum is exact,
// and a saturated one is at least 1,023 after the shift, which the pack
// cuts to 255 as it does the exact one. Integer sums, so the order does
// not change them: the same bytes as ResolveFours.
uint32_t ResolveEightsAvx2(const ResolveTaps& taps, int left, uint32_t first, uint32_t end,
                           Rgba* out) {
    for (const uint8_t weight : taps.weights) {
        if (weight > 64) {
            return first;
        }
    }
    // Eight columns start on the parity of `left + first` every time (first
    // steps by eight): the even lanes read the plane of that parity.
    const int parity = (left + static_cast<int>(first)) & 1;
    const Rgba* even[7];
    const Rgba* odd[7];
    for (int i = 0; i < 7; ++i) {
        even[i] = taps.planes[i][parity] + left;
        odd[i] = taps.planes[i][parity ^ 1] + left;
    }
    __m256i weights[4];
    for (int pair = 0; pair < 4; ++pair) {
        const int low = taps.weights[2 * pair];
        const int high = pair < 3 ? taps.weights[2 * pair + 1] : 0;
        weights[pair] = _mm256_set1_epi16(static_cast<int16_t>(low | high << 8));
    }
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    uint32_t x = first;
    for (; x + 8 <= end; x += 8) {
        __m256i pixels[8];  // by tap, each lane's column from its plane
        for (int i = 0; i < 7; ++i) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(even[i] + x));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(odd[i] + x));
            pixels[i] = _mm256_blend_epi32(a, b, 0xAA);
        }
        pixels[7] = zero;
        // Per 128-bit half: columns 0-1 (and 4-5) in `low`, 2-3 (6-7) in
        // `high`, each component a 16-bit sum.
        __m256i low = zero, high = zero;
        for (int pair = 0; pair < 4; ++pair) {
            const __m256i u = pixels[2 * pair], w = pixels[2 * pair + 1];
            low = _mm256_adds_epu16(
                low, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(u, w), weights[pair]));
            high = _mm256_adds_epu16(
                high, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(u, w), weights[pair]));
        }
        // Each half packs its own four columns, so the eight stay in order.
        const __m256i packed =
            _mm256_packus_epi16(_mm256_srli_epi16(low, 6), _mm256_srli_epi16(high, 6));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_or_si256(packed, opaque));
    }
    return x;
}

}  // namespace gx

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#else

namespace gx {

uint32_t ResolveEightsAvx2(const ResolveTaps&, int, uint32_t first, uint32_t, Rgba*) {
    return first;
}

}  // namespace gx

#endif
