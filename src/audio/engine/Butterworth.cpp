/*
 * Designs a digital Butterworth filter from constant tables and runs it over a mixer's channels.
 * GetSize tells an owner how much memory to supply, and CreateInstance places the object there
 * with zeroed histories behind it. CalculateFilterCoefficients then fills mB and mA, which Filter
 * reads for each block; until it has run they are zero and the input does not reach the output.
 * Filter carries each channel's last samples to the next block through the histories, and
 * ClearBuffer zeroes them without touching the coefficients.
 */
#include "audio/engine/Butterworth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>

#include "audio/engine/Mixer.h"
#include "audio/engine/SampleBuffer.h"

namespace qz::audio::core {

namespace {

using Row = std::array<float, Butterworth::kTaps>;

// The coefficients of (1 - z^-1)^j (1 + z^-1)^(order - j), built by repeated
// multiplication so the tables cannot be mistyped.
constexpr Row ExpandFactors(u32 order, u32 j) {
    Row poly{};
    poly[0] = 1.0f;
    for (u32 f = 0; f < order; ++f) {
        const float sign = f < j ? -1.0f : 1.0f;
        // Downwards, so that poly[k - 1] still belongs to the previous product. Order 2 with j = 1
        // goes {1}, {1, -1}, {1, 0, -1}, which is 1 - z^-2.
        for (u32 k = Butterworth::kTaps - 1; k > 0; --k) {
            poly[k] += sign * poly[k - 1];
        }
    }
    return poly;
}

// One channel takes 5 floats, 20 bytes, rounded up to 24 so that whatever follows stays aligned to
// 8.
constexpr u32 HistoryBytes(u32 channels) {
    return AlignUp(channels * Butterworth::kTaps * static_cast<u32>(sizeof(float)), 8);
}

constexpr u32 ObjectBytes() {
    return AlignUp(static_cast<u32>(sizeof(Butterworth)), 8);
}

// Added to every output sample: after the input falls silent, the feedback settles near this tiny
// normal value instead of decaying into denormals, which many processors handle slowly.
constexpr float kAntiDenormal = 1.0e-18f;

// For order 1 the columns are {1, 1} for j = 0 and {1, -1} for j = 1, which gives a0 = 1 + c and
// a1 = 1 - c in CalculateFilterCoefficients.
constexpr Butterworth::MultiplierTable BuildMultipliers() {
    Butterworth::MultiplierTable table{};
    for (u32 order = 1; order <= Butterworth::kMaxOrder; ++order) {
        // Powers j beyond the order have no weight in the polynomial; their
        // columns stay zero.
        for (u32 j = 0; j <= order; ++j) {
            const Row factors = ExpandFactors(order, j);
            for (u32 k = 0; k < Butterworth::kTaps; ++k) {
                table[order - 1][k][j] = factors[k];
            }
        }
    }
    return table;
}

}  // namespace

const float Butterworth::sButterworthPolynomials[kMaxOrder][kTaps] = {
    {1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
    {1.0f, 1.414214f, 1.0f, 0.0f, 0.0f},
    {1.0f, 2.0f, 2.0f, 1.0f, 0.0f},
    {1.0f, 2.613126f, 3.4142139f, 2.613126f, 1.0f},
};

const Butterworth::MultiplierTable Butterworth::sCoefficientAMultipliers = BuildMultipliers();

const float Butterworth::sCoefficientsB[kMaxOrder][kTaps] = {
    {1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
    {1.0f, 2.0f, 1.0f, 0.0f, 0.0f},
    {1.0f, 3.0f, 3.0f, 1.0f, 0.0f},
    {1.0f, 4.0f, 6.0f, 4.0f, 1.0f},
};

// The mask must match the one in CreateInstance, or the size and the layout disagree. It also
// keeps the offsets within 16 bits, as one history of 255 channels takes about 5 KB.
u32 Butterworth::GetSize(u32 channels) {
    return ObjectBytes() + 2 * HistoryBytes(channels & 0xFFu);
}

Butterworth* Butterworth::CreateInstance(System* /*system*/, u32 channels, void* memory) {
    // The caller keeps ownership of the memory, which must hold GetSize(channels) bytes and be
    // aligned for the object.
    Butterworth* filter = new (memory) Butterworth;
    filter->mChannels = channels & 0xFFu;
    filter->mXHistoryOffset = static_cast<u16>(ObjectBytes());
    filter->mYHistoryOffset = static_cast<u16>(ObjectBytes() + HistoryBytes(filter->mChannels));
    const size_t floats = static_cast<size_t>(filter->mChannels) * kTaps;
    auto* base = static_cast<unsigned char*>(memory);
    std::uninitialized_fill_n(reinterpret_cast<float*>(base + filter->mXHistoryOffset), floats,
                              0.0f);
    std::uninitialized_fill_n(reinterpret_cast<float*>(base + filter->mYHistoryOffset), floats,
                              0.0f);
    return filter;
}

// The channel is not checked here: it must be below mChannels.
float* Butterworth::XHistory(u32 channel) {
    return std::launder(
               reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(this) + mXHistoryOffset)) +
           channel * kTaps;
}

float* Butterworth::YHistory(u32 channel) {
    return std::launder(
               reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(this) + mYHistoryOffset)) +
           channel * kTaps;
}

// Puts s = c (1 - z^-1) / (1 + z^-1) into the polynomial and multiplies through by (1 + z^-1)^n.
// The cutoff must lie strictly between 0 and half the sample rate, where the tangent is positive
// and finite. An order 1 low-pass at a quarter of the sample rate has c = 1, so mA is {2, 0}, mB
// is {1, 1}, and after the division y = (x + x1) / 2.
void Butterworth::CalculateFilterCoefficients(float cutoff, unsigned order, float sampleRate,
                                              FilterType type) {
    // Filter computes all five taps whatever the order, so those above the new order must be zero
    // and not left from an earlier design.
    std::fill(std::begin(mB), std::end(mB), 0.0f);
    std::fill(std::begin(mA), std::end(mA), 0.0f);
    const u32 n = std::clamp<u32>(order, 1, kMaxOrder);
    const u32 row = n - 1;

    // The high-pass is the low-pass at the mirrored cutoff with z turned into
    // -z: its prewarped constant is the reciprocal, and odd powers change sign.
    const float angle = 6.2831855f * cutoff / sampleRate * 0.5f;
    float c = 0.0f;
    if (type == kLowPass) {
        c = 1.0f / std::tan(angle);
    } else if (type == kHighPass) {
        c = std::tan(angle);
    }
    float powers[kTaps];
    powers[0] = 1.0f;
    for (u32 j = 1; j < kTaps; ++j) {
        powers[j] = powers[j - 1] * c;
    }
    float signs[kTaps];
    for (u32 k = 0; k < kTaps; ++k) {
        signs[k] = type == kHighPass && (k & 1u) != 0 ? -1.0f : 1.0f;
    }

    for (u32 k = 0; k <= n; ++k) {
        mB[k] = signs[k] * sCoefficientsB[row][k];
        float sum = 0.0f;
        for (u32 j = 0; j <= n; ++j) {
            sum +=
                sCoefficientAMultipliers[row][k][j] * sButterworthPolynomials[row][j] * powers[j];
        }
        mA[k] = signs[k] * sum;
    }
    // A copy, because the first pass of the loop turns mA[0] itself into 1. Filter relies on that
    // 1 and never reads mA[0].
    const float a0 = mA[0];
    for (u32 k = 0; k <= n; ++k) {
        mB[k] /= a0;
        mA[k] /= a0;
    }

    // Unit gain where the filter passes: DC for the low-pass, Nyquist for the
    // high-pass (where z^-k is the sign s_k).
    float sumB = 0.0f;
    float sumA = 0.0f;
    for (u32 k = 0; k <= n; ++k) {
        sumB += signs[k] * mB[k];
        sumA += signs[k] * mA[k];
    }
    // In exact arithmetic both sums are 2^n / a0, so this only removes rounding error. That
    // matters for a low low-pass cutoff, where c is large and the terms of sumA nearly cancel.
    const float scale = sumA / sumB;
    for (u32 k = 0; k <= n; ++k) {
        mB[k] *= scale;
    }
}

void Butterworth::ClearBuffer() {
    for (u32 c = 0; c < mChannels; ++c) {
        std::fill(XHistory(c), XHistory(c) + kTaps, 0.0f);
        std::fill(YHistory(c), YHistory(c) + kTaps, 0.0f);
    }
}

void Butterworth::Filter(Mixer* mixer) {
    const float b0 = mB[0], b1 = mB[1], b2 = mB[2], b3 = mB[3], b4 = mB[4];
    const float a1 = mA[1], a2 = mA[2], a3 = mA[3], a4 = mA[4];
    const u32 channels = std::min<u32>(mChannels, Mixer::kChannels);
    for (u32 c = 0; c < channels; ++c) {
        const float* in = mixer->mpInput->LockChannel(c);
        float* out = mixer->mpOutput->LockChannel(c);
        float* xh = XHistory(c);
        float* yh = YHistory(c);
        // The whole block runs on locals; the histories are stored once.
        float x1 = xh[0], x2 = xh[1], x3 = xh[2], x4 = xh[3];
        float y1 = yh[0], y2 = yh[1], y3 = yh[2], y4 = yh[3];
        for (u32 i = 0; i < kBlockSamples; ++i) {
            const float x = in[i];
            const float y = kAntiDenormal + (b0 * x + b1 * x1 + b2 * x2 + b3 * x3 + b4 * x4) -
                            (a1 * y1 + a2 * y2 + a3 * y3 + a4 * y4);
            // Oldest first, or a newer sample would overwrite one that has yet to move.
            x4 = x3;
            x3 = x2;
            x2 = x1;
            x1 = x;
            y4 = y3;
            y3 = y2;
            y2 = y1;
            y1 = y;
            out[i] = y;
        }
        // Slot 0 holds the newest sample and slot 3 the oldest, the order in which the next block
        // loads them.
        xh[0] = x1, xh[1] = x2, xh[2] = x3, xh[3] = x4;
        yh[0] = y1, yh[1] = y2, yh[2] = y3, yh[3] = y4;
    }
    // Once, after the last channel, since each pass of the loop fetches its channel from mpInput
    // and mpOutput again.
    mixer->SwapBuffers();
}

}  // namespace qz::audio::core
