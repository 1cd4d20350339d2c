// The Butterworth designs against a double-precision design of our own
// (poles of the analog prototype, bilinear transform), the cookbook sections
// against the cookbook in double precision, and both kernels against their
// difference equations.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "audio/engine/Butterworth.h"
#include "audio/engine/Iir2.h"
#include "audio/engine/Iir2PlugIns.h"
#include "audio/engine/Mixer.h"
#include "effects_fixture.h"
#include "engine_fixture.h"

namespace {

using namespace qz::audio::core;
using effectstest::Noise;
using enginetest::TestAllocator;
using enginetest::WithSystem;

using Poly = std::vector<double>;

// Index k holds the coefficient of power k, so the product is a convolution of the two lists. For
// example {1, -1} times {1, 1} gives {1, 0, -1}. Each factor needs at least one coefficient, since
// the result has a.size() + b.size() - 1 entries.
Poly Multiply(const Poly& a, const Poly& b) {
    Poly out(a.size() + b.size() - 1, 0.0);
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t j = 0; j < b.size(); ++j) {
            out[i + j] += a[i] * b[j];
        }
    }
    return out;
}

// A power of 0 returns {1}, the neutral factor. ReferenceDesign depends on that for its first and
// last terms, where one of the two exponents is 0.
Poly Power(const Poly& p, unsigned n) {
    Poly out = {1.0};
    for (unsigned i = 0; i < n; ++i) {
        out = Multiply(out, p);
    }
    return out;
}

// The normalised analog Butterworth polynomial, lowest power first, from its
// poles on the left half of the unit circle.
Poly AnalogPrototype(unsigned order) {
    // The product is built in complex numbers because single poles are complex. It starts as the
    // constant 1 and gains one degree per pole.
    std::vector<std::complex<double>> poly = {1.0};
    for (unsigned k = 1; k <= order; ++k) {
        // The angles are spaced evenly and stay in the left half plane. Order 1 gives pi, the pole
        // -1 and the polynomial s + 1. Order 2 gives 3 pi / 4 and 5 pi / 4, which multiply out to
        // s^2 + 1.4142 s + 1.
        const double angle = std::numbers::pi * (2.0 * k + order - 1.0) / (2.0 * order);
        const std::complex<double> pole = std::polar(1.0, angle);
        // Multiply by (s - pole), highest power last.
        std::vector<std::complex<double>> next(poly.size() + 1, 0.0);
        for (size_t i = 0; i < poly.size(); ++i) {
            // Multiplying by s moves a coefficient up one power, and multiplying by -pole leaves
            // it in place, so each old entry feeds two new ones.
            next[i + 1] += poly[i];
            next[i] -= pole * poly[i];
        }
        poly = next;
    }
    Poly real;
    for (const auto& c : poly) {
        // The poles come in conjugate pairs, plus -1 for odd orders, so the imaginary parts cancel
        // except for rounding and can be dropped.
        real.push_back(c.real());
    }
    return real;
}

// Numerator b and denominator a of the digital filter. Index k belongs to z^-k, and each list has
// order + 1 entries.
struct Design {
    Poly b, a;
};

// Low-pass: s = C (1 - z^-1)/(1 + z^-1), C = 1/tan(pi fc/fs). High-pass: the
// prototype at 1/s, with C = 1/tan(pi fc/fs) again. Normalised to unit gain
// at DC or Nyquist.
Design ReferenceDesign(double fc, unsigned order, double fs, bool highPass) {
    const Poly prototype = AnalogPrototype(order);
    // The tangent bends the analog cutoff so that it lands exactly on fc after the bilinear
    // transform. Without it the half-power point would slip downwards, more so the closer fc is to
    // Nyquist.
    const double c = 1.0 / std::tan(std::numbers::pi * fc / fs);
    const Poly minus = {1.0, -1.0};
    const Poly plus = {1.0, 1.0};
    Design d;
    d.a.assign(order + 1, 0.0);
    for (unsigned j = 0; j <= order; ++j) {
        // The prototype is multiplied through by (1 + z^-1)^order to clear the fractions. Term j
        // of the low-pass then carries j factors of (1 - z^-1). For the high-pass s is replaced by
        // 1/s, which reverses the list, so term j carries order - j of them.
        const unsigned powerOfMinus = highPass ? order - j : j;
        const Poly term = Multiply(Power(minus, powerOfMinus), Power(plus, order - powerOfMinus));
        for (unsigned k = 0; k <= order; ++k) {
            d.a[k] += prototype[j] * std::pow(c, powerOfMinus) * term[k];
        }
    }
    // All zeros lie where the filter must block: at Nyquist for the low-pass, at DC for the
    // high-pass.
    d.b = Power(highPass ? minus : plus, order);
    // Saved first because the loop below divides d.a[0] by it at k = 0. Dividing by d.a[0]
    // directly would leave the later coefficients unscaled.
    const double a0 = d.a[0];
    double sumB = 0.0, sumA = 0.0;
    for (unsigned k = 0; k <= order; ++k) {
        d.a[k] /= a0;
        d.b[k] /= a0;
        // At Nyquist z^-1 is -1, so odd powers change sign, while at DC every power is 1. The two
        // sums are therefore the numerator and denominator at the frequency where the gain has to
        // be 1.
        const double z = highPass && (k & 1u) ? -1.0 : 1.0;
        sumB += z * d.b[k];
        sumA += z * d.a[k];
    }
    for (double& b : d.b) {
        // This fixes the gain at exactly 1 in the pass band and so settles the scale of b, which
        // the bare power of (1 - z^-1) or (1 + z^-1) left open.
        b *= sumA / sumB;
    }
    return d;
}

// Evaluates the filter on the unit circle at w radians per sample, so pi is Nyquist. The
// denominator sum includes a[0], which callers must therefore supply as 1. The float coefficients
// are widened first, so the result shows their rounding and adds hardly any of its own.
std::complex<double> Response(const float* b, const float* a, unsigned taps, double w) {
    std::complex<double> num = 0.0, den = 0.0;
    for (unsigned k = 0; k < taps; ++k) {
        const std::complex<double> z = std::polar(1.0, -w * k);
        num += static_cast<double>(b[k]) * z;
        den += static_cast<double>(a[k]) * z;
    }
    return num / den;
}

// The caller must keep this buffer alive while it uses the filter built in it, and pass
// CreateInstance the same channel count, as the size depends on it.
std::unique_ptr<unsigned char[]> ButterworthMemory(u32 channels) {
    return std::make_unique<unsigned char[]>(Butterworth::GetSize(channels));
}

// ---------------------------------------------------------------------------
// Butterworth design

TEST(AudioButterworth, SecondOrderLowPassAtAQuarterOfTheRate) {
    auto memory = ButterworthMemory(1);
    Butterworth* filter = Butterworth::CreateInstance(nullptr, 1, memory.get());
    filter->CalculateFilterCoefficients(8000.0f, 2, 32000.0f, Butterworth::kLowPass);
    // At a quarter of the rate C = 1/tan(pi/4) = 1, so the denominator is 3.4142 + 0 z^-1 + 0.5858
    // z^-2. Divided by 3.4142 this gives 1, 0 and 0.171573, and b[0] is 1/3.4142 = 0.292893. Order
    // 2 uses three of the five slots, and the rest must be 0.
    const float a[] = {1.0f, 0.0f, 0.171573f, 0.0f, 0.0f};
    const float b[] = {0.292893f, 0.585786f, 0.292893f, 0.0f, 0.0f};
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(filter->mA[k], a[k], 1e-5) << k;
        EXPECT_NEAR(filter->mB[k], b[k], 1e-5) << k;
    }
}

TEST(AudioButterworth, DesignsMatchTheDoublePrecisionReference) {
    // Far from the edges: a low-pass near DC or a high-pass near Nyquist puts
    // its poles so close to the unit circle that single-precision
    // coefficients drift from the exact design (the stability test below
    // covers the edges).
    const float rate = 32000.0f;
    for (unsigned order = 1; order <= 4; ++order) {
        for (float cutoff : {1000.0f, 4000.0f, 8000.0f, 12000.0f}) {
            for (bool highPass : {false, true}) {
                auto memory = ButterworthMemory(2);
                Butterworth* filter = Butterworth::CreateInstance(nullptr, 2, memory.get());
                filter->CalculateFilterCoefficients(
                    cutoff, order, rate, highPass ? Butterworth::kHighPass : Butterworth::kLowPass);
                const Design reference = ReferenceDesign(cutoff, order, rate, highPass);
                for (unsigned k = 0; k < 5; ++k) {
                    // The reference has only order + 1 entries, while the filter has five slots
                    // for every order. The unused ones must be zero, because the kernel's equation
                    // reads all five.
                    const double a = k <= order ? reference.a[k] : 0.0;
                    const double b = k <= order ? reference.b[k] : 0.0;
                    // The tolerance is relative for coefficients above 1 and a flat 2e-5 below
                    // that, so coefficients near zero are not held to an impossible precision.
                    EXPECT_NEAR(filter->mA[k], a, 2e-5 * std::max(1.0, std::fabs(a)))
                        << "order " << order << " fc " << cutoff << " hp " << highPass << " a" << k;
                    // The numerator can be tiny: order 4 at 1000 Hz has a low-pass b[0] of about
                    // 7e-5, where a flat 2e-5 would let a gross error pass. The relative tolerance
                    // therefore reaches down to 1e-3, below which it stays at 2e-8.
                    EXPECT_NEAR(filter->mB[k], b, 2e-5 * std::max(1e-3, std::fabs(b)))
                        << "order " << order << " fc " << cutoff << " hp " << highPass << " b" << k;
                }
                // Unit gain where it passes.
                const double w = highPass ? std::numbers::pi : 0.0;
                EXPECT_NEAR(std::abs(Response(filter->mB, filter->mA, 5, w)), 1.0, 1e-5)
                    << "order " << order << " fc " << cutoff << " hp " << highPass;
                // Half power at the cutoff.
                const double wc = 2.0 * std::numbers::pi * cutoff / rate;
                // Every order has a magnitude of 0.7071 at its cutoff, so one expected value
                // serves the whole loop.
                EXPECT_NEAR(std::abs(Response(filter->mB, filter->mA, 5, wc)), std::sqrt(0.5), 1e-3)
                    << "order " << order << " fc " << cutoff << " hp " << highPass;
            }
        }
    }
}

TEST(AudioButterworth, EdgeDesignsHaveUnitGainWhereTheyPassAndDieAway) {
    WithSystem([](System*, TestAllocator&) {
        auto mixer = std::make_unique<Mixer>();
        for (unsigned order = 1; order <= 4; ++order) {
            // 160 and 15840 Hz are 0.005 and 0.495 of the rate, the outermost cutoffs at which the
            // high-pass plug-in designs. Exact coefficients are not compared here, only the gain
            // and the decay.
            for (const auto& [cutoff, type] : {std::pair{160.0f, Butterworth::kHighPass},
                                               std::pair{200.0f, Butterworth::kHighPass},
                                               std::pair{15840.0f, Butterworth::kHighPass},
                                               std::pair{160.0f, Butterworth::kLowPass},
                                               std::pair{15840.0f, Butterworth::kLowPass}}) {
                auto memory = ButterworthMemory(1);
                Butterworth* filter = Butterworth::CreateInstance(nullptr, 1, memory.get());
                filter->CalculateFilterCoefficients(cutoff, order, 32000.0f, type);
                const double w = type == Butterworth::kHighPass ? std::numbers::pi : 0.0;
                EXPECT_NEAR(std::abs(Response(filter->mB, filter->mA, 5, w)), 1.0, 1e-5)
                    << "order " << order << " fc " << cutoff << " type " << type;
                float tail = 0.0f;
                for (int block = 0; block < 200; ++block) {
                    float* in = mixer->mpInput->LockChannel(0);
                    // The input has to be written again for every block. Filter swaps the buffers,
                    // so mpInput holds the previous output at this point and would be fed back in.
                    std::fill_n(in, kBlockSamples, 0.0f);
                    // A single 1 in the very first sample makes the output the impulse response,
                    // which then runs on for 200 blocks.
                    in[0] = block == 0 ? 1.0f : 0.0f;
                    filter->Filter(mixer.get());
                    const float* out = mixer->mpInput->LockChannel(0);
                    // Reset for each block, so that after the loop it holds the peak of the last
                    // block and not that of the whole response.
                    tail = 0.0f;
                    for (u32 i = 0; i < kBlockSamples; ++i) {
                        // This must come before the maximum: std::max(tail, NaN) returns tail, so
                        // a NaN would otherwise go unnoticed.
                        ASSERT_TRUE(std::isfinite(out[i]));
                        tail = std::max(tail, std::fabs(out[i]));
                    }
                }
                // A pole on or outside the unit circle would keep the response from fading, so a
                // small last block shows that the rounded coefficients are still stable.
                EXPECT_LT(tail, 1e-4f) << "order " << order << " fc " << cutoff << " type " << type
                                       << ": the impulse response dies away";
            }
        }
    });
}

TEST(AudioButterworth, OrdersOutsideTheTablesTakeTheNearestRow) {
    auto memory = ButterworthMemory(1);
    auto referenceMemory = ButterworthMemory(1);
    Butterworth* filter = Butterworth::CreateInstance(nullptr, 1, memory.get());
    Butterworth* reference = Butterworth::CreateInstance(nullptr, 1, referenceMemory.get());
    // Order 0 takes the first row and 9 the last. ~0u is the largest unsigned value and must also
    // take the last row; code that turned it into a signed -1 would end up at the first.
    for (const auto& [asked, used] : {std::pair{0u, 1u}, std::pair{9u, 4u}, std::pair{~0u, 4u}}) {
        filter->CalculateFilterCoefficients(1000.0f, asked, 32000.0f, Butterworth::kHighPass);
        reference->CalculateFilterCoefficients(1000.0f, used, 32000.0f, Butterworth::kHighPass);
        for (int k = 0; k < 5; ++k) {
            // Exact equality is right here, since both filters run the same calculation on the
            // same cutoff and rate once the order is limited.
            EXPECT_EQ(filter->mA[k], reference->mA[k]) << asked;
            EXPECT_EQ(filter->mB[k], reference->mB[k]) << asked;
        }
    }
}

// ---------------------------------------------------------------------------
// Butterworth filtering

TEST(AudioButterworth, FilterRunsTheDifferenceEquationAcrossBlocksPerChannel) {
    WithSystem([](System*, TestAllocator&) {
        auto mixer = std::make_unique<Mixer>();
        auto memory = ButterworthMemory(2);
        Butterworth* filter = Butterworth::CreateInstance(nullptr, 2, memory.get());
        // Order 4 is the one that uses all five taps, so every product in the equation below takes
        // part.
        filter->CalculateFilterCoefficients(500.0f, 4, 32000.0f, Butterworth::kHighPass);
        // Different noise per channel makes a history shared or swapped between channels visible.
        const std::vector<float> noise[2] = {Noise(3 * kBlockSamples, 1),
                                             Noise(3 * kBlockSamples, 2)};
        // The difference equation over whole histories, in the kernel's
        // single precision and order of operations.
        std::vector<float> x[2], y[2];
        // Three blocks cross two boundaries, where the kernel must pick up its stored samples
        // instead of starting from zero.
        for (u32 block = 0; block < 3; ++block) {
            for (u32 c = 0; c < 2; ++c) {
                std::copy_n(noise[c].begin() + block * kBlockSamples, kBlockSamples,
                            mixer->mpInput->LockChannel(c));
            }
            // Kept from before the call, so the assertion can tell a real swap from a copy of the
            // samples.
            const SampleBuffer* input = mixer->mpInput;
            filter->Filter(mixer.get());
            ASSERT_EQ(mixer->mpOutput, input) << "the buffers are swapped";
            for (u32 c = 0; c < 2; ++c) {
                const float* out = mixer->mpInput->LockChannel(c);
                for (u32 i = 0; i < kBlockSamples; ++i) {
                    // The input is taken from the noise and not from the mixer, whose buffers hold
                    // other data by now.
                    x[c].push_back(noise[c][block * kBlockSamples + i]);
                    const size_t n = x[c].size() - 1;
                    // Reads the value k samples back, or silence before the start. The test k <= n
                    // comes first because n - k is unsigned and would wrap to a huge index.
                    auto past = [n](const std::vector<float>& v, size_t k) {
                        return k <= n ? v[n - k] : 0.0f;
                    };
                    const float* b = filter->mB;
                    const float* a = filter->mA;
                    // Float addition depends on its order, and the result is compared exactly. The
                    // offset, the sum of inputs and the sum of outputs must stay grouped like
                    // this, and a change of grouping in the kernel needs the same change here.
                    const float expected =
                        1.0e-18f +
                        (b[0] * past(x[c], 0) + b[1] * past(x[c], 1) + b[2] * past(x[c], 2) +
                         b[3] * past(x[c], 3) + b[4] * past(x[c], 4)) -
                        (a[1] * past(y[c], 1) + a[2] * past(y[c], 2) + a[3] * past(y[c], 3) +
                         a[4] * past(y[c], 4));
                    // The model feeds back its own outputs, so it remains an independent recursion
                    // over the entire history.
                    y[c].push_back(expected);
                    ASSERT_EQ(out[i], expected) << "channel " << c << " sample " << n;
                }
            }
        }
    });
}

TEST(AudioButterworth, SilenceComesOutAsTheAntiDenormalOffsetNeverZero) {
    WithSystem([](System*, TestAllocator&) {
        auto mixer = std::make_unique<Mixer>();
        for (unsigned order = 1; order <= 4; ++order) {
            for (Butterworth::FilterType type : {Butterworth::kLowPass, Butterworth::kHighPass}) {
                auto memory = ButterworthMemory(1);
                Butterworth* filter = Butterworth::CreateInstance(nullptr, 1, memory.get());
                filter->CalculateFilterCoefficients(300.0f, order, 32000.0f, type);
                for (int block = 0; block < 8; ++block) {
                    // Silence is written anew for each block, because after the swap mpInput holds
                    // the last output.
                    std::fill_n(mixer->mpInput->LockChannel(0), kBlockSamples, 0.0f);
                    filter->Filter(mixer.get());
                    const float* out = mixer->mpInput->LockChannel(0);
                    if (block == 0) {
                        // With no input and empty histories every product is 0, so the first
                        // sample is the offset alone.
                        EXPECT_EQ(out[0], 1.0e-18f) << "order " << order;
                    }
                    for (u32 i = 0; i < kBlockSamples; ++i) {
                        ASSERT_NE(out[i], 0.0f) << "order " << order << " block " << block;
                        // The smallest normal float is about 1.2e-38, far below the offset. As the
                        // offset is added to every sample, a fading output settles near its size
                        // and does not sink into denormals, which are slow on many processors.
                        ASSERT_TRUE(std::isnormal(out[i]));
                    }
                }
            }
        }
    });
}

// ---------------------------------------------------------------------------
// Two-pole sections

float PlainBiquad(Iir2& state, float x, const Iir2::FilterCoefficients& c) {
    // Iir2 serves here only as a holder for the two past inputs and outputs. The offset is added
    // last, whereas the Butterworth equation adds it first, and exact comparison makes that order
    // matter.
    const float y = c.mB0 * x + c.mB1 * state.mX1 + c.mB2 * state.mX2 - c.mA1 * state.mY1 -
                    c.mA2 * state.mY2 + 1.0e-18f;
    // The older value has to move first. With the two lines exchanged, mX2 would receive the new
    // sample and the delay of two would be lost.
    state.mX2 = state.mX1;
    state.mX1 = x;
    state.mY2 = state.mY1;
    state.mY1 = y;
    return y;
}

TEST(AudioIir2, FilterIsTheBiquadSampleBySampleInPlaceOrNot) {
    // The plug-in object is used for its coefficients alone. The histories live in the two
    // separate Iir2 states below.
    LowPassIir2 design{PlugInBase{}};
    // 0.7 radians per sample is about 3565 Hz at 32 kHz, well inside the band.
    design.CalculateFilterCoefficients(0.7f);
    for (bool inPlace : {false, true}) {
        Iir2 state;
        Iir2 reference;
        const std::vector<float> noise = Noise(3 * kBlockSamples, 9);
        for (u32 block = 0; block < 3; ++block) {
            std::vector<float> in(noise.begin() + block * kBlockSamples,
                                  noise.begin() + (block + 1) * kBlockSamples);
            std::vector<float> out(kBlockSamples);
            // In the second pass the output overwrites the input, so a kernel that read an input
            // sample after writing its place would fail.
            float* target = inPlace ? in.data() : out.data();
            // Copied before filtering, as the in-place pass destroys `in` and the reference still
            // needs the samples.
            const std::vector<float> original = in;
            state.Filter(target, in.data(), &design.mCoefficients);
            for (u32 i = 0; i < kBlockSamples; ++i) {
                // Each call also advances `reference`, so it must run exactly once per sample and
                // in order, across all three blocks.
                ASSERT_EQ(target[i], PlainBiquad(reference, original[i], design.mCoefficients))
                    << "block " << block << " sample " << i;
            }
        }
    }
}

TEST(AudioIir2, SilenceComesOutAsTheAntiDenormalOffsetNeverZero) {
    HighPassIir2 design{PlugInBase{}};
    design.CalculateFilterCoefficients(0.05f);
    Iir2 state;
    std::vector<float> silence(kBlockSamples, 0.0f);
    std::vector<float> out(kBlockSamples);
    for (int block = 0; block < 8; ++block) {
        // The state is kept over all eight blocks, long enough for the output to be carried by the
        // feedback and the offset alone.
        state.Filter(out.data(), silence.data(), &design.mCoefficients);
        if (block == 0) {
            EXPECT_EQ(out[0], 1.0e-18f);
        }
        for (float y : out) {
            ASSERT_NE(y, 0.0f);
            ASSERT_TRUE(std::isnormal(y));
        }
    }
    state.ClearBuffer();
    EXPECT_EQ(state.mX1, 0.0f);
    // Until the clear this history held a past output, and the loop has shown that none of those
    // is 0. Reading 0 here therefore proves that ClearBuffer wrote it.
    EXPECT_EQ(state.mY2, 0.0f);
}

// The cookbook's magnitude in double precision.
double CookbookDb(int kind, double w0, double gain, double w) {
    const double cw = std::cos(w0), sw = std::sin(w0);
    double b[3], a[3];
    if (kind <= 1) {
        // The cookbook's alpha is sin(w0) / (2 Q), so this means Q = 1 for both pass sections.
        // They peak slightly near the corner, unlike a Butterworth.
        const double alpha = sw / 2.0;
        a[0] = 1 + alpha, a[1] = -2 * cw, a[2] = 1 - alpha;
        // The two passes differ only in the sign of the cosine and of b[1]. For the low-pass at DC
        // the numerator sums to 2 (1 - cos) and so does the denominator, which gives a gain of 1.
        const double k = kind == 0 ? 1 + cw : 1 - cw;
        b[0] = k / 2, b[1] = kind == 0 ? -k : k, b[2] = k / 2;
    } else {
        // `gain` is a linear amplitude and the cookbook's A is its square root, because the shelf
        // reaches A squared. A gain of 4 gives A = 2 and a shelf of about 12.04 dB.
        const double A = std::sqrt(gain);
        // Here Q is 0.7071, which is the cookbook's shelf slope of 1.
        const double alpha = sw / (2.0 * std::sqrt(0.5));
        const double beta = 2.0 * std::sqrt(A) * alpha;
        // One set of formulas serves both shelves, since they mirror each other: s reverses the
        // cosine terms and the sign of the middle coefficients.
        const double s = kind == 2 ? 1.0 : -1.0;  // high shelf or low shelf
        a[0] = (A + 1) - s * (A - 1) * cw + beta;
        a[1] = s * 2 * ((A - 1) - s * (A + 1) * cw);
        a[2] = (A + 1) - s * (A - 1) * cw - beta;
        b[0] = A * ((A + 1) + s * (A - 1) * cw + beta);
        b[1] = -s * 2 * A * ((A - 1) + s * (A + 1) * cw);
        b[2] = A * ((A + 1) + s * (A - 1) * cw - beta);
    }
    std::complex<double> num = 0.0, den = 0.0;
    for (int k = 0; k < 3; ++k) {
        num += b[k] * std::polar(1.0, -w * k);
        den += a[k] * std::polar(1.0, -w * k);
    }
    // The coefficients need no division by a[0], as it cancels in the ratio.
    return 20.0 * std::log10(std::abs(num / den));
}

TEST(AudioIir2, SectionsMatchTheCookbookWithinAHundredthOfADecibel) {
    struct Case {
        int kind;  // 0 high-pass, 1 low-pass, 2 high shelf, 3 low shelf
        float hz;
        float gain;
    };
    // The pass sections take no gain, so the 1 in their rows goes unused. The shelf gains run from
    // 0.05 to 20, about -26 to +26 dB, so both cuts and boosts are covered.
    const Case cases[] = {
        {0, 50.0f, 1.0f},   {0, 1000.0f, 1.0f},  {0, 8000.0f, 1.0f},  {1, 200.0f, 1.0f},
        {1, 3000.0f, 1.0f}, {1, 12000.0f, 1.0f}, {2, 4000.0f, 0.25f}, {2, 1000.0f, 4.0f},
        {2, 200.0f, 20.0f}, {3, 200.0f, 0.05f},  {3, 1000.0f, 4.0f},  {3, 6000.0f, 0.5f},
    };
    for (const Case& c : cases) {
        // Both sides receive this same float angle, so its rounding cannot show up as a difference
        // between them.
        const float w0 = 6.2831855f * c.hz / 32000.0f;
        Iir2::FilterCoefficients coefficients;
        PlugInBase base;
        // Each section is its own type, and only the shelves take a gain, so the design cannot be
        // chosen through a table. Just the coefficients leave the switch.
        switch (c.kind) {
            case 0: {
                HighPassIir2 p{base};
                p.CalculateFilterCoefficients(w0);
                coefficients = p.mCoefficients;
                break;
            }
            case 1: {
                LowPassIir2 p{base};
                p.CalculateFilterCoefficients(w0);
                coefficients = p.mCoefficients;
                break;
            }
            case 2: {
                HighShelfIir2 p{base};
                p.CalculateFilterCoefficients(w0, c.gain);
                coefficients = p.mCoefficients;
                break;
            }
            default: {
                LowShelfIir2 p{base};
                p.CalculateFilterCoefficients(w0, c.gain);
                coefficients = p.mCoefficients;
                break;
            }
        }
        const float b[] = {coefficients.mB0, coefficients.mB1, coefficients.mB2};
        // Iir2 stores its coefficients already divided by a0 and leaves that one out. Response
        // expects it, so the 1 is put back.
        const float a[] = {1.0f, coefficients.mA1, coefficients.mA2};
        // At f = 0 the frequency is 40 Hz and at f = 19 it is 15000 Hz, each step about 1.37 times
        // the one before.
        for (int f = 0; f < 20; ++f) {
            // Twenty frequencies from 40 Hz to 15 kHz, evenly on a log scale.
            const double hz = 40.0 * std::pow(15000.0 / 40.0, f / 19.0);
            const double w = 2.0 * std::numbers::pi * hz / 32000.0;
            const double db = 20.0 * std::log10(std::abs(Response(b, a, 3, w)));
            // A hundredth of a decibel is about 0.12 percent in amplitude, which leaves room for
            // single-precision coefficients but not for a wrong Q or corner.
            EXPECT_NEAR(db, CookbookDb(c.kind, w0, c.gain, w), 0.01)
                << "kind " << c.kind << " at " << c.hz << " Hz, measured at " << hz << " Hz";
        }
    }
}

}  // namespace
