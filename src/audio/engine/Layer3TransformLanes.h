#pragma once

// The arithmetic of the Layer III transforms written once over a lane type,
// for the four-wide versions (Layer3Transforms.cpp) and the AVX2 ones
// (Layer3TransformsAvx2.cpp): Ops names the lane type V and its Add, Sub,
// Mul, Splat(float) and Factor(table entry). Both run every lane through
// the same chain of single-precision operations, so they give the same
// values bit for bit. The functions are static: each file compiles its own
// copy (the AVX2 one for AVX2), and no copy of one meets the other at link
// time.

namespace qz::audio::core::layer3::lanes {

// DCT-II of N points, X[k] = sum x[n] cos(pi (2n + 1) k / 2N), by halving:
// the sums x[n] + x[N-1-n] give the even outputs, the differences scaled by
// 1 / (2 cos(pi (2n + 1) / 2N)) (row `level` of `scales`) give the odd ones
// as neighbouring sums. Every level inlines into one straight run.
template <int N, class Ops, class V = typename Ops::V>
[[gnu::always_inline]] static inline void FastDct(const V* x, V* out, const float (*scales)[16]) {
    if constexpr (N == 1) {
        out[0] = x[0];
    } else {
        constexpr int kLevel = N == 32 ? 0 : N == 16 ? 1 : N == 8 ? 2 : N == 4 ? 3 : 4;
        const float* scale = scales[kLevel];
        V even[N / 2];
        V odd[N / 2];
#pragma GCC unroll 32
        for (int n = 0; n < N / 2; ++n) {
            even[n] = Ops::Add(x[n], x[N - 1 - n]);
            odd[n] = Ops::Mul(Ops::Sub(x[n], x[N - 1 - n]), Ops::Splat(scale[n]));
        }
        V evenOut[N / 2];
        V oddOut[N / 2];
        FastDct<N / 2, Ops>(even, evenOut, scales);
        FastDct<N / 2, Ops>(odd, oddOut, scales);
#pragma GCC unroll 32
        for (int k = 0; k < N / 2; ++k) {
            out[2 * k] = evenOut[k];
        }
#pragma GCC unroll 32
        for (int k = 0; k + 1 < N / 2; ++k) {
            out[2 * k + 1] = Ops::Add(oddOut[k], oddOut[k + 1]);
        }
        out[N - 1] = oddOut[N / 2 - 1];
    }
}

// One odd or even output of the 9-point DCT-II below: the four paired
// inputs times cos(pi (2k + 1) p / 18).
template <class Ops, class F, class V = typename Ops::V>
[[gnu::always_inline]] static inline V Dct9Term(const V* paired, const F* c) {
    return Ops::Add(Ops::Add(Ops::Add(Ops::Mul(paired[0], Ops::Factor(c[0])),
                                      Ops::Mul(paired[1], Ops::Factor(c[1]))),
                             Ops::Mul(paired[2], Ops::Factor(c[2]))),
                    Ops::Mul(paired[3], Ops::Factor(c[3])));
}

// 9-point DCT-II, V[p] = sum v[k] cos(pi (2k + 1) p / 18): the inputs
// paired from both ends, sums for the even outputs and differences for the
// odd ones; the middle input meets cos(pi p / 2).
template <class Ops, class F, class V = typename Ops::V>
[[gnu::always_inline]] static inline void Dct9(const V* v, V* out, const F (*c)[4]) {
    V sum[4];
    V diff[4];
    for (int k = 0; k < 4; ++k) {
        sum[k] = Ops::Add(v[k], v[8 - k]);
        diff[k] = Ops::Sub(v[k], v[8 - k]);
    }
    const V& middle = v[4];
    out[0] = Ops::Add(Ops::Add(Ops::Add(Ops::Add(sum[0], sum[1]), sum[2]), sum[3]), middle);
    out[1] = Dct9Term<Ops>(diff, c[1]);
    out[2] = Ops::Sub(Dct9Term<Ops>(sum, c[2]), middle);
    out[3] = Dct9Term<Ops>(diff, c[3]);
    out[4] = Ops::Add(Dct9Term<Ops>(sum, c[4]), middle);
    out[5] = Dct9Term<Ops>(diff, c[5]);
    out[6] = Ops::Sub(Dct9Term<Ops>(sum, c[6]), middle);
    out[7] = Dct9Term<Ops>(diff, c[7]);
    out[8] = Ops::Add(Dct9Term<Ops>(sum, c[8]), middle);
}

// The 36-point IMDCT of 18 inputs x per lane -> 36 outputs windowed with
// the window of `blockType`. `t` holds the factors (pre[18], odd[9],
// dct9[9][4], signedWindows[4][36]), as V::Factor takes them.
template <class Ops, class T, class V = typename Ops::V>
[[gnu::always_inline]] static inline void Imdct36(const V* x, V* out, const T& t, int blockType) {
    const auto* window = t.signedWindows[blockType & 3];
    // The 18-point DCT-IV C of the inputs: with y = x 2 cos(pi (2k + 1) / 72)
    // the DCT-II of y is Y[m] = C[m] + C[m - 1]. Y splits into a 9-point
    // DCT-II of the sums y[k] + y[17 - k] (even m) and a 9-point DCT-IV of
    // the differences (odd m), found the same way from a DCT-II.
    V sums[9];
    V diffs[9];
#pragma GCC unroll 32
    for (int k = 0; k < 9; ++k) {
        const V low = Ops::Mul(x[k], Ops::Factor(t.pre[k]));
        const V high = Ops::Mul(x[17 - k], Ops::Factor(t.pre[17 - k]));
        sums[k] = Ops::Add(low, high);
        diffs[k] = Ops::Mul(Ops::Sub(low, high), Ops::Factor(t.odd[k]));
    }
    V even[9];
    V odd[9];
    Dct9<Ops>(sums, even, t.dct9);
    Dct9<Ops>(diffs, odd, t.dct9);
    // C[0] = E[0] / 2 and C[m] = Y[m] - C[m - 1], as is the odd DCT-IV D
    // from its DCT-II Z. The running differences are taken two steps at a
    // time so that the chains of dependent subtractions stay short.
    const V half = Ops::Splat(0.5f);
    V d[9];
    d[0] = Ops::Mul(odd[0], half);
    d[1] = Ops::Sub(odd[1], d[0]);
#pragma GCC unroll 32
    for (int p = 2; p < 9; ++p) {
        d[p] = Ops::Add(d[p - 2], Ops::Sub(odd[p], odd[p - 1]));
    }
    // C[2p + 1] = C[2p - 1] + D[p] - E[p]; C[2p] = E[p] - C[2p - 1].
    V f[9];
#pragma GCC unroll 32
    for (int p = 0; p < 9; ++p) {
        f[p] = Ops::Sub(d[p], even[p]);
    }
    V c[18];
    c[0] = Ops::Mul(even[0], half);
    c[1] = Ops::Sub(d[0], c[0]);
    c[3] = Ops::Add(c[1], f[1]);
#pragma GCC unroll 32
    for (int p = 2; p < 9; ++p) {
        c[2 * p + 1] = Ops::Add(c[2 * p - 3], Ops::Add(f[p - 1], f[p]));
    }
#pragma GCC unroll 32
    for (int p = 1; p < 9; ++p) {
        c[2 * p] = Ops::Sub(even[p], c[2 * p - 1]);
    }
#pragma GCC unroll 32
    // The 36 outputs unfold from C: 0-8 are C[9..17], 9-17 are C[17..9],
    // 18-26 are C[8..0] and 27-35 are C[0..8], all but the first nine
    // negated (in the window).
    for (int i = 0; i < 9; ++i) {
        out[i] = Ops::Mul(c[9 + i], Ops::Factor(window[i]));
        out[9 + i] = Ops::Mul(c[17 - i], Ops::Factor(window[9 + i]));
        out[18 + i] = Ops::Mul(c[8 - i], Ops::Factor(window[18 + i]));
        out[27 + i] = Ops::Mul(c[i], Ops::Factor(window[27 + i]));
    }
}

}  // namespace qz::audio::core::layer3::lanes
