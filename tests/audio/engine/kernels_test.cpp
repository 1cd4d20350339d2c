// Sample kernels and channel-count conversion.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "audio/engine/ChannelConversion.h"
#include "audio/engine/FToI.h"
#include "audio/engine/SampleKernels.h"

namespace {

using namespace qz::audio::core;

TEST(AudioKernels, CopyWithGainRampStepsThenHolds) {
    alignas(16) float src[256];
    alignas(16) float dst[256];
    std::fill(std::begin(src), std::end(src), 1.0f);
    const float gain = 0.25f;
    const float step = (1.0f - gain) / 64.0f;
    CopyWithGainRamp(dst, src, gain, step, 256);
    float g = gain;
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(dst[i], g) << i;
        g += step;
    }
    for (int i = 64; i < 256; ++i) {
        ASSERT_EQ(dst[i], g) << i;
    }
    EXPECT_NEAR(dst[255], 1.0f, 1e-6f);
}

TEST(AudioKernels, DeClickFadesTheOffsetOutOverSixtyFourSamples) {
    std::vector<float> buffer(2 * 256, 0.0f);
    float offsets[2] = {0.65f, -1.3f};
    DeClick(buffer.data(), offsets, 2, 256);
    for (int k = 0; k < 64; ++k) {
        EXPECT_NEAR(buffer[static_cast<size_t>(k)], 0.01f * static_cast<float>(64 - k), 1e-6f);
        EXPECT_NEAR(buffer[256 + static_cast<size_t>(k)], -0.02f * static_cast<float>(64 - k),
                    1e-6f);
    }
    EXPECT_EQ(buffer[64], 0.0f);
    EXPECT_EQ(offsets[0], 0.0f);
    EXPECT_EQ(offsets[1], 0.0f);
}

TEST(AudioKernels, FloatsTo16) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float in[] = {1.0f, -1.0f, 0.99999f, 0.0f, -0.5f, 2.0f, -2.0f, nan};
    const s16 expected[] = {32767, -32767, 32766, 0, -16383, 32767, -32768, 0};
    s16 out[8];
    FloatsTo16(out, in, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(out[i], expected[i]) << in[i];
    }
}

TEST(AudioKernels, ClipScaleAndDenormals) {
    float samples[] = {-2.0f, -0.5f, 0.5f, 2.0f};
    ClipFloats(samples, -1.0f, 1.0f, 4);
    EXPECT_EQ(samples[0], -1.0f);
    EXPECT_EQ(samples[1], -0.5f);
    EXPECT_EQ(samples[3], 1.0f);
    ScaleSamples(samples, 2.0f, 0);
    EXPECT_EQ(samples[1], -0.5f) << "nothing for n < 1";
    ScaleSamples(samples, 2.0f, 4);
    EXPECT_EQ(samples[1], -1.0f);

    float tiny = std::numeric_limits<float>::denorm_min() * 8.0f;
    PreventDenormalFloat(tiny);
    EXPECT_EQ(tiny, 0.0f);
    float normal = 0.5f;
    PreventDenormalFloat(normal);
    EXPECT_EQ(normal, 0.5f);
}

TEST(AudioKernels, FToIRoundsHalvesAwayFromZeroAndSaturates) {
    const std::pair<float, s32> cases[] = {
        {0.5f, 1},
        {-0.5f, -1},
        {1.49f, 1},
        {-2.5f, -3},
        {3e9f, 2147483647},
        {-3e9f, -2147483647 - 1},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& [in, expected] : cases) {
        EXPECT_EQ(FToI::Round(in), expected) << in;
    }
}

// Every fast path against its plain loop, on aligned data (fast path) and
// data one float off (plain path), with a count that has a partial group.
TEST(AudioKernels, FastPathsEqualThePlainLoops) {
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> sample(-1.5f, 1.5f);
    constexpr int kCount = 256;
    alignas(16) std::array<float, kCount + 16> src{};
    alignas(16) std::array<float, kCount + 16> dstFast{};
    alignas(16) std::array<float, kCount + 16> dstPlain{};
    alignas(16) std::array<s16, kCount + 16> outFast{};
    alignas(16) std::array<s16, kCount + 16> outPlain{};

    struct Layout {
        int offset;
        int count;
    };
    const Layout layouts[] = {{0, kCount}, {1, kCount - 16}, {0, kCount - 3}, {0, 64}, {0, 8}};
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(testing::Message() << "offset " << layout.offset << " count " << layout.count);
        for (float& value : src)
            value = sample(random);
        const float* in = src.data() + layout.offset;
        const int n = layout.count;
        auto reset = [&] {
            for (size_t i = 0; i < dstFast.size(); ++i) {
                dstFast[i] = dstPlain[i] = static_cast<float>(i) * 0.01f;
            }
        };
        auto same = [&](const char* kernel) {
            for (size_t i = 0; i < dstFast.size(); ++i) {
                ASSERT_EQ(dstFast[i], dstPlain[i]) << kernel << " sample " << i;
            }
        };
        float* fast = dstFast.data() + layout.offset;
        float* slow = dstPlain.data() + layout.offset;

        reset();
        CopyWithGain(fast, in, 0.7f, n);
        plain::CopyWithGain(slow, in, 0.7f, n);
        same("CopyWithGain");
        reset();
        MixWithGain(fast, in, 0.3f, n);
        plain::MixWithGain(slow, in, 0.3f, n);
        same("MixWithGain");
        reset();
        CopyWithGainRamp(fast, in, 0.1f, 0.01f, n);
        plain::CopyWithGainRamp(slow, in, 0.1f, 0.01f, n);
        same("CopyWithGainRamp");
        reset();
        MixWithGainRamp(fast, in, 0.9f, -0.005f, n);
        plain::MixWithGainRamp(slow, in, 0.9f, -0.005f, n);
        same("MixWithGainRamp");
        reset();
        std::copy(in, in + n, fast);
        std::copy(in, in + n, slow);
        ScaleSamples(fast, 1.3f, n);
        plain::ScaleSamples(slow, 1.3f, n);
        same("ScaleSamples");
        ClipFloats(fast, -1.0f, 1.0f, n);
        plain::ClipFloats(slow, -1.0f, 1.0f, n);
        same("ClipFloats");

        FloatsTo16(outFast.data() + layout.offset, in, n);
        plain::FloatsTo16(outPlain.data() + layout.offset, in, n);
        EXPECT_EQ(outFast, outPlain);
    }
}

// Channel conversion of one sample per channel: source values 1, 10, 100,
// 1000, 10000, 100000 make every contribution visible in the sums.
struct FoldCase {
    int source;
    int destination;
    std::vector<float> expected;
};

std::vector<float> Convert(int sourceCount, int destinationCount, bool mix) {
    constexpr int n = 16;
    std::vector<std::vector<float>> in(6), out(6);
    const float values[] = {1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f, 100000.0f};
    std::vector<const float*> src;
    std::vector<float*> dst;
    for (int c = 0; c < 6; ++c) {
        in[static_cast<size_t>(c)].assign(n, values[c]);
        out[static_cast<size_t>(c)].assign(n, mix ? 0.5f : -7.0f);
        src.push_back(in[static_cast<size_t>(c)].data());
        dst.push_back(out[static_cast<size_t>(c)].data());
    }
    if (mix) {
        ReChannelGainMix(dst.data(), src.data(), 1.0f, destinationCount, sourceCount, n);
    } else {
        ReChannelGainWrite(dst.data(), src.data(), 1.0f, destinationCount, sourceCount, n);
    }
    std::vector<float> result;
    for (int c = 0; c < destinationCount; ++c) {
        result.push_back(out[static_cast<size_t>(c)][n - 1]);
    }
    return result;
}

TEST(AudioChannels, WriteConversions) {
    const float h = 0.707f;
    const FoldCase cases[] = {
        {1, 1, {1.0f}},
        {1, 2, {h, h}},
        {1, 4, {h, h, 0.0f, 0.0f}},
        {1, 6, {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {2, 1, {11.0f}},
        {2, 4, {1.0f, 10.0f, 0.0f, 0.0f}},
        {2, 6, {1.0f, 0.0f, 10.0f, 0.0f, 0.0f, 0.0f}},
        {4, 1, {1111.0f}},
        {4, 2, {101.0f, 1010.0f}},
        {4, 6, {1.0f, 0.0f, 10.0f, 100.0f, 1000.0f, 0.0f}},
        {6, 1, {11111.0f}},
        {6, 2, {10.0f * h + 1.0f + 1000.0f, 10.0f * h + 100.0f + 10000.0f}},
        {6, 4, {10.0f * h + 1.0f, 10.0f * h + 100.0f, 1000.0f, 10000.0f}},
        {6, 6, {1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f, 100000.0f}},
        // Counts without a fold-down map copy one to one.
        {3, 2, {1.0f, 10.0f}},
        {2, 3, {1.0f, 10.0f, 0.0f}},
        {5, 5, {1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f}},
    };
    for (const FoldCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " -> " << c.destination);
        const std::vector<float> got = Convert(c.source, c.destination, false);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i], c.expected[i]) << "channel " << i;
        }
    }
}

TEST(AudioChannels, MixConversionsAddToWhatIsThere) {
    const float h = 0.707f;
    const FoldCase cases[] = {
        {2, 1, {11.5f}},
        {6, 2, {10.0f * h + 1001.5f, 10.0f * h + 10100.5f}},
        {1, 4, {h + 0.5f, h + 0.5f, 0.5f, 0.5f}},
        {3, 2, {1.5f, 10.5f}},
    };
    for (const FoldCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " -> " << c.destination);
        const std::vector<float> got = Convert(c.source, c.destination, true);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i], c.expected[i]) << "channel " << i;
        }
    }
}

TEST(AudioChannels, MixRampEndsOneSixtyFifthShortOfTheNewGain) {
    std::vector<float> left(256, 1.0f), right(256, 1.0f);
    std::vector<float> mono(256, 0.0f);
    const float* src[] = {left.data(), right.data()};
    float* dst[] = {mono.data()};
    ReChannelGainMixRamp(dst, src, 1.0f, 0.0f, 1, 2, 256);
    EXPECT_EQ(mono[0], 0.0f);
    const float held = 2.0f * 64.0f / 65.0f;
    EXPECT_NEAR(mono[64], held, 1e-5f);
    EXPECT_NEAR(mono[255], held, 1e-5f);
}

}  // namespace
