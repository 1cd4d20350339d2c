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

namespace {

// The bytes of one component of an input (zero for none) for the eight
// pixels from `p`, as 32-bit lanes.
inline __m256i InputBytes(const uint8_t (*input)[kSpan], int component, int p) {
    if (input == nullptr) {
        return _mm256_setzero_si256();
    }
    return _mm256_cvtepu8_epi32(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(input[component] + p)));
}

// The weight a combiner takes from c for a byte b of c's integer part:
// b + b / 128 (0-256).
inline __m256i WeightOfByte(__m256i byte) {
    return _mm256_add_epi32(byte, _mm256_srli_epi32(byte, 7));
}

// Eight pixels' components (integer parts 0-255 in 32-bit lanes) stored as
// eight Rgba.
inline void StorePixels(__m256i r, __m256i g, __m256i b, __m256i a, Rgba* out) {
    const __m256i rg = _mm256_or_si256(r, _mm256_slli_epi32(g, 8));
    const __m256i ba = _mm256_or_si256(_mm256_slli_epi32(b, 16), _mm256_slli_epi32(a, 24));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_or_si256(rg, ba));
}

// The same for sixteen pixels from `p` (at most kSpan - 16) in 16-bit lanes.
inline __m256i InputWords(const uint8_t (*input)[kSpan], int component, int p) {
    if (input == nullptr) {
        return _mm256_setzero_si256();
    }
    return _mm256_cvtepu8_epi16(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(input[component] + p)));
}

inline __m256i WeightOfWord(__m256i byte) {
    return _mm256_add_epi16(byte, _mm256_srli_epi16(byte, 7));
}

// The programs whose values all fit 16 bits, sixteen pixels a register:
// `body(p, bytes)` gives the pixels' components from `p` (integer parts
// 0-255 in 16-bit lanes); a span's last eight, if it ends there, are
// stored alone (the inputs' rows hold kSpan bytes, so sixteen can be read).
template <class Body>
inline void RunWords(int count, Rgba* out, Body body) {
    const int groups = SpanGroups(count);
    for (int p = 0; p < groups; p += 16) {
        __m256i bytes[4];
        body(p, bytes);
        const __m256i rg = _mm256_or_si256(bytes[0], _mm256_slli_epi16(bytes[1], 8));
        const __m256i ba = _mm256_or_si256(bytes[2], _mm256_slli_epi16(bytes[3], 8));
        // Pixels 0-3 and 8-11, then 4-7 and 12-15.
        const __m256i low = _mm256_unpacklo_epi16(rg, ba);
        const __m256i high = _mm256_unpackhi_epi16(rg, ba);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + p),
                            _mm256_permute2x128_si256(low, high, 0x20));
        if (p + 8 < groups) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + p + 8),
                                _mm256_permute2x128_si256(low, high, 0x31));
        }
    }
}

// x.8 values are at most 65280 (255.0) in the clamps' range.
constexpr int kTop = kInputMax - 255;

}  // namespace

void RunProductWordsAvx2(const TevProgram& program, const TevSpanInputs& inputs, int count,
                         Rgba* out) {
    // Each component is b times c's weight: every entry but PREV is a byte
    // as x.8 (256 b, the registers in range), so the product (256 b w) >> 8
    // is b w, at most 65280, inside every clamp, and its byte (b w) >> 8.
    // b and c each come from an input's row or are one byte for the draw.
    const TevProgram::Stage& stage = program.stage[0];
    const uint8_t* rows[2][4];
    __m256i bytes[2][4];
    auto source = [&](uint8_t index, const uint8_t*& row, __m256i& constant) {
        const int slot = index / 4, component = index % 4;
        row = nullptr;
        constant = _mm256_setzero_si256();
        if (slot == TevProgram::kTex || slot == TevProgram::kRas) {
            const uint8_t(*input)[kSpan] =
                slot == TevProgram::kTex ? inputs.texture[0] : inputs.rasterised[0];
            row = input != nullptr ? input[component] : nullptr;
            return;
        }
        const int32_t value =
            slot == TevProgram::kKonst ? stage.konst[component] : program.initial[index];
        constant = _mm256_set1_epi16(static_cast<int16_t>(value >> 8));
    };
    for (int i = 0; i < 4; ++i) {
        const TevProgram::Combiner& k = i < 3 ? stage.colour : stage.alpha;
        source(k.b[i], rows[0][i], bytes[0][i]);
        source(k.c[i], rows[1][i], bytes[1][i]);
    }
    auto load = [](const uint8_t* row, __m256i constant, int p) {
        return row == nullptr ? constant
                              : _mm256_cvtepu8_epi16(
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + p)));
    };
    RunWords(count, out, [&](int p, __m256i* result) {
        for (int i = 0; i < 4; ++i) {
            const __m256i b = load(rows[0][i], bytes[0][i], p);
            const __m256i c = load(rows[1][i], bytes[1][i], p);
            result[i] = _mm256_srli_epi16(_mm256_mullo_epi16(b, WeightOfWord(c)), 8);
        }
    });
}

void RunTapSumAvx2(const TevProgram& program, const TevSpanInputs& inputs, int count, Rgba* out) {
    // Stage n adds its texture times its konst colour to PREV: with the
    // texture's byte t as x.8 (256 t) and the konst's weight w, the lerp
    // (256 t w) >> 8 is t w exactly, at most 65280, and PREV (0-65280)
    // plus it clamps only at the top: a saturating add, then the top.
    __m256i weight[16][3];
    for (int n = 0; n < program.stages; ++n) {
        for (int c = 0; c < 3; ++c) {
            const int32_t byte = program.stage[n].konst[c] >> 8;
            weight[n][c] = _mm256_set1_epi16(static_cast<int16_t>(byte + (byte >> 7)));
        }
    }
    const __m256i alpha =
        _mm256_set1_epi16(static_cast<int16_t>(program.stage[program.stages - 1].konst[3] >> 8));
    const __m256i top = _mm256_set1_epi16(static_cast<int16_t>(kTop));
    RunWords(count, out, [&](int p, __m256i* bytes) {
        __m256i prev[3];
        for (int c = 0; c < 3; ++c) {
            prev[c] = _mm256_mullo_epi16(InputWords(inputs.texture[0], c, p), weight[0][c]);
        }
        for (int n = 1; n < program.stages; ++n) {
            for (int c = 0; c < 3; ++c) {
                const __m256i tap =
                    _mm256_mullo_epi16(InputWords(inputs.texture[n], c, p), weight[n][c]);
                prev[c] = _mm256_min_epu16(_mm256_adds_epu16(prev[c], tap), top);
            }
        }
        for (int c = 0; c < 3; ++c) {
            bytes[c] = _mm256_srli_epi16(prev[c], 8);
        }
        bytes[3] = alpha;
    });
}

void RunDoubledTextureAvx2(const TevProgram& program, const TevSpanInputs& inputs, int count,
                           Rgba* out) {
    // PREV = the first texture (its colour times one: 256 t0), its alpha
    // times the konst alpha's weight (t0.a wk); then PREV's colour times
    // the second texture's weight, doubled (2 t0 w1, at most 65280), its
    // alpha times C0's alpha's weight wc: (t0.a wk wc) >> 8, by a high
    // product of wc / 256 (or as it is for wc 256).
    const int32_t konstByte = program.stage[0].konst[3] >> 8;
    const __m256i konstWeight =
        _mm256_set1_epi16(static_cast<int16_t>(konstByte + (konstByte >> 7)));
    const int32_t c0Byte = std::clamp(program.registers[1][3] >> 8, 0, 255);
    const int32_t c0Weight = c0Byte + (c0Byte >> 7);
    const __m256i c0High = _mm256_set1_epi16(static_cast<int16_t>(c0Weight << 8));
    const __m256i half = _mm256_set1_epi16(static_cast<int16_t>(kTop / 2));
    RunWords(count, out, [&](int p, __m256i* bytes) {
        for (int c = 0; c < 3; ++c) {
            const __m256i product =
                _mm256_mullo_epi16(InputWords(inputs.texture[0], c, p),
                                   WeightOfWord(InputWords(inputs.texture[1], c, p)));
            // 2 x clamped to 65280: x clamped to 32640, then doubled.
            bytes[c] = _mm256_srli_epi16(_mm256_slli_epi16(_mm256_min_epu16(product, half), 1), 8);
        }
        __m256i a = _mm256_mullo_epi16(InputWords(inputs.texture[0], 3, p), konstWeight);
        if (c0Weight < 256) {
            a = _mm256_mulhi_epu16(a, c0High);
        }
        bytes[3] = _mm256_srli_epi16(a, 8);
    });
}

void RunBrightenedAvx2(const TevProgram& program, const TevSpanInputs& inputs, int count,
                       Rgba* out) {
    // PREV = 129 t0 (the texture times a half), then 4 (PREV + 129 t1), at
    // most 65280; then 4 (255 (256 - w(PREV))), at most 65280 (1020 v for v
    // below 64, else the top); then the fourth texture times w(PREV): t3 w.
    const __m256i halfWeight = _mm256_set1_epi16(129);
    const __m256i quarterTop = _mm256_set1_epi16(static_cast<int16_t>(kTop / 4));
    const __m256i one = _mm256_set1_epi16(256);
    const __m256i inverseTop = _mm256_set1_epi16(64);
    const __m256i fourFull = _mm256_set1_epi16(1020);
    const __m256i alpha = _mm256_set1_epi16(static_cast<int16_t>(program.stage[3].konst[3] >> 8));
    RunWords(count, out, [&](int p, __m256i* bytes) {
        for (int c = 0; c < 3; ++c) {
            __m256i prev = _mm256_adds_epu16(
                _mm256_mullo_epi16(InputWords(inputs.texture[0], c, p), halfWeight),
                _mm256_mullo_epi16(InputWords(inputs.texture[1], c, p), halfWeight));
            prev = _mm256_slli_epi16(_mm256_min_epu16(prev, quarterTop), 2);
            const __m256i inverse = _mm256_sub_epi16(one, WeightOfWord(_mm256_srli_epi16(prev, 8)));
            prev = _mm256_mullo_epi16(_mm256_min_epu16(inverse, inverseTop), fourFull);
            prev = _mm256_mullo_epi16(InputWords(inputs.texture[3], c, p),
                                      WeightOfWord(_mm256_srli_epi16(prev, 8)));
            bytes[c] = _mm256_srli_epi16(prev, 8);
        }
        bytes[3] = alpha;
    });
}

void RunShadowMixAvx2(const TevProgram& program, const TevSpanInputs& inputs, int count,
                      Rgba* out) {
    // With C0 and C2's components as lerp inputs (clamped to 0-65535):
    //   PREV = (C0 w(t0)) >> 8, PREV.a = (C2.a (256 - w(ras.a))) >> 8, each at most 65280;
    //   C1 = (PREV w(t1)) >> 8, C1.a = (PREV.a w(PREV.a)) >> 8;
    //   PREV = C1 + (C2 w(C1.a)) >> 8, at most 65280; its alpha the konst alpha.
    __m256i c0[3], c2[3];
    for (int c = 0; c < 3; ++c) {
        c0[c] = _mm256_set1_epi32(std::clamp(program.registers[1][c], 0, kInputMax));
        c2[c] = _mm256_set1_epi32(std::clamp(program.registers[3][c], 0, kInputMax));
    }
    const __m256i c2Alpha = _mm256_set1_epi32(std::clamp(program.registers[3][3], 0, kInputMax));
    const __m256i alpha = _mm256_set1_epi32(program.stage[2].konst[3] >> 8);
    const __m256i top = _mm256_set1_epi32(kTop);
    const __m256i one = _mm256_set1_epi32(256);
    const int groups = SpanGroups(count);
    for (int p = 0; p < groups; p += 8) {
        __m256i prevAlpha = _mm256_mullo_epi32(
            c2Alpha, _mm256_sub_epi32(one, WeightOfByte(InputBytes(inputs.rasterised[0], 3, p))));
        prevAlpha = _mm256_min_epi32(_mm256_srli_epi32(prevAlpha, 8), top);
        const __m256i c1Alpha = _mm256_srli_epi32(
            _mm256_mullo_epi32(prevAlpha, WeightOfByte(_mm256_srli_epi32(prevAlpha, 8))), 8);
        const __m256i c1Weight = WeightOfByte(_mm256_srli_epi32(c1Alpha, 8));
        __m256i result[3];
        for (int c = 0; c < 3; ++c) {
            __m256i prev = _mm256_srli_epi32(
                _mm256_mullo_epi32(c0[c], WeightOfByte(InputBytes(inputs.texture[0], c, p))), 8);
            prev = _mm256_min_epi32(prev, top);
            const __m256i c1 = _mm256_srli_epi32(
                _mm256_mullo_epi32(prev, WeightOfByte(InputBytes(inputs.texture[1], c, p))), 8);
            prev = _mm256_add_epi32(c1, _mm256_srli_epi32(_mm256_mullo_epi32(c2[c], c1Weight), 8));
            result[c] = _mm256_srli_epi32(_mm256_min_epi32(prev, top), 8);
        }
        StorePixels(result[0], result[1], result[2], alpha, out + p);
    }
}

void RunMaskedBlendAvx2(const TevProgram& program, const TevSpanInputs& inputs, int count,
                        Rgba* out) {
    // The six stages (x.8 values, t0-t2 the bytes of the first three
    // stages' textures, w(v) a combiner's weight of v):
    //   PREV = 256 t0                      C1 = 2 t1 w(PREV), at most 65280
    //   C2 = 255 (256 - w(t2))             PREV = 2 (C2 (256 - w(t0)) >> 8), at most 65280
    //   C2 = 255 (256 - w(PREV))           C2.a = k4 where k4's byte > the fifth texture's alpha
    //   PREV = (256 C2 + (C1 - C2) w(C2.a)) >> 8, alpha k5
    // Every value stays in 0-65280, so of the clamps only the doublings'
    // tops can act, and the last lerp (between two such values) needs none.
    // In 16-bit lanes: (C2 v) >> 8 for v = 256 - w(t0) is a high product by
    // 256 v (v below 256) or C2 itself (t0 zero); the last lerp is C2 where
    // the compare fails, else (C2 (256 - wk) + C1 wk) >> 16 for its byte,
    // from the products' high and low halves.
    const int maskByte = program.stage[4].konst[3] >> 8;
    const int maskWeight = maskByte + (maskByte >> 7);
    const __m256i mask = _mm256_set1_epi16(static_cast<int16_t>(maskByte));
    const __m256i toC1 = _mm256_set1_epi16(static_cast<int16_t>(maskWeight));
    const __m256i toC2 = _mm256_set1_epi16(static_cast<int16_t>(256 - maskWeight));
    const __m256i alpha = _mm256_set1_epi16(static_cast<int16_t>(program.stage[5].konst[3] >> 8));
    const __m256i halfTop = _mm256_set1_epi16(static_cast<int16_t>(kTop / 2));
    const __m256i one = _mm256_set1_epi16(256);
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i zero = _mm256_setzero_si256();
    RunWords(count, out, [&](int p, __m256i* bytes) {
        // The fifth stage's compare: its konst's byte against the alpha.
        const __m256i pass = _mm256_cmpgt_epi16(mask, InputWords(inputs.texture[4], 3, p));
        for (int c = 0; c < 3; ++c) {
            const __m256i t0 = InputWords(inputs.texture[0], c, p);
            const __m256i w0 = WeightOfWord(t0);
            const __m256i c1 = _mm256_slli_epi16(
                _mm256_min_epu16(_mm256_mullo_epi16(InputWords(inputs.texture[1], c, p), w0),
                                 halfTop),
                1);
            const __m256i c2 = _mm256_mullo_epi16(
                _mm256_sub_epi16(one, WeightOfWord(InputWords(inputs.texture[2], c, p))), full);
            __m256i prev = _mm256_mulhi_epu16(c2, _mm256_slli_epi16(_mm256_sub_epi16(one, w0), 8));
            prev = _mm256_or_si256(prev, _mm256_and_si256(_mm256_cmpeq_epi16(t0, zero), c2));
            prev = _mm256_slli_epi16(_mm256_min_epu16(prev, halfTop), 1);
            const __m256i inverse = _mm256_mullo_epi16(
                _mm256_sub_epi16(one, WeightOfWord(_mm256_srli_epi16(prev, 8))), full);
            const __m256i lowC2 = _mm256_mullo_epi16(inverse, toC2);
            const __m256i lowC1 = _mm256_mullo_epi16(c1, toC1);
            const __m256i low = _mm256_add_epi16(lowC2, lowC1);
            // The low halves' carry: their sum below one of them (unsigned).
            const __m256i carry = _mm256_andnot_si256(
                _mm256_cmpeq_epi16(_mm256_max_epu16(low, lowC2), low), _mm256_set1_epi16(1));
            const __m256i blended = _mm256_add_epi16(
                _mm256_add_epi16(_mm256_mulhi_epu16(inverse, toC2), _mm256_mulhi_epu16(c1, toC1)),
                carry);
            bytes[c] = _mm256_blendv_epi8(_mm256_srli_epi16(inverse, 8), blended, pass);
        }
        bytes[3] = alpha;
    });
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

void RunTapSumAvx2(const TevProgram&, const TevSpanInputs&, int, Rgba*) {}

void RunProductWordsAvx2(const TevProgram&, const TevSpanInputs&, int, Rgba*) {}

void RunMaskedBlendAvx2(const TevProgram&, const TevSpanInputs&, int, Rgba*) {}

void RunDoubledTextureAvx2(const TevProgram&, const TevSpanInputs&, int, Rgba*) {}

void RunBrightenedAvx2(const TevProgram&, const TevSpanInputs&, int, Rgba*) {}

void RunShadowMixAvx2(const TevProgram&, const TevSpanInputs&, int, Rgba*) {}

}  // namespace gx::tev_span

namespace gx {

void UseSixteenBitTevLerps(bool) {}

}  // namespace gx

#endif
