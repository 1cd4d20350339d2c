#include "audio/engine/Layer3Transforms.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "audio/engine/Layer3Tables.h"
#include "audio/engine/Layer3TransformLanes.h"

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

// Lane-wise operations that the compiler turns into single vector
// instructions. Written out lane by lane rather than as loops: the
// transforms inline thousands of them, and as loops each one went through
// the loop passes, minutes of compiling under the sanitizers.
static_assert(kSynthLanes == 4);
[[gnu::always_inline]] inline Quad Add(const Quad& a, const Quad& b) {
    return Quad{{a.lane[0] + b.lane[0], a.lane[1] + b.lane[1], a.lane[2] + b.lane[2],
                 a.lane[3] + b.lane[3]}};
}
[[gnu::always_inline]] inline Quad Sub(const Quad& a, const Quad& b) {
    return Quad{{a.lane[0] - b.lane[0], a.lane[1] - b.lane[1], a.lane[2] - b.lane[2],
                 a.lane[3] - b.lane[3]}};
}
[[gnu::always_inline]] inline Quad Mul(const Quad& a, const Quad& b) {
    return Quad{{a.lane[0] * b.lane[0], a.lane[1] * b.lane[1], a.lane[2] * b.lane[2],
                 a.lane[3] * b.lane[3]}};
}

// The lane type of the shared transform arithmetic (Layer3TransformLanes.h).
struct QuadOps {
    using V = Quad;
    [[gnu::always_inline]] static Quad Add(const Quad& a, const Quad& b) {
        return layer3::Add(a, b);
    }
    [[gnu::always_inline]] static Quad Sub(const Quad& a, const Quad& b) {
        return layer3::Sub(a, b);
    }
    [[gnu::always_inline]] static Quad Mul(const Quad& a, const Quad& b) {
        return layer3::Mul(a, b);
    }
    [[gnu::always_inline]] static Quad Splat(float f) { return Quad{{f, f, f, f}}; }
    // The factor tables keep each factor in all four lanes, so that a
    // product takes it straight from memory.
    static const Quad& Factor(const Quad& factor) { return factor; }
};

Quad Splat(double value) {
    return QuadOps::Splat(static_cast<float>(value));
}

// The 36-point IMDCT's factors (see lanes::Imdct36), each in four lanes.
struct QuadImdctFactors {
    Quad pre[18];
    Quad odd[9];
    Quad dct9[9][4];
    Quad signedWindows[4][36];
};

struct Transforms {
    float dctScale[5][16];  // 1 / (2 cos(pi (2n + 1) / 2N)) for N = 32, 16, 8, 4, 2
    float window[512];      // D x 32768
    // The window with the signs of the matrixed values folded in, for the
    // ring that keeps the cosine transform's own 32 values (see dct64x4).
    float foldedWindow[512];
    // The 36-point IMDCT as an 18-point DCT-IV: the inputs scaled by
    // 2 cos(pi (2k + 1) / 72) (pre), folded into two 9-point DCT-IIs (the
    // odd one scaled again by 2 cos(pi (2k + 1) / 36), odd; dct9 holds
    // cos(pi (2k + 1) p / 18)), then unrolled by running differences; the
    // long windows with the signs of the unfolded outputs in them.
    QuadImdctFactors imdct;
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
            imdct.pre[k] = Splat(2.0 * std::cos(kPi * (2 * k + 1) / 72.0));
        }
        for (int k = 0; k < 9; ++k) {
            imdct.odd[k] = Splat(2.0 * std::cos(kPi * (2 * k + 1) / 36.0));
        }
        for (int p = 0; p < 9; ++p) {
            for (int k = 0; k < 4; ++k) {
                imdct.dct9[p][k] = Splat(std::cos(kPi * (2 * k + 1) * p / 18.0));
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
                imdct.signedWindows[type][i] = QuadOps::Splat(w);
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

void dct64x4(const float* columns, int stride, float* const* x) {
    Quad in[32];
#pragma GCC unroll 32
    for (int sb = 0; sb < 32; ++sb) {
        for (int l = 0; l < kSynthLanes; ++l) {
            in[sb].lane[l] = columns[sb * stride + l];
        }
    }
    Quad out[32];
    lanes::FastDct<32, QuadOps>(in, out, sTransforms.dctScale);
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
        out.pre[k] = t.imdct.pre[k].lane[0];
    }
    for (int k = 0; k < 9; ++k) {
        out.odd[k] = t.imdct.odd[k].lane[0];
        for (int j = 0; j < 4; ++j) {
            out.dct9[k][j] = t.imdct.dct9[k][j].lane[0];
        }
    }
    for (int type = 0; type < 4; ++type) {
        for (int i = 0; i < 36; ++i) {
            out.signedWindows[type][i] = t.imdct.signedWindows[type][i].lane[0];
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
    // Each half of the outputs is summed in four four-wide accumulators
    // that stay in registers through all 16 taps.
#pragma GCC unroll 2
    for (int half = 0; half < 2; ++half) {
        float a0[4] = {};
        float a1[4] = {};
        float a2[4] = {};
        float a3[4] = {};
#pragma GCC unroll 16
        for (u32 q = 0; q < 16; ++q) {
            const float* x = ring + ((position + 64u * q) & kRingMask) +
                             SynthesisRunOffset(half, static_cast<int>(q));
            const float* w = d + 32 * q + 16 * half;
            for (int j = 0; j < 4; ++j) {
                a0[j] += w[j] * x[j];
                a1[j] += w[4 + j] * x[4 + j];
                a2[j] += w[8 + j] * x[8 + j];
                a3[j] += w[12 + j] * x[12 + j];
            }
        }
        for (int j = 0; j < 4; ++j) {
            out[16 * half + j] = a0[j];
            out[16 * half + 4 + j] = a1[j];
            out[16 * half + 8 + j] = a2[j];
            out[16 * half + 12 + j] = a3[j];
        }
    }
}

namespace {

// The 36-point IMDCT of four subbands side by side: the first `count` of
// the 18-value runs at `in` -> out[i].lane[l], windowed with the window of
// `blockType`; the other lanes' inputs count as zeros.
[[gnu::always_inline]] inline void Imdct36X4(const float* in, int count, Quad* out, int blockType) {
    const Transforms& t = Get();
    Quad x[18];
    if (count == kSynthLanes) {
#pragma GCC unroll 32
        for (int k = 0; k < 18; ++k) {
            x[k] = Quad{{in[k], in[18 + k], in[36 + k], in[54 + k]}};
        }
    } else {
        for (int k = 0; k < 18; ++k) {
            for (int l = 0; l < kSynthLanes; ++l) {
                x[k].lane[l] = l < count ? in[18 * l + k] : 0.0f;
            }
        }
    }
    lanes::Imdct36<QuadOps>(x, out, t.imdct, blockType);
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
