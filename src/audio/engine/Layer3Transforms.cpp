#include "audio/engine/Layer3Transforms.h"

#include <cmath>

#include "audio/engine/Layer3Tables.h"

namespace qz::audio::core::layer3 {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Transforms {
    float dctScale[5][16];  // 1 / (2 cos(pi (2n + 1) / 2N)) for N = 32, 16, 8, 4, 2
    float window[512];      // D x 32768
    // The window with the signs of the matrixed values folded in, for the
    // ring that keeps the cosine transform's own 32 values (see dct64x4).
    float foldedWindow[512];
    float imdct36[18][36];  // [k][i] = cos(pi / 72 (2i + 1 + 18)(2k + 1))
    float imdct12[12][6];   // cos(pi / 24 (2i + 1 + 6)(2k + 1))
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
        for (int i = 0; i < 36; ++i) {
            for (int k = 0; k < 18; ++k) {
                imdct36[k][i] =
                    static_cast<float>(std::cos(kPi / 72.0 * (2 * i + 1 + 18) * (2 * k + 1)));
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

// Four synthesis steps side by side: one value of each, so that every
// operation of the transform below is the same on four lanes and the
// compiler makes it one vector operation.
struct Quad {
    float lane[kSynthLanes];
};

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
        for (int k = 0; k < N / 2; ++k) {
            out[2 * k] = evenOut[k];
        }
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
    for (int sb = 0; sb < 32; ++sb) {
        for (int l = 0; l < kSynthLanes; ++l) {
            in[sb].lane[l] = columns[sb * stride + l];
        }
    }
    Quad out[32];
    FastDct<32>(in, out);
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
    for (int l = 0; l < kSynthLanes; ++l) {
        x[l][32] = 0.0f;
    }
}

void WindowDotProducts(const float* ring, u32 position, float* out) {
    constexpr u32 kRingMask = kSynthRingFloats - 1;
    const float* d = sTransforms.foldedWindow;
    // The matrixed vector V of a step is its 32 transform values x, read
    // forwards and backwards: V[0..31] = x[16..31], 0, x[31..17] and
    // V[32..63] = x[16..1], x[0..15], the signs being in the window. Each
    // half of the outputs is summed in four four-wide accumulators that stay
    // in registers through all 16 taps.
    for (int half = 0; half < 2; ++half) {
        const int j0 = 16 * half;
        float a0[4] = {};
        float a1[4] = {};
        float a2[4] = {};
        float a3[4] = {};
        auto tap = [&](const float* w, const float* x, int step) {
            // step 1 reads x[0], x[1], ...; step -1 reads x[0], x[-1], ...
            for (int j = 0; j < 4; ++j) {
                a0[j] += w[j] * x[step * j];
                a1[j] += w[4 + j] * x[step * (4 + j)];
                a2[j] += w[8 + j] * x[step * (8 + j)];
                a3[j] += w[12 + j] * x[step * (12 + j)];
            }
        };
        for (u32 q = 0; q < 16; q += 2) {
            const float* even = ring + ((position + 64u * q) & kRingMask);
            const float* odd = ring + ((position + 64u * (q + 1)) & kRingMask);
            if (half == 0) {
                tap(d + 32 * q, even + 16, 1);
                tap(d + 32 * (q + 1), odd + 16, -1);
            } else {
                tap(d + 32 * q + 16, even + 32, -1);
                tap(d + 32 * (q + 1) + 16, odd, 1);
            }
        }
        for (int j = 0; j < 4; ++j) {
            out[j0 + j] = a0[j];
            out[j0 + 4 + j] = a1[j];
            out[j0 + 8 + j] = a2[j];
            out[j0 + 12 + j] = a3[j];
        }
    }
}

void Imdct36X1(const float* in, float* out, int blockType) {
    const Transforms& t = Get();
    const float* window = t.longWindows[blockType & 3];
    // Only outputs 9 to 26 are computed: the first nine mirror 9-17 with
    // the sign changed, the last nine mirror 18-26.
    // Twenty running sums, the last two unused (the table rows run on past
    // them), so the loop splits into whole vector widths.
    // Five four-wide accumulators, spelled out so that they stay in
    // registers across the 18 inputs.
    float a0[4] = {};
    float a1[4] = {};
    float a2[4] = {};
    float a3[4] = {};
    float a4[4] = {};
    for (int k = 0; k < 18; ++k) {
        const float x = in[k];
        const float* column = t.imdct36[k] + 9;
        for (int j = 0; j < 4; ++j) {
            a0[j] += column[j] * x;
            a1[j] += column[4 + j] * x;
            a2[j] += column[8 + j] * x;
            a3[j] += column[12 + j] * x;
            a4[j] += column[16 + j] * x;
        }
    }
    float sum[20];
    for (int j = 0; j < 4; ++j) {
        sum[j] = a0[j];
        sum[4 + j] = a1[j];
        sum[8 + j] = a2[j];
        sum[12 + j] = a3[j];
        sum[16 + j] = a4[j];
    }
    for (int i = 0; i < 9; ++i) {
        out[i] = -sum[8 - i] * window[i];
        out[9 + i] = sum[i] * window[9 + i];
        out[18 + i] = sum[9 + i] * window[18 + i];
        out[27 + i] = sum[17 - i] * window[27 + i];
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
