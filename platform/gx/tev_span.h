#pragma once

// The TEV's combiners over a span, in vector registers of any width: the
// SSE2 build (tev.cpp) and the AVX2 one (tev_avx2.cpp, chosen at run time
// when the processor has it) instantiate the same templates with their own
// operations `V`, so both give the same bytes. Everything here is a
// template on V: the AVX2 file compiles it for its own instruction set.
//
// V provides Int (the register type), kWidth (32-bit lanes), Load, Store,
// Set1, Zero, Add, Sub, And, Or, AndNot (~a & b), CmpLt, CmpGt, CmpEq, the shifts
// Srai<n>, Slli<n>, Srli<n> (32-bit lanes), MulLo16, MulHiU16 and Madd16
// (16-bit lanes); and where the instruction set has them, Max and Min
// (32-bit lanes, signed) and MulLo32 (the low 32 bits of a 32-bit product).

#include <cstdint>

#include "gx/tev.h"

namespace gx::tev_span {

// Shapes of a combiner the span versions know: a reads zero (the lerp is
// b w), d reads zero and there is no bias (nothing is added).
constexpr int kZeroA = 1, kZeroDAndBias = 2;
constexpr int32_t kInputMax = 255 * 256 + 255;  // the lerp's inputs: 0-255 with fraction

using RunSpan = void (*)(const int32_t (*)[kSpan], const TevProgram::Combiner&, int32_t (*)[kSpan],
                         int);

// Neither SSE2 nor AVX2 has a 32-bit multiply, and SSE2 no 32-bit minimum
// or maximum: the clamps are compares and masks, and the lerp splits a and
// b (0-65535) into their high and low bytes so each half is one 16-bit
// multiply-add of the pair (a, b) with (256 - w, w): a (256 - w) + b w =
// 256 (high lerp) + low lerp, exactly.
template <class V>
inline typename V::Int ClampEach(typename V::Int v, typename V::Int low, typename V::Int high) {
    if constexpr (requires(typename V::Int x) { V::Max(x, x); }) {
        // The same as the masks below for any low and high: past both, high.
        return V::Min(V::Max(v, low), high);
    } else {
        const typename V::Int below = V::CmpLt(v, low);
        v = V::Or(V::AndNot(below, v), V::And(below, low));
        const typename V::Int above = V::CmpGt(v, high);
        return V::Or(V::AndNot(above, v), V::And(above, high));
    }
}

// The operation's constants in vector form, made once per combiner run.
template <class V>
struct CombineConstants {
    typename V::Int bias, low, high;
    CombineConstants() = default;
    explicit CombineConstants(const TevProgram::Combiner& k)
        : bias(V::Set1(k.bias)), low(V::Set1(k.low)), high(V::Set1(k.high)) {}
};

// The combiner on kWidth pixels: the same arithmetic as the scalar one.
template <class V, bool kClampInputs, int kScale, int kShape>
inline typename V::Int Combine(typename V::Int a, typename V::Int b, typename V::Int c,
                               typename V::Int d, bool subtract, const CombineConstants<V>& k) {
    using Int = typename V::Int;
    const Int zero = V::Zero();
    Int w = V::template Srai<8>(c);
    if constexpr (kClampInputs) {
        a = ClampEach<V>(a, zero, V::Set1(kInputMax));
        b = ClampEach<V>(b, zero, V::Set1(kInputMax));
        w = ClampEach<V>(w, zero, V::Set1(255));
    }
    w = V::Add(w, V::template Srai<7>(w));
    Int lerp;
    if constexpr (requires(Int x) { V::MulLo32(x, x); }) {
        // One 32-bit multiply: a (256 - w) + b w = 256 a + (b - a) w, each
        // term below 2^25 in magnitude, so exactly the sum the halves give.
        if constexpr ((kShape & kZeroA) != 0) {
            (void)a;
            lerp = V::template Srai<8>(V::MulLo32(b, w));
        } else {
            lerp = V::template Srai<8>(V::Add(V::template Slli<8>(a), V::MulLo32(V::Sub(b, a), w)));
        }
    } else if constexpr ((kShape & kZeroA) != 0) {
        // b (below 2^16) times w (at most 256) from its low and high 16 bits.
        (void)a;
        const Int productLow = V::MulLo16(b, w);
        const Int productHigh = V::MulHiU16(b, w);
        lerp = V::template Srai<8>(V::Or(productLow, V::template Slli<16>(productHigh)));
    } else {
        const Int weights = V::Or(V::Sub(V::Set1(256), w), V::template Slli<16>(w));
        const Int byteMask = V::Set1(255);
        const Int high =
            V::Or(V::template Srli<8>(a), V::template Slli<16>(V::template Srli<8>(b)));
        const Int low = V::Or(V::And(a, byteMask), V::template Slli<16>(V::And(b, byteMask)));
        lerp = V::Add(V::template Slli<8>(V::Madd16(high, weights)), V::Madd16(low, weights));
        lerp = V::template Srai<8>(lerp);
    }
    Int value;
    if constexpr ((kShape & kZeroDAndBias) != 0) {
        (void)d;
        value = subtract ? V::Sub(zero, lerp) : lerp;
    } else {
        value = subtract ? V::Sub(d, lerp) : V::Add(d, lerp);
        value = V::Add(value, k.bias);
    }
    if constexpr (kScale == 1) {
        value = V::Add(value, value);
    } else if constexpr (kScale == 2) {
        value = V::template Slli<2>(value);
    } else if constexpr (kScale == 3) {
        value = V::template Srai<1>(value);
    }
    return ClampEach<V>(value, k.low, k.high);
}

// The combiner over the first `count` pixels (a multiple of eight) of a
// span: each component's rows of a, b, c and d are whole rows of the table,
// so the loop over pixels has no indirection left.
template <class V, bool kClampInputs, int kScale, int kFirst, int kLast, int kShape>
void RunCombinerSpan(const int32_t (*table)[kSpan], const TevProgram::Combiner& k,
                     int32_t (*out)[kSpan], int count) {
    const CombineConstants<V> constants(k);
    const bool subtract = k.op.subtract;
    for (int i = kFirst; i <= kLast; ++i) {
        const int32_t* a = table[k.a[i]];
        const int32_t* b = table[k.b[i]];
        const int32_t* c = table[k.c[i]];
        const int32_t* d = table[k.d[i]];
        int32_t* o = out[i];
        for (int p = 0; p < count; p += V::kWidth) {
            // The inputs the shape leaves out are not loaded: their rows
            // need not be set (RunTevSpan sets only the rows read).
            const typename V::Int av = (kShape & kZeroA) != 0 ? V::Zero() : V::Load(a + p);
            const typename V::Int dv = (kShape & kZeroDAndBias) != 0 ? V::Zero() : V::Load(d + p);
            V::Store(o + p, Combine<V, kClampInputs, kScale, kShape>(
                                av, V::Load(b + p), V::Load(c + p), dv, subtract, constants));
        }
    }
}

template <class V, int kFirst, int kLast, int kShape>
RunSpan SpanRun(bool clampInputs, uint8_t scale) {
    static constexpr RunSpan kRuns[2][4] = {{RunCombinerSpan<V, false, 0, kFirst, kLast, kShape>,
                                             RunCombinerSpan<V, false, 1, kFirst, kLast, kShape>,
                                             RunCombinerSpan<V, false, 2, kFirst, kLast, kShape>,
                                             RunCombinerSpan<V, false, 3, kFirst, kLast, kShape>},
                                            {RunCombinerSpan<V, true, 0, kFirst, kLast, kShape>,
                                             RunCombinerSpan<V, true, 1, kFirst, kLast, kShape>,
                                             RunCombinerSpan<V, true, 2, kFirst, kLast, kShape>,
                                             RunCombinerSpan<V, true, 3, kFirst, kLast, kShape>}};
    return kRuns[clampInputs ? 1 : 0][scale & 3];
}

// The span version of a combiner of components kFirst-kLast (0-2 or 3-3).
template <class V, int kFirst, int kLast>
RunSpan ChooseSpanRun(int shape, bool clampInputs, uint8_t scale) {
    return shape == 0   ? SpanRun<V, kFirst, kLast, 0>(clampInputs, scale)
           : shape == 1 ? SpanRun<V, kFirst, kLast, 1>(clampInputs, scale)
           : shape == 2 ? SpanRun<V, kFirst, kLast, 2>(clampInputs, scale)
                        : SpanRun<V, kFirst, kLast, 3>(clampInputs, scale);
}

// The compare operations over the first `count` pixels (a multiple of
// kWidth) of a span, as the scalar Compare: d + (a op b ? c : 0), the
// comparison on the integer parts of a and b clamped to 0-255, packed
// as one number for the R8, GR16 and BGR24 modes (kMode 0-2), component by
// component for kMode 3 (A8 for the alpha combiner); kEqual picks equal
// over greater. Each pixel's components are all found before any is
// written: a compare reads the other components, which may be its
// destination's rows.
template <class V>
inline typename V::Int CompareByte(typename V::Int v) {
    return ClampEach<V>(V::template Srai<8>(v), V::Zero(), V::Set1(255));
}

template <class V, int kFirst, int kLast, int kMode, bool kEqual>
void RunCompareSpan(const int32_t (*table)[kSpan], const TevProgram::Combiner& k,
                    int32_t (*out)[kSpan], int count) {
    using Int = typename V::Int;
    static_assert(kFirst == 3 ? kMode == 3 : kFirst == 0 && kLast == 2,
                  "the alpha combiner compares its alphas alone");
    const Int low = V::Set1(k.low), high = V::Set1(k.high);
    const Int zero = V::Zero(), inputMax = V::Set1(kInputMax);
    for (int p = 0; p < count; p += V::kWidth) {
        Int left = zero, right = zero;
        if constexpr (kMode < 3) {
            // R8, GR16 or BGR24: the components below the mode's top
            // packed, red lowest; below 2^24, so signed compares hold.
            for (int i = kMode; i >= 0; --i) {
                left = V::Or(V::template Slli<8>(left), CompareByte<V>(V::Load(table[k.a[i]] + p)));
                right =
                    V::Or(V::template Slli<8>(right), CompareByte<V>(V::Load(table[k.b[i]] + p)));
            }
        }
        Int result[kLast - kFirst + 1];
        for (int i = kFirst; i <= kLast; ++i) {
            if constexpr (kMode == 3) {
                left = CompareByte<V>(V::Load(table[k.a[i]] + p));
                right = CompareByte<V>(V::Load(table[k.b[i]] + p));
            }
            const Int pass = kEqual ? V::CmpEq(left, right) : V::CmpGt(left, right);
            const Int c = ClampEach<V>(V::Load(table[k.c[i]] + p), zero, inputMax);
            const Int value = V::Add(V::Load(table[k.d[i]] + p), V::And(pass, c));
            result[i - kFirst] = ClampEach<V>(value, low, high);
        }
        for (int i = kFirst; i <= kLast; ++i) {
            V::Store(out[i] + p, result[i - kFirst]);
        }
    }
}

// The compare run of a colour (kFirst 0) or alpha (kFirst 3) combiner by
// its mode (scale << 1 | subtract); the alpha combiner's modes below 6 are
// its A8 forms.
template <class V, int kFirst, int kLast>
RunSpan ChooseCompareRun(uint32_t mode) {
    if constexpr (kFirst == 3) {
        return (mode & 1) != 0 ? RunCompareSpan<V, 3, 3, 3, true>
                               : RunCompareSpan<V, 3, 3, 3, false>;
    } else {
        static constexpr RunSpan kRuns[8] = {
            RunCompareSpan<V, 0, 2, 0, false>, RunCompareSpan<V, 0, 2, 0, true>,
            RunCompareSpan<V, 0, 2, 1, false>, RunCompareSpan<V, 0, 2, 1, true>,
            RunCompareSpan<V, 0, 2, 2, false>, RunCompareSpan<V, 0, 2, 2, true>,
            RunCompareSpan<V, 0, 2, 3, false>, RunCompareSpan<V, 0, 2, 3, true>};
        return kRuns[mode & 7];
    }
}

// The AVX2 versions (tev_avx2.cpp) of a colour or an alpha combiner, for
// processors with AVX2 only (UseAvx2); null in builds without them.
RunSpan ChooseSpanRunAvx2(bool colour, int shape, bool clampInputs, uint8_t scale);
// The same for a compare combiner, by its mode (ChooseCompareRun).
RunSpan ChooseCompareRunAvx2(bool colour, uint32_t mode);
// TevProgram::fusedSpan in AVX2 (tev_avx2.cpp; processors with AVX2 only).
void RunProductChainAvx2(const TevProgram& program, const TevSpanInputs& inputs, int count,
                         Rgba* out);
using FusedSpan = void (*)(const TevProgram&, const TevSpanInputs&, int, Rgba*);
// A product chain of one stage, sixteen pixels a register in 16-bit lanes
// (processors with AVX2 only).
void RunProductWordsAvx2(const TevProgram& program, const TevSpanInputs& inputs, int count,
                         Rgba* out);
// TevProgram::fusedSpan in AVX2 for the programs whose stages each add a
// texture times a konst colour to PREV (the first into nothing), the alpha
// a konst: the streaks' taps (processors with AVX2 only).
void RunTapSumAvx2(const TevProgram& program, const TevSpanInputs& inputs, int count, Rgba* out);
// The same for programs of fixed stages (their forms: kProgramForms in
// tev.cpp): the full-screen masked blend pass, a texture doubled by
// another, a brightened pass, a shadow mix.
void RunMaskedBlendAvx2(const TevProgram& program, const TevSpanInputs& inputs, int count,
                        Rgba* out);
void RunDoubledTextureAvx2(const TevProgram& program, const TevSpanInputs& inputs, int count,
                           Rgba* out);
void RunBrightenedAvx2(const TevProgram& program, const TevSpanInputs& inputs, int count,
                       Rgba* out);
void RunShadowMixAvx2(const TevProgram& program, const TevSpanInputs& inputs, int count, Rgba* out);
// TevProgram::fixedRows in AVX2 (tev_avx2.cpp; processors with AVX2 only).
void FixedRowsAvx2(const uint8_t (*input)[kSpan], int32_t (*rows)[kSpan], int count, unsigned mask);

}  // namespace gx::tev_span
