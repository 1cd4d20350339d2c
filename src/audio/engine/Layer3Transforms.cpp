#include "audio/engine/Layer3Transforms.h"

#include <cmath>

#include "audio/engine/Layer3Tables.h"

namespace qz::audio::core::layer3 {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Transforms {
    float dct[32][32];      // cos(j (2k + 1) pi / 64)
    float window[512];      // D x 32768
    float imdct36[36][18];  // cos(pi / 72 (2i + 1 + 18)(2k + 1))
    float imdct12[12][6];   // cos(pi / 24 (2i + 1 + 6)(2k + 1))
    float longWindows[4][36];
    float shortWindow[12];

    Transforms() {
        for (int j = 0; j < 32; ++j) {
            for (int k = 0; k < 32; ++k) {
                dct[j][k] = static_cast<float>(std::cos(j * (2 * k + 1) * kPi / 64.0));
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
                imdct36[i][k] =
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

const Transforms& Get() {
    static const Transforms sTransforms;
    return sTransforms;
}

}  // namespace

const float* SynthesisWindow() {
    return Get().window;
}

void dct64(const float* subbands, float* v) {
    const Transforms& t = Get();
    float x[32];
    for (int j = 0; j < 32; ++j) {
        float sum = 0.0f;
        const float* row = t.dct[j];
        for (int k = 0; k < 32; ++k) {
            sum += row[k] * subbands[k];
        }
        x[j] = sum;
    }
    // V[i] = sum S[k] cos((16 + i)(2k + 1) pi / 64), unfolded from x.
    for (int i = 0; i < 16; ++i) {
        v[i] = x[16 + i];
    }
    v[16] = 0.0f;
    for (int i = 17; i < 48; ++i) {
        v[i] = -x[48 - i];
    }
    for (int i = 48; i < 64; ++i) {
        v[i] = -x[i - 48];
    }
}

void WindowDotProducts(const float* ring, u32 position, float* out) {
    const float* d = Get().window;
    for (int j = 0; j < 32; ++j) {
        float sum = 0.0f;
        for (u32 q = 0; q < 16; ++q) {
            const u32 at =
                (position + 64u * q + ((q & 1u) != 0 ? 32u : 0u) + static_cast<u32>(j)) & 1023u;
            sum += d[j + 32 * q] * ring[at];
        }
        out[j] = sum;
    }
}

void Imdct36X1(const float* in, float* out, int blockType) {
    const Transforms& t = Get();
    const float* window = t.longWindows[blockType & 3];
    for (int i = 0; i < 36; ++i) {
        float sum = 0.0f;
        const float* row = t.imdct36[i];
        for (int k = 0; k < 18; ++k) {
            sum += row[k] * in[k];
        }
        out[i] = sum * window[i];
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
