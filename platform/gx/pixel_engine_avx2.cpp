// BlendSpan's loop eight pixels at a time in AVX2, the same
// arithmetic as its SSE2 four (pixel_engine.cpp) lane for lane, for
// processors with AVX2 (pixel_engine.cpp calls it only when UseAvx2).
// Only this file is compiled for AVX2, below the target pragmas.

#include "gx/pixel_engine.h"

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

namespace {

inline __m256i AlphaWords(__m256i v) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF);
}

// A factor (plus its top bit, as Scale255 adds) in the four 16-bit lanes
// of each of four pixels: the colour factors (2 and 3) take the other
// side's components, the others one value for all four.
template <int kCode, bool kIsSource>
inline __m256i FactorWords(__m256i source, __m256i destination) {
    const __m256i full = _mm256_set1_epi16(255);
    __m256i f;
    if constexpr (kCode == 0) {
        f = _mm256_setzero_si256();
    } else if constexpr (kCode == 1) {
        f = full;
    } else if constexpr (kCode == 2) {
        f = kIsSource ? destination : source;
    } else if constexpr (kCode == 3) {
        f = _mm256_sub_epi16(full, kIsSource ? destination : source);
    } else if constexpr (kCode == 4) {
        f = AlphaWords(source);
    } else if constexpr (kCode == 5) {
        f = _mm256_sub_epi16(full, AlphaWords(source));
    } else if constexpr (kCode == 6) {
        f = AlphaWords(destination);
    } else {
        f = _mm256_sub_epi16(full, AlphaWords(destination));
    }
    return _mm256_add_epi16(f, _mm256_srli_epi16(f, 7));
}

// Each 128-bit half unpacks and packs its own four pixels, so the eight
// stay in order.
// `kRgb565`: the blended words then keep RGB565's bits as
// WrittenColourSpan keeps them (every component written), before the store.
template <int kSource, int kDestination, bool kRgb565 = false>
void BlendEights(const Rgba* source, Rgba* destination, int count, uint32_t opaque) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaOne = _mm256_set1_epi32(static_cast<int>(opaque));
    for (int i = 0; i < count; i += 8) {
        const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        const __m256i dst = _mm256_or_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(destination + i)), alphaOne);
        __m256i halves[2];
        for (int half = 0; half < 2; ++half) {
            const __m256i sw =
                half == 0 ? _mm256_unpacklo_epi8(src, zero) : _mm256_unpackhi_epi8(src, zero);
            const __m256i dw =
                half == 0 ? _mm256_unpacklo_epi8(dst, zero) : _mm256_unpackhi_epi8(dst, zero);
            const __m256i sum = _mm256_add_epi16(
                _mm256_srli_epi16(_mm256_mullo_epi16(sw, FactorWords<kSource, true>(sw, dw)), 8),
                _mm256_srli_epi16(_mm256_mullo_epi16(dw, FactorWords<kDestination, false>(sw, dw)),
                                  8));
            halves[half] = _mm256_min_epi16(sum, _mm256_set1_epi16(255));
        }
        __m256i blended = _mm256_packus_epi16(halves[0], halves[1]);
        if constexpr (kRgb565) {
            // Each byte keeps its top five (green six) bits and repeats their
            // highest below them.
            const __m256i low = _mm256_or_si256(
                _mm256_and_si256(_mm256_srli_epi32(blended, 5), _mm256_set1_epi32(0x00070007)),
                _mm256_and_si256(_mm256_srli_epi32(blended, 6), _mm256_set1_epi32(0x00000300)));
            blended = _mm256_or_si256(
                _mm256_and_si256(blended, _mm256_set1_epi32(static_cast<int>(0xFFF8FCF8u))), low);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + i), blended);
    }
}

template <int kSource, bool kRgb565>
BlendEightsRun ChooseForSource(uint8_t destination) {
    switch (destination) {
        case 0:
            return BlendEights<kSource, 0, kRgb565>;
        case 1:
            return BlendEights<kSource, 1, kRgb565>;
        case 2:
            return BlendEights<kSource, 2, kRgb565>;
        case 3:
            return BlendEights<kSource, 3, kRgb565>;
        case 4:
            return BlendEights<kSource, 4, kRgb565>;
        case 5:
            return BlendEights<kSource, 5, kRgb565>;
        case 6:
            return BlendEights<kSource, 6, kRgb565>;
        default:
            return BlendEights<kSource, 7, kRgb565>;
    }
}

template <bool kRgb565>
BlendEightsRun Choose(uint8_t source, uint8_t destination) {
    switch (source) {
        case 0:
            return ChooseForSource<0, kRgb565>(destination);
        case 1:
            return ChooseForSource<1, kRgb565>(destination);
        case 2:
            return ChooseForSource<2, kRgb565>(destination);
        case 3:
            return ChooseForSource<3, kRgb565>(destination);
        case 4:
            return ChooseForSource<4, kRgb565>(destination);
        case 5:
            return ChooseForSource<5, kRgb565>(destination);
        case 6:
            return ChooseForSource<6, kRgb565>(destination);
        default:
            return ChooseForSource<7, kRgb565>(destination);
    }
}

}  // namespace

BlendEightsRun ChooseBlendEightsAvx2(uint8_t source, uint8_t destination) {
    return Choose<false>(source, destination);
}

BlendEightsRun ChooseBlendEightsRgb565Avx2(uint8_t source, uint8_t destination) {
    return Choose<true>(source, destination);
}

}  // namespace gx

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#else

namespace gx {

BlendEightsRun ChooseBlendEightsAvx2(uint8_t, uint8_t) {
    return nullptr;
}

BlendEightsRun ChooseBlendEightsRgb565Avx2(uint8_t, uint8_t) {
    return nullptr;
}

}  // namespace gx

#endif
