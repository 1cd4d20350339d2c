// The display copy's line loops in AVX2: the anti-aliased resolve eight
// columns at a time and the YUV conversion sixteen pixels at a time, for
// processors with AVX2 (efb_copy.cpp calls them only when UseAvx2). Only
// this file is compiled for AVX2, below the target pragmas.

#include "gx/efb_copy_lines.h"

#include <cstring>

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

// ConvertLine's SSE2 arithmetic (efb_copy.cpp) lane for lane on sixteen
// pixels: luma's sum stays below 65,536 and the chroma sums inside
// ±28,688, so 16-bit lanes hold them exactly and the results need no
// clamping (Y 16-235, U and V 16-240). Each 128-bit half packs its own
// pixels: the first half holds pixels 0-3 and 8-11, the second 4-7 and
// 12-15, put back in order before the store.
uint32_t ConvertPairsAvx2(const Rgba* line, uint32_t width, uint32_t pairs, uint8_t* out) {
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i round = _mm256_set1_epi16(128);
    const auto planes = [&](__m256i low, __m256i high, int shift) {
        const __m256i a = _mm256_and_si256(_mm256_srli_epi32(low, shift), byteMask);
        const __m256i b = _mm256_and_si256(_mm256_srli_epi32(high, shift), byteMask);
        return _mm256_packs_epi32(a, b);
    };
    const auto weigh = [&](__m256i r, __m256i g, __m256i b, int16_t wr, int16_t wg, int16_t wb) {
        const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(r, _mm256_set1_epi16(wr)),
                                             _mm256_mullo_epi16(g, _mm256_set1_epi16(wg)));
        return _mm256_add_epi16(_mm256_add_epi16(sum, _mm256_mullo_epi16(b, _mm256_set1_epi16(wb))),
                                round);
    };
    // The average of each pair's two values, rounding up, in 32-bit lanes.
    const auto pairAverage = [&](__m256i v) {
        const __m256i even = _mm256_and_si256(v, _mm256_set1_epi32(0xFFFF));
        const __m256i odd = _mm256_srli_epi32(v, 16);
        return _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_add_epi32(even, odd), _mm256_set1_epi32(1)), 1);
    };
    uint32_t n = 0;
    for (; n + 8 <= pairs && 2 * n + 16 <= width; n += 8) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + 2 * n));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + 2 * n + 8));
        const __m256i r = planes(low, high, 0), g = planes(low, high, 8), b = planes(low, high, 16);
        const __m256i y = _mm256_add_epi16(_mm256_srli_epi16(weigh(r, g, b, 66, 129, 25), 8),
                                           _mm256_set1_epi16(16));
        const __m256i u =
            _mm256_add_epi16(_mm256_srai_epi16(weigh(r, g, b, -38, -74, 112), 8), round);
        const __m256i v =
            _mm256_add_epi16(_mm256_srai_epi16(weigh(r, g, b, 112, -94, -18), 8), round);
        const __m256i packed =
            _mm256_or_si256(y, _mm256_or_si256(_mm256_slli_epi32(pairAverage(u), 8),
                                               _mm256_slli_epi32(pairAverage(v), 24)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * n),
                            _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    return n;
}

// Two stores a step while sixteen words are left, then one of eight, and
// the last words with one store ending at the last word (it writes again
// words already holding the value); under eight words, one at a time.
bool FillWordsAvx2(void* out, size_t count, uint32_t value) {
    auto* bytes = static_cast<unsigned char*>(out);
    if (count < 8) {
        for (size_t i = 0; i < count; ++i) {
            std::memcpy(bytes + 4 * i, &value, 4);
        }
        return true;
    }
    const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + 4 * i), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + 4 * i + 32), v);
    }
    if (i + 8 <= count) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + 4 * i), v);
        i += 8;
    }
    if (i < count) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + 4 * (count - 8)), v);
    }
    return true;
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

uint32_t ConvertPairsAvx2(const Rgba*, uint32_t, uint32_t, uint8_t*) {
    return 0;
}

bool FillWordsAvx2(void*, size_t, uint32_t) {
    return false;
}

}  // namespace gx

#endif
