// The TEV's span combiners in AVX2: a whole span of eight pixels in one
// register. Only this file is compiled for AVX2 (below the target pragmas);
// tev.cpp calls it only when the processor has AVX2 (UseAvx2).

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "gx/tev.h"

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

#include "gx/tev_span.h"

namespace gx::tev_span {

namespace {

// The operations without a 32-bit multiply: the lerps from 16-bit halves,
// as the SSE2 runs (the way before, gx::UseSixteenBitTevLerps).
struct Avx2Halves {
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
    static Int CmpEq(Int a, Int b) { return _mm256_cmpeq_epi32(a, b); }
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

struct Avx2 : Avx2Halves {
    static Int MulLo32(Int a, Int b) { return _mm256_mullo_epi32(a, b); }
};

std::atomic<bool> sixteenBitLerps{false};

}  // namespace

RunSpan ChooseSpanRunAvx2(bool colour, int shape, bool clampInputs, uint8_t scale) {
    if (sixteenBitLerps.load(std::memory_order_relaxed)) {
        return colour ? ChooseSpanRun<Avx2Halves, 0, 2>(shape, clampInputs, scale)
                      : ChooseSpanRun<Avx2Halves, 3, 3>(shape, clampInputs, scale);
    }
    return colour ? ChooseSpanRun<Avx2, 0, 2>(shape, clampInputs, scale)
                  : ChooseSpanRun<Avx2, 3, 3>(shape, clampInputs, scale);
}

RunSpan ChooseCompareRunAvx2(bool colour, uint32_t mode) {
    return colour ? ChooseCompareRun<Avx2, 0, 2>(mode) : ChooseCompareRun<Avx2, 3, 3>(mode);
}

namespace {

// Four bytes of input rows (texture or rasterised; zero for none) as x.8
// fixed point for the eight pixels from `p`.
inline void LoadInputs(const uint8_t (*input)[kSpan], int p, __m256i* rows) {
    if (input == nullptr) {
        for (int c = 0; c < 4; ++c) {
            rows[c] = _mm256_setzero_si256();
        }
        return;
    }
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(input[c] + p));
        rows[c] = _mm256_slli_epi32(_mm256_cvtepu8_epi32(bytes), 8);
    }
}

// A product b c of one component as its span run computes it (a, d and
// bias zero, scale 1, inputs in 0-255, adding): b below 2^16 times at most
// 256, over 256, is 0-65535, so of the clamp to the combiner's range (low
// 0 or below, high 65280 or above) only the top of a clamping one, `top`
// (at most 65535), can change it.
__attribute__((always_inline)) inline __m256i Product(__m256i b, __m256i c, __m256i top,
                                                      bool halves) {
    __m256i w = _mm256_srai_epi32(c, 8);
    w = _mm256_add_epi32(w, _mm256_srai_epi32(w, 7));
    if (!halves) {
        return _mm256_min_epi32(_mm256_srai_epi32(_mm256_mullo_epi32(b, w), 8), top);
    }
    const __m256i productLow = _mm256_mullo_epi16(b, w);
    const __m256i productHigh = _mm256_mulhi_epu16(b, w);
    const __m256i lerp =
        _mm256_srai_epi32(_mm256_or_si256(productLow, _mm256_slli_epi32(productHigh, 16)), 8);
    return _mm256_min_epi32(lerp, top);
}

}  // namespace

void RunProductChainAvx2(const TevProgram& program, const TevSpanInputs& inputs, int count,
                         Rgba* out) {
    // The entries the stages read besides PREV, one register of eight
    // pixels each: the constants, registers and konst values once a span
    // (no stage writes them), the texture and rasterised ones per group.
    __m256i table[TevProgram::kSlots * 4];
    for (int i = 0; i < program.spanRowCount; ++i) {
        const int row = program.spanRows[i];
        table[row] = _mm256_set1_epi32(program.initial[row]);
    }
    for (int i = 0; i < program.constantRowCount; ++i) {
        const int row = program.constantRows[i];
        table[row] = _mm256_set1_epi32(program.initial[row]);
    }
    __m256i konst[16][4], top[16][2];
    for (int n = 0; n < program.stages; ++n) {
        const TevProgram::Stage& stage = program.stage[n];
        for (int c = 0; c < 4 && stage.readsKonst; ++c) {
            konst[n][c] = _mm256_set1_epi32(stage.konst[c]);
        }
        top[n][0] = _mm256_set1_epi32(std::min(stage.colour.high, kInputMax));
        top[n][1] = _mm256_set1_epi32(std::min(stage.alpha.high, kInputMax));
    }
    const bool halves = sixteenBitLerps.load(std::memory_order_relaxed);
    const int groups = SpanGroups(count);
    for (int p = 0; p < groups; p += 8) {
        static const uint8_t kUnloaded[4][kSpan] = {};
        const uint8_t(*lastTexture)[kSpan] = kUnloaded;
        const uint8_t(*lastRasterised)[kSpan] = kUnloaded;
        // PREV stays in registers: the first stage writes it from other
        // entries, each later one multiplies it by another entry.
        __m256i r = _mm256_setzero_si256(), g = r, b = r, a = r;
        for (int n = 0; n < program.stages; ++n) {
            const TevProgram::Stage& stage = program.stage[n];
            if (inputs.texture[n] != lastTexture) {
                lastTexture = inputs.texture[n];
                LoadInputs(lastTexture, p, table + TevProgram::kTex * 4);
            }
            if (inputs.rasterised[n] != lastRasterised) {
                lastRasterised = inputs.rasterised[n];
                LoadInputs(lastRasterised, p, table + TevProgram::kRas * 4);
            }
            if (stage.readsKonst) {
                for (int c = 0; c < 4; ++c) {
                    table[TevProgram::kKonst * 4 + c] = konst[n][c];
                }
            }
            const TevProgram::Combiner& colour = stage.colour;
            const TevProgram::Combiner& alpha = stage.alpha;
            if (n == 0) {
                r = table[colour.c[0]];
                g = table[colour.c[1]];
                b = table[colour.c[2]];
                a = table[alpha.c[3]];
            }
            r = Product(table[colour.b[0]], r, top[n][0], halves);
            g = Product(table[colour.b[1]], g, top[n][0], halves);
            b = Product(table[colour.b[2]], b, top[n][0], halves);
            a = Product(table[alpha.b[3]], a, top[n][1], halves);
        }
        const __m256i prev[4] = {r, g, b, a};
        // PREV's integer parts clamped to 0-255, as RunTevSpan's.
        __m128i bytes[4];
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c) {
            const __m256i v = _mm256_srai_epi32(prev[c], 8);
            const __m128i words =
                _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
            bytes[c] = _mm_packus_epi16(words, words);
        }
        const __m128i rg = _mm_unpacklo_epi8(bytes[0], bytes[1]);
        const __m128i ba = _mm_unpacklo_epi8(bytes[2], bytes[3]);
        alignas(16) uint8_t pixels[8 * 4];
        _mm_store_si128(reinterpret_cast<__m128i*>(pixels), _mm_unpacklo_epi16(rg, ba));
        _mm_store_si128(reinterpret_cast<__m128i*>(pixels + 16), _mm_unpackhi_epi16(rg, ba));
        std::memcpy(out + p, pixels, sizeof pixels);
    }
}

void FixedRowsAvx2(const uint8_t (*input)[kSpan], int32_t (*rows)[kSpan], int count,
                   unsigned mask) {
    for (int c = 0; c < 4; ++c) {
        if ((mask & (1u << c)) == 0) {
            continue;
        }
        for (int p = 0; p < count; p += 8) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(input[c] + p));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows[c] + p),
                                _mm256_slli_epi32(_mm256_cvtepu8_epi32(bytes), 8));
        }
    }
}

}  // namespace gx::tev_span

namespace gx {

void UseSixteenBitTevLerps(bool halves) {
    tev_span::sixteenBitLerps.store(halves, std::memory_order_relaxed);
}

}  // namespace gx

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#else
#include "gx/tev_span.h"

namespace gx::tev_span {

RunSpan ChooseSpanRunAvx2(bool, int, bool, uint8_t) {
    return nullptr;
}

RunSpan ChooseCompareRunAvx2(bool, uint32_t) {
    return nullptr;
}

void RunProductChainAvx2(const TevProgram&, const TevSpanInputs&, int, Rgba*) {}

void FixedRowsAvx2(const uint8_t (*)[kSpan], int32_t (*)[kSpan], int, unsigned) {}

}  // namespace gx::tev_span

namespace gx {

void UseSixteenBitTevLerps(bool) {}

}  // namespace gx

#endif
