#include "audio/engine/Layer3Transforms.h"

#include <cmath>

#include "audio/engine/Layer3Tables.h"

namespace qz::audio::core::layer3 {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Transforms {
    float dctScale[5][16];  // 1 / (2 cos(pi (2n + 1) / 2N)) for N = 32, 16, 8, 4, 2
    float window[512];      // D x 32768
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

void dct64x4(const float* columns, int stride, float* const* v) {
    Quad in[32];
    for (int sb = 0; sb < 32; ++sb) {
        for (int l = 0; l < kSynthLanes; ++l) {
            in[sb].lane[l] = columns[sb * stride + l];
        }
    }
    Quad x[32];
    FastDct<32>(in, x);
    // V[i] = sum S[k] cos((16 + i)(2k + 1) pi / 64), unfolded from x.
    for (int l = 0; l < kSynthLanes; ++l) {
        float* out = v[l];
        for (int i = 0; i < 16; ++i) {
            out[i] = x[16 + i].lane[l];
        }
        out[16] = 0.0f;
        for (int i = 17; i < 48; ++i) {
            out[i] = -x[48 - i].lane[l];
        }
        for (int i = 48; i < 64; ++i) {
            out[i] = -x[i - 48].lane[l];
        }
    }
}

void WindowDotProducts(const float* ring, u32 position, float* out) {
    constexpr u32 kRingMask = kSynthRingFloats - 1;
    const float* d = sTransforms.window;
    // Sixteen outputs at a time in four four-wide accumulators: they stay in
    // registers through all 16 taps, and four chains of additions overlap.
    for (int j0 = 0; j0 < 32; j0 += 16) {
        float a0[4] = {};
        float a1[4] = {};
        float a2[4] = {};
        float a3[4] = {};
        for (u32 q = 0; q < 16; ++q) {
            // Vectors start at multiples of 64, so a half never wraps.
            const float* v =
                ring + ((position + 64u * q) & kRingMask) + ((q & 1u) != 0 ? 32u : 0u) + j0;
            const float* w = d + 32 * q + j0;
            for (int j = 0; j < 4; ++j) {
                a0[j] += w[j] * v[j];
                a1[j] += w[4 + j] * v[4 + j];
                a2[j] += w[8 + j] * v[8 + j];
                a3[j] += w[12 + j] * v[12 + j];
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
