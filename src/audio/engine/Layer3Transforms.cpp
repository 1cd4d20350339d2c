#include "audio/engine/Layer3Transforms.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "audio/engine/Layer3Tables.h"

namespace qz::audio::core::layer3 {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Four values side by side, four synthesis steps or four subbands, so that
// every operation of the transforms below is the same on four lanes and the
// compiler makes it one vector operation.
// The loops over them carry unroll pragmas: the build's -O2 would keep
// their counters and branches, which cost more than the arithmetic.
struct Quad {
    float lane[kSynthLanes];
};

// One factor in all four lanes: the tables keep them so, and a product
// takes them straight from memory.
Quad Splat(double value) {
    const float f = static_cast<float>(value);
    return Quad{{f, f, f, f}};
}

struct Transforms {
    float dctScale[5][16];  // 1 / (2 cos(pi (2n + 1) / 2N)) for N = 32, 16, 8, 4, 2
    float window[512];      // D x 32768
    // The window with the signs of the matrixed values folded in, for the
    // ring that keeps the cosine transform's own 32 values (see dct64x4).
    float foldedWindow[512];
    // The 36-point IMDCT as an 18-point DCT-IV: the inputs scaled by
    // 2 cos(pi (2k + 1) / 72), folded into two 9-point DCT-IIs (the odd one
    // scaled again by 2 cos(pi (2k + 1) / 36)), then unrolled by running
    // differences.
    Quad imdctPre[18];
    Quad imdctOdd[9];
    Quad dct9[9][4];  // cos(pi (2k + 1) p / 18)
    // The long windows with the signs of the unfolded outputs in them.
    Quad signedLongWindows[4][36];
    float imdct12[12][6];  // cos(pi / 24 (2i + 1 + 6)(2k + 1))
    float longWindows[4][36];
    float shortWindow[12];

    Transforms() {
        for (int level = 0, n = 32; level < 5; ++level, n /= 2) {
            for (int i = 0; i < n / 2; ++i) {
                dctScale[level][i] =
                    static_cast<float>(0.5 / std::cos(kPi * (2 * i + 1) / (2.0 * n)));
            }
        }
        // The table holds the smooth prototype; the standard window flips its
        // sign every 64 entries, and the prototype is symmetric about 256.
        for (int m = 0; m < 512; ++m) {
            const int mirrored = m <= 256 ? m : 512 - m;
            const double prototype = kSynthesisWindowUnits[mirrored] / 65536.0;
            const double sign = ((m / 64) & 1) != 0 ? -1.0 : 1.0;
            window[m] = static_cast<float>(prototype * sign * 32768.0);
        }
        // V[0..15] are the values 16 to 31, V[16] is zero, the rest are
        // negated values; tap q reads V[0..31] for even q, V[32..63] for odd.
        for (int q = 0; q < 16; ++q) {
            for (int j = 0; j < 32; ++j) {
                float fold = -1.0f;
                if ((q & 1) == 0) {
                    fold = j < 16 ? 1.0f : (j == 16 ? 0.0f : -1.0f);
                }
                foldedWindow[32 * q + j] = window[32 * q + j] * fold;
            }
        }
        for (int k = 0; k < 18; ++k) {
            imdctPre[k] = Splat(2.0 * std::cos(kPi * (2 * k + 1) / 72.0));
        }
        for (int k = 0; k < 9; ++k) {
            imdctOdd[k] = Splat(2.0 * std::cos(kPi * (2 * k + 1) / 36.0));
        }
        for (int p = 0; p < 9; ++p) {
            for (int k = 0; k < 4; ++k) {
                dct9[p][k] = Splat(std::cos(kPi * (2 * k + 1) * p / 18.0));
            }
        }
        for (int i = 0; i < 12; ++i) {
            for (int k = 0; k < 6; ++k) {
                imdct12[i][k] =
                    static_cast<float>(std::cos(kPi / 24.0 * (2 * i + 1 + 6) * (2 * k + 1)));
            }
        }
        for (int i = 0; i < 36; ++i) {
            const double sine = std::sin(kPi / 36.0 * (i + 0.5));
            longWindows[0][i] = static_cast<float>(sine);
            // Start block.
            double start = 0.0;
            if (i < 18) {
                start = sine;
            } else if (i < 24) {
                start = 1.0;
            } else if (i < 30) {
                start = std::sin(kPi / 12.0 * (i - 18 + 0.5));
            }
            longWindows[1][i] = static_cast<float>(start);
            // Stop block.
            double stop = 0.0;
            if (i >= 6 && i < 12) {
                stop = std::sin(kPi / 12.0 * (i - 6 + 0.5));
            } else if (i >= 12 && i < 18) {
                stop = 1.0;
            } else if (i >= 18) {
                stop = sine;
            }
            longWindows[3][i] = static_cast<float>(stop);
            longWindows[2][i] = longWindows[0][i];
        }
        // Only outputs 0 to 8 keep the transform's sign.
        for (int type = 0; type < 4; ++type) {
            for (int i = 0; i < 36; ++i) {
                const float w = i < 9 ? longWindows[type][i] : -longWindows[type][i];
                signedLongWindows[type][i] = Quad{{w, w, w, w}};
            }
        }
        for (int i = 0; i < 12; ++i) {
            shortWindow[i] = static_cast<float>(std::sin(kPi / 12.0 * (i + 0.5)));
        }
    }
};

// Built once at start-up rather than on first use, so the per-sample
// transforms read it without a guard check.
const Transforms sTransforms;

const Transforms& Get() {
    return sTransforms;
}

}  // namespace

const float* SynthesisWindow() {
    return Get().window;
}

namespace {
std::atomic<bool> sBaselineVectors{false};
}  // namespace

void UseBaselineVectorsForTests(bool baseline) {
    sBaselineVectors.store(baseline, std::memory_order_relaxed);
}

bool UseWideVectors() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool available = __builtin_cpu_supports("avx2");
    return available && !sBaselineVectors.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

namespace {

// DCT-II of N points, X[k] = sum x[n] cos(pi (2n + 1) k / 2N), by halving:
// the sums x[n] + x[N-1-n] give the even outputs, the differences scaled by
// 1 / (2 cos(pi (2n + 1) / 2N)) give the odd ones as neighbouring sums.
// Every level inlines into one straight run.
template <int N>
[[gnu::always_inline]] inline void FastDct(const Quad* x, Quad* out) {
    if constexpr (N == 1) {
        out[0] = x[0];
    } else {
        constexpr int kLevel = N == 32 ? 0 : N == 16 ? 1 : N == 8 ? 2 : N == 4 ? 3 : 4;
        const float* scale = sTransforms.dctScale[kLevel];
        Quad even[N / 2];
        Quad odd[N / 2];
#pragma GCC unroll 32
        for (int n = 0; n < N / 2; ++n) {
            for (int l = 0; l < kSynthLanes; ++l) {
                even[n].lane[l] = x[n].lane[l] + x[N - 1 - n].lane[l];
                odd[n].lane[l] = (x[n].lane[l] - x[N - 1 - n].lane[l]) * scale[n];
            }
        }
        Quad evenOut[N / 2];
        Quad oddOut[N / 2];
        FastDct<N / 2>(even, evenOut);
        FastDct<N / 2>(odd, oddOut);
#pragma GCC unroll 32
        for (int k = 0; k < N / 2; ++k) {
            out[2 * k] = evenOut[k];
        }
#pragma GCC unroll 32
        for (int k = 0; k + 1 < N / 2; ++k) {
            for (int l = 0; l < kSynthLanes; ++l) {
                out[2 * k + 1].lane[l] = oddOut[k].lane[l] + oddOut[k + 1].lane[l];
            }
        }
        out[N - 1] = oddOut[N / 2 - 1];
    }
}

}  // namespace

void dct64x4(const float* columns, int stride, float* const* x) {
    Quad in[32];
#pragma GCC unroll 32
    for (int sb = 0; sb < 32; ++sb) {
        for (int l = 0; l < kSynthLanes; ++l) {
            in[sb].lane[l] = columns[sb * stride + l];
        }
    }
    Quad out[32];
    FastDct<32>(in, out);
#pragma GCC unroll 32
    // Back to one run per step, four values of four steps at a time.
    for (int i = 0; i < 32; i += 4) {
        for (int l = 0; l < kSynthLanes; ++l) {
            float* to = x[l] + i;
            to[0] = out[i].lane[l];
            to[1] = out[i + 1].lane[l];
            to[2] = out[i + 2].lane[l];
            to[3] = out[i + 3].lane[l];
        }
    }
    // The slot's second half holds the values backwards, x[32 - k] at
    // 32 + k with x[32] = 0, so that the window reads every run forwards.
#pragma GCC unroll 32
    for (int i = 4; i < 32; i += 4) {
        for (int l = 0; l < kSynthLanes; ++l) {
            float* to = x[l] + 61 - i;
            to[0] = out[i + 3].lane[l];
            to[1] = out[i + 2].lane[l];
            to[2] = out[i + 1].lane[l];
            to[3] = out[i].lane[l];
        }
    }
    for (int l = 0; l < kSynthLanes; ++l) {
        x[l][61] = out[3].lane[l];
        x[l][62] = out[2].lane[l];
        x[l][63] = out[1].lane[l];
        x[l][32] = 0.0f;
    }
}

namespace {

LongImdctFactors BuildLongImdctFactors() {
    const Transforms& t = Get();
    LongImdctFactors out{};
    for (int k = 0; k < 18; ++k) {
        out.pre[k] = t.imdctPre[k].lane[0];
    }
    for (int k = 0; k < 9; ++k) {
        out.odd[k] = t.imdctOdd[k].lane[0];
        for (int j = 0; j < 4; ++j) {
            out.dct9[k][j] = t.dct9[k][j].lane[0];
        }
    }
    for (int type = 0; type < 4; ++type) {
        for (int i = 0; i < 36; ++i) {
            out.signedWindows[type][i] = t.signedLongWindows[type][i].lane[0];
        }
    }
    return out;
}

const LongImdctFactors sLongImdctFactors = BuildLongImdctFactors();

}  // namespace

const LongImdctFactors& GetLongImdctFactors() {
    return sLongImdctFactors;
}

const float (*SynthesisDctScales())[16] {
    return sTransforms.dctScale;
}

const float* SynthesisRunWindow() {
    return sTransforms.foldedWindow;
}

void WindowDotProducts(const float* ring, u32 position, float* out) {
    constexpr u32 kRingMask = kSynthRingFloats - 1;
    const float* d = sTransforms.foldedWindow;
#pragma GCC unroll 32
    // Each half of the outputs is summed in sixteen accumulators (four
    // four-wide registers) that stay in registers through all 16 taps.
    for (int half = 0; half < 2; ++half) {
        float a[16] = {};
#pragma GCC unroll 32
        for (u32 q = 0; q < 16; ++q) {
            const float* slot = ring + ((position + 64u * q) & kRingMask);
            const float* x = slot + SynthesisRunOffset(half, static_cast<int>(q));
            const float* w = d + 32 * q + 16 * half;
            for (int j = 0; j < 16; ++j) {
                a[j] += w[j] * x[j];
            }
        }
        for (int j = 0; j < 16; ++j) {
            out[16 * half + j] = a[j];
        }
    }
}

namespace {

// Lane-wise operations that the compiler turns into single vector
// instructions.
[[gnu::always_inline]] inline Quad Add(const Quad& a, const Quad& b) {
    Quad r;
    for (int l = 0; l < kSynthLanes; ++l) {
        r.lane[l] = a.lane[l] + b.lane[l];
    }
    return r;
}
[[gnu::always_inline]] inline Quad Sub(const Quad& a, const Quad& b) {
    Quad r;
    for (int l = 0; l < kSynthLanes; ++l) {
        r.lane[l] = a.lane[l] - b.lane[l];
    }
    return r;
}
[[gnu::always_inline]] inline Quad Mul(const Quad& a, const Quad& b) {
    Quad r;
    for (int l = 0; l < kSynthLanes; ++l) {
        r.lane[l] = a.lane[l] * b.lane[l];
    }
    return r;
}
[[gnu::always_inline]] inline Quad Scale(const Quad& a, float f) {
    return Mul(a, Quad{{f, f, f, f}});
}

// One odd or even output of the 9-point DCT-II below: the four paired
// inputs times cos(pi (2k + 1) p / 18).
[[gnu::always_inline]] inline Quad Dct9Term(const Quad* paired, const Quad* c) {
    return Add(Add(Add(Mul(paired[0], c[0]), Mul(paired[1], c[1])), Mul(paired[2], c[2])),
               Mul(paired[3], c[3]));
}

// 9-point DCT-II, V[p] = sum v[k] cos(pi (2k + 1) p / 18), on four lanes:
// the inputs paired from both ends, sums for the even outputs and
// differences for the odd ones; the middle input meets cos(pi p / 2).
[[gnu::always_inline]] inline void Dct9(const Quad* v, Quad* out) {
    const Quad(*c)[4] = sTransforms.dct9;
    Quad sum[4];
    Quad diff[4];
    for (int k = 0; k < 4; ++k) {
        sum[k] = Add(v[k], v[8 - k]);
        diff[k] = Sub(v[k], v[8 - k]);
    }
    const Quad& middle = v[4];
    out[0] = Add(Add(Add(Add(sum[0], sum[1]), sum[2]), sum[3]), middle);
    out[1] = Dct9Term(diff, c[1]);
    out[2] = Sub(Dct9Term(sum, c[2]), middle);
    out[3] = Dct9Term(diff, c[3]);
    out[4] = Add(Dct9Term(sum, c[4]), middle);
    out[5] = Dct9Term(diff, c[5]);
    out[6] = Sub(Dct9Term(sum, c[6]), middle);
    out[7] = Dct9Term(diff, c[7]);
    out[8] = Add(Dct9Term(sum, c[8]), middle);
}

}  // namespace

namespace {

// The 36-point IMDCT of four subbands side by side: the first `lanes` of
// the 18-value runs at `in` -> out[i].lane[l], windowed with the window of
// `blockType`; the other lanes' inputs count as zeros.
[[gnu::always_inline]] inline void Imdct36X4(const float* in, int lanes, Quad* out, int blockType) {
    const Transforms& t = Get();
    const Quad* window = t.signedLongWindows[blockType & 3];
    Quad x[18];
    if (lanes == kSynthLanes) {
#pragma GCC unroll 32
        for (int k = 0; k < 18; ++k) {
            x[k] = Quad{{in[k], in[18 + k], in[36 + k], in[54 + k]}};
        }
    } else {
        for (int k = 0; k < 18; ++k) {
            for (int l = 0; l < kSynthLanes; ++l) {
                x[k].lane[l] = l < lanes ? in[18 * l + k] : 0.0f;
            }
        }
    }
    // The 18-point DCT-IV C of the inputs: with y = x 2 cos(pi (2k + 1) / 72)
    // the DCT-II of y is Y[m] = C[m] + C[m - 1]. Y splits into a 9-point
    // DCT-II of the sums y[k] + y[17 - k] (even m) and a 9-point DCT-IV of
    // the differences (odd m), found the same way from a DCT-II.
    Quad sums[9];
    Quad diffs[9];
#pragma GCC unroll 32
    for (int k = 0; k < 9; ++k) {
        const Quad low = Mul(x[k], t.imdctPre[k]);
        const Quad high = Mul(x[17 - k], t.imdctPre[17 - k]);
        sums[k] = Add(low, high);
        diffs[k] = Mul(Sub(low, high), t.imdctOdd[k]);
    }
    Quad even[9];
    Quad odd[9];
    Dct9(sums, even);
    Dct9(diffs, odd);
    // C[0] = E[0] / 2 and C[m] = Y[m] - C[m - 1], as is the odd DCT-IV D
    // from its DCT-II Z. The running differences are taken two steps at a
    // time so that the chains of dependent subtractions stay short.
    Quad d[9];
    d[0] = Scale(odd[0], 0.5f);
    d[1] = Sub(odd[1], d[0]);
#pragma GCC unroll 32
    for (int p = 2; p < 9; ++p) {
        d[p] = Add(d[p - 2], Sub(odd[p], odd[p - 1]));
    }
    // C[2p + 1] = C[2p - 1] + D[p] - E[p]; C[2p] = E[p] - C[2p - 1].
    Quad f[9];
#pragma GCC unroll 32
    for (int p = 0; p < 9; ++p) {
        f[p] = Sub(d[p], even[p]);
    }
    Quad c[18];
    c[0] = Scale(even[0], 0.5f);
    c[1] = Sub(d[0], c[0]);
    c[3] = Add(c[1], f[1]);
#pragma GCC unroll 32
    for (int p = 2; p < 9; ++p) {
        c[2 * p + 1] = Add(c[2 * p - 3], Add(f[p - 1], f[p]));
    }
#pragma GCC unroll 32
    for (int p = 1; p < 9; ++p) {
        c[2 * p] = Sub(even[p], c[2 * p - 1]);
    }
#pragma GCC unroll 32
    // The 36 outputs unfold from C: 0-8 are C[9..17], 9-17 are C[17..9],
    // 18-26 are C[8..0] and 27-35 are C[0..8], all but the first nine
    // negated (in the window).
    for (int i = 0; i < 9; ++i) {
        out[i] = Mul(c[9 + i], window[i]);
        out[9 + i] = Mul(c[17 - i], window[9 + i]);
        out[18 + i] = Mul(c[8 - i], window[18 + i]);
        out[27 + i] = Mul(c[i], window[27 + i]);
    }
}

}  // namespace

void HybridGroup(const float* in, int sb0, int longLanes, int live, int blockType, float* overlap,
                 float* columns, int stride) {
    // Frequency inversion negates the odd samples of the odd subbands
    // (lanes 1 and 3, as sb0 is a multiple of four), exact either way.
    constexpr Quad kFlip = {{1.0f, -1.0f, 1.0f, -1.0f}};
    Quad rows[20];
    if (live == 0) {
#pragma GCC unroll 32
        // Silent subbands: only the previous granule's second halves remain,
        // and the new ones are zeros.
        for (int i = 0; i < 18; ++i) {
            for (int l = 0; l < kSynthLanes; ++l) {
                rows[i].lane[l] = overlap[4 * i + l];
                overlap[4 * i + l] = 0.0f;
            }
            if ((i & 1) != 0) {
                rows[i] = Mul(rows[i], kFlip);
            }
        }
    } else {
        Quad block[36];
        if (longLanes > 0) {
            Imdct36X4(in, std::min(live, longLanes), block, blockType);
        }
        for (int l = longLanes; l < kSynthLanes; ++l) {
            float shortBlock[36] = {};
            if (l < live) {
                Imdct12X3(in + 18 * l, shortBlock);
            }
            for (int i = 0; i < 36; ++i) {
                block[i].lane[l] = shortBlock[i];
            }
        }
        // Silent subbands put out zeros of either sign: make them +0 as the
        // silent groups give.
        for (int l = live; l < longLanes; ++l) {
            for (Quad& q : block) {
                q.lane[l] = 0.0f;
            }
        }
#pragma GCC unroll 32
        // Overlap-add with the previous granule's second halves.
        for (int i = 0; i < 18; ++i) {
            Quad previous;
            for (int l = 0; l < kSynthLanes; ++l) {
                previous.lane[l] = overlap[4 * i + l];
            }
            rows[i] = Add(block[i], previous);
            if ((i & 1) != 0) {
                rows[i] = Mul(rows[i], kFlip);
            }
            for (int l = 0; l < kSynthLanes; ++l) {
                overlap[4 * i + l] = block[18 + i].lane[l];
            }
        }
    }
    rows[18] = Quad{};
    rows[19] = Quad{};
#pragma GCC unroll 32
    // Back to one column of rows per subband, four by four.
    for (int i = 0; i < 20; i += 4) {
        for (int l = 0; l < kSynthLanes; ++l) {
            float* to = columns + (sb0 + l) * stride + i;
            to[0] = rows[i].lane[l];
            to[1] = rows[i + 1].lane[l];
            to[2] = rows[i + 2].lane[l];
            to[3] = rows[i + 3].lane[l];
        }
    }
}

void Imdct12X3(const float* in, float* out) {
    const Transforms& t = Get();
    for (int i = 0; i < 36; ++i) {
        out[i] = 0.0f;
    }
    for (int w = 0; w < 3; ++w) {
        const float* x = in + 6 * w;
        for (int i = 0; i < 12; ++i) {
            float sum = 0.0f;
            for (int k = 0; k < 6; ++k) {
                sum += t.imdct12[i][k] * x[k];
            }
            out[6 + 6 * w + i] += sum * t.shortWindow[i];
        }
    }
}

}  // namespace qz::audio::core::layer3
