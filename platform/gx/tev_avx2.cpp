// The TEV's span combiners in AVX2: a whole span of eight pixels in one
// register. Only this file is compiled for AVX2 (below the target pragma);
// tev.cpp calls it only when the processor has AVX2 (UseAvx2).

#include <cstdint>

#include "gx/tev.h"

#if defined(__x86_64__) && defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
#include <immintrin.h>

#include "gx/tev_span.h"

namespace gx::tev_span {

namespace {

struct Avx2 {
    using Int = __m256i;
    static constexpr int kWidth = 8;
    // The table's rows are 16-byte aligned.
    static Int Load(const int32_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const Int*>(p));
    }
    static void Store(int32_t* p, Int v) { _mm256_storeu_si256(reinterpret_cast<Int*>(p), v); }
    static Int Set1(int32_t v) { return _mm256_set1_epi32(v); }
    static Int Zero() { return _mm256_setzero_si256(); }
    static Int Add(Int a, Int b) { return _mm256_add_epi32(a, b); }
    static Int Sub(Int a, Int b) { return _mm256_sub_epi32(a, b); }
    static Int And(Int a, Int b) { return _mm256_and_si256(a, b); }
    static Int Or(Int a, Int b) { return _mm256_or_si256(a, b); }
    static Int AndNot(Int a, Int b) { return _mm256_andnot_si256(a, b); }
    static Int CmpLt(Int a, Int b) { return _mm256_cmpgt_epi32(b, a); }
    static Int CmpGt(Int a, Int b) { return _mm256_cmpgt_epi32(a, b); }
    static Int Max(Int a, Int b) { return _mm256_max_epi32(a, b); }
    static Int Min(Int a, Int b) { return _mm256_min_epi32(a, b); }
    template <int N>
    static Int Srai(Int v) {
        return _mm256_srai_epi32(v, N);
    }
    template <int N>
    static Int Slli(Int v) {
        return _mm256_slli_epi32(v, N);
    }
    template <int N>
    static Int Srli(Int v) {
        return _mm256_srli_epi32(v, N);
    }
    static Int MulLo16(Int a, Int b) { return _mm256_mullo_epi16(a, b); }
    static Int MulHiU16(Int a, Int b) { return _mm256_mulhi_epu16(a, b); }
    static Int Madd16(Int a, Int b) { return _mm256_madd_epi16(a, b); }
};

}  // namespace

RunSpan ChooseSpanRunAvx2(bool colour, int shape, bool clampInputs, uint8_t scale) {
    return colour ? ChooseSpanRun<Avx2, 0, 2>(shape, clampInputs, scale)
                  : ChooseSpanRun<Avx2, 3, 3>(shape, clampInputs, scale);
}

void FixedRowsAvx2(const uint8_t (*input)[kSpan], int32_t (*rows)[kSpan], int count) {
    for (int c = 0; c < 4; ++c) {
        for (int p = 0; p < count; p += 8) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(input[c] + p));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows[c] + p),
                                _mm256_slli_epi32(_mm256_cvtepu8_epi32(bytes), 8));
        }
    }
}

}  // namespace gx::tev_span

#pragma GCC pop_options
#else
#include "gx/tev_span.h"

namespace gx::tev_span {

RunSpan ChooseSpanRunAvx2(bool, int, bool, uint8_t) {
    return nullptr;
}

void FixedRowsAvx2(const uint8_t (*)[kSpan], int32_t (*)[kSpan], int) {}

}  // namespace gx::tev_span

#endif
