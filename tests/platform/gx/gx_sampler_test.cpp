// The texture unit on one mip level: nearest and bilinear filters with the
// repeat and clamp wraps, and the level of detail with its bias, bias clamp
// and edge mode; the AVX2 sampler's filter against the lerp's definition
// and against its former form.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "gx/texture_sampler.h"
#include "gx/texture_sampler_avx2.h"
#include "gx/vector_level.h"
#include "gx_fixture.h"

namespace {

// A 4×4 I8 texture whose columns read 0, 64, 128, 192 on every row.
constexpr uint8_t kColumn[4] = {0, 64, 128, 192};

struct FilterCase {
    const char* name;
    uint8_t filter;  // GX_NEAR or GX_LINEAR
    uint8_t wrap;    // GX_CLAMP or GX_REPEAT
    float texelS;    // s in texels (0 = the left edge of the image)
    int expected;
};

const FilterCase kFilterCases[] = {
    {"nearest inside a texel", GX_NEAR, GX_CLAMP, 1.9f, 64},
    {"nearest left of the image, clamped", GX_NEAR, GX_CLAMP, -0.4f, 0},
    {"nearest left of the image, repeated", GX_NEAR, GX_REPEAT, -0.4f, 192},
    {"nearest right of the image, clamped", GX_NEAR, GX_CLAMP, 4.4f, 192},
    {"nearest right of the image, repeated", GX_NEAR, GX_REPEAT, 4.4f, 0},
    {"bilinear at a texel centre", GX_LINEAR, GX_CLAMP, 1.5f, 64},
    {"bilinear halfway between two texels", GX_LINEAR, GX_CLAMP, 2.0f, 96},
    {"bilinear a quarter of the way", GX_LINEAR, GX_CLAMP, 1.75f, 80},
    {"bilinear on the left edge, clamped", GX_LINEAR, GX_CLAMP, 0.0f, 0},
    {"bilinear on the left edge, repeated", GX_LINEAR, GX_REPEAT, 0.0f, 96},
    {"bilinear on the right edge, clamped", GX_LINEAR, GX_CLAMP, 4.0f, 192},
    {"bilinear on the right edge, repeated", GX_LINEAR, GX_REPEAT, 4.0f, 96},
};

class GxSamplerFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(GxSamplerFilterTest, FiltersAndWrapsOneLevel) {
    const FilterCase& c = GetParam();
    std::vector<uint8_t> bytes =
        EncodeTiled(GX_TF_I8, 4, 4, [](uint32_t x, uint32_t) { return uint32_t{kColumn[x & 3]}; });
    gx::TextureImage image{bytes.data(), bytes.size(), GX_TF_I8, 4, 4, nullptr};
    gx::TextureMap map;
    map.width = 4;
    map.height = 4;
    map.format = GX_TF_I8;
    map.wrapS = c.wrap;
    map.wrapT = GX_CLAMP;
    map.magFilter = c.filter;
    map.minFilter = c.filter;
    // Magnified (lod below 0) and at lod 0 the base level's filter decides.
    for (float lod : {-1.0f, 0.0f}) {
        gx::Rgba texel = gx::SampleTexture(map, image, c.texelS / 4.0f, 2.5f / 4.0f, lod);
        EXPECT_NEAR(texel.r, c.expected, 1) << c.name << " at lod " << lod;
        EXPECT_EQ(texel.r, texel.g) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GxSamplerFilterTest, ::testing::ValuesIn(kFilterCases));

struct LodCase {
    const char* name;
    bool edgeLod;
    float bias;
    bool biasClamp;
    float texelsPerPixelX, texelsPerPixelY;  // along screen x and y, in s only
    float expected;
};

const LodCase kLodCases[] = {
    {"edge: two texels a pixel", true, 0.0f, false, 2.0f, 0.0f, 1.0f},
    {"edge: the larger of the two axes", true, 0.0f, false, 4.0f, 1.0f, 2.0f},
    {"edge: magnified twice", true, 0.0f, false, 0.5f, 0.0f, -1.0f},
    {"bias adds", true, 0.5f, false, 2.0f, 0.0f, 1.5f},
    {"negative bias may magnify without the clamp", true, -2.0f, false, 2.0f, 0.0f, -1.0f},
    {"bias clamp keeps a minified pixel at lod 0 or above", true, -2.0f, true, 2.0f, 0.0f, 0.0f},
    {"bias clamp leaves a small negative bias", true, -0.5f, true, 2.0f, 0.0f, 0.5f},
    {"bias clamp on a magnified pixel keeps its own lod", true, -1.0f, true, 0.5f, 0.0f, -1.0f},
};

class GxSamplerLodTest : public ::testing::TestWithParam<LodCase> {};

TEST_P(GxSamplerLodTest, LevelOfDetailFromTheDerivatives) {
    const LodCase& c = GetParam();
    gx::TextureMap map;
    map.width = 64;
    map.height = 32;
    map.edgeLod = c.edgeLod;
    map.lodBias = c.bias;
    map.biasClamp = c.biasClamp;
    map.mipmapped = true;
    gx::TexDerivatives d;
    d.dsdx = c.texelsPerPixelX / 64.0f;
    d.dsdy = c.texelsPerPixelY / 64.0f;
    EXPECT_NEAR(gx::ComputeLod(map, d), c.expected, 1e-4f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, GxSamplerLodTest, ::testing::ValuesIn(kLodCases));

// Without edge LOD the footprint is measured along the diagonals: a
// footprint along one axis gives the same lod however it is turned by 90°,
// and never more than the edge measure.
TEST(GxSamplerLod, DiagonalMeasureIsSymmetricAndNoLargerThanTheEdgeMeasure) {
    gx::TextureMap map;
    map.width = 64;
    map.height = 64;
    map.mipmapped = true;
    gx::TexDerivatives alongX;
    alongX.dsdx = 4.0f / 64.0f;
    gx::TexDerivatives alongY;
    alongY.dtdy = 4.0f / 64.0f;
    const float x = gx::ComputeLod(map, alongX);
    EXPECT_FLOAT_EQ(x, gx::ComputeLod(map, alongY));
    map.edgeLod = true;
    EXPECT_FLOAT_EQ(gx::ComputeLod(map, alongX), 2.0f);
    EXPECT_LE(x, 2.0f);
    EXPECT_GT(x, 1.0f);
}

}  // namespace

#if defined(__x86_64__) && defined(__GNUC__)

namespace {

// A map whose decoded texels are given directly, `row` texels a row.
struct DecodedMap {
    gx::TextureMap map;
    std::vector<gx::Rgba> texels;
    uint32_t row = 0;

    DecodedMap(int width, int height, uint32_t rowTexels) : row(rowTexels) {
        map.width = static_cast<uint16_t>(width);
        map.height = static_cast<uint16_t>(height);
        map.format = GX_TF_RGBA8;
        map.magFilter = map.minFilter = GX_LINEAR;
        texels.resize(static_cast<size_t>(row) * height);
    }
    gx::Rgba& At(int x, int y) { return texels[static_cast<size_t>(y) * row + x]; }
    gx::DecodedSampler Sampler() const {
        gx::DecodedSampler sampler;
        sampler.map = &map;
        sampler.texels = texels.data();
        sampler.rowTexels = row;
        sampler.width = map.width;
        sampler.height = map.height;
        return sampler;
    }
};

uint8_t Lerp(uint8_t a, uint8_t b, uint32_t w) {
    return static_cast<uint8_t>((a * (256 - w) + b * w + 128) >> 8);
}

gx::Rgba Lerp(const gx::Rgba& a, const gx::Rgba& b, uint32_t w) {
    return gx::Rgba{Lerp(a.r, b.r, w), Lerp(a.g, b.g, w), Lerp(a.b, b.b, w), Lerp(a.a, b.a, w)};
}

gx::Rgba Point(const uint8_t (*out)[gx::kSpan], int i) {
    return gx::Rgba{out[0][i], out[1][i], out[2][i], out[3][i]};
}

// Every pair of components lerped by every weight from 0 to 255, across a
// row and down a column: (a (256 - w) + b w + 128) >> 8 each time. The map
// pairs texel 2k with texel 2k + 1 (across, or down), which hold
// components (y, k) and (k, y) on line y, so every pair (a, b) meets.
TEST(GxSamplerAvx2, BilinearLerpsEveryPairByEveryWeight) {
    if (!gx::UseAvx2()) {
        GTEST_SKIP() << "no AVX2";
    }
    for (const bool down : {false, true}) {
        DecodedMap m(down ? 256 : 512, down ? 512 : 256, down ? 256 : 512);
        m.map.wrapS = m.map.wrapT = GX_CLAMP;
        for (int line = 0; line < 256; ++line) {
            for (int k = 0; k < 256; ++k) {
                const auto y = static_cast<uint8_t>(line), kk = static_cast<uint8_t>(k);
                const gx::Rgba first{y, kk, static_cast<uint8_t>(255 - y),
                                     static_cast<uint8_t>(255 - kk)};
                const gx::Rgba second{kk, y, static_cast<uint8_t>(255 - kk),
                                      static_cast<uint8_t>((line * 31 + k) & 255)};
                m.At(down ? line : 2 * k, down ? 2 * k : line) = first;
                m.At(down ? line : 2 * k + 1, down ? 2 * k + 1 : line) = second;
            }
        }
        const gx::DecodedSampler sampler = m.Sampler();
        alignas(32) float s[gx::kSpan], t[gx::kSpan];
        alignas(32) uint8_t out[4][gx::kSpan];
        int wrong = 0;
        std::string firstWrong;
        for (uint32_t w = 0; w < 256; ++w) {
            // 2k + w / 256 texels from the first texel's centre: exact in
            // floats, as is the weight.
            const float along = 0.5f + static_cast<float>(w) / 256.0f;
            for (int line = 0; line < 256; ++line) {
                for (int k0 = 0; k0 < 256; k0 += gx::kSpan) {
                    for (int i = 0; i < gx::kSpan; ++i) {
                        const float pair = (static_cast<float>(2 * (k0 + i)) + along) / 512.0f;
                        const float across = (static_cast<float>(line) + 0.5f) / 256.0f;
                        s[i] = down ? across : pair;
                        t[i] = down ? pair : across;
                    }
                    ASSERT_TRUE(gx::SampleDecodedAvx2(sampler, s, t, gx::kSpan, out));
                    for (int i = 0; i < gx::kSpan; ++i) {
                        const int k = k0 + i;
                        const gx::Rgba expected =
                            down ? Lerp(m.At(line, 2 * k), m.At(line, 2 * k + 1), w)
                                 : Lerp(m.At(2 * k, line), m.At(2 * k + 1, line), w);
                        if (Point(out, i) != expected && wrong++ == 0) {
                            firstWrong = "weight " + std::to_string(w) + ", line " +
                                         std::to_string(line) + ", pair " + std::to_string(k);
                        }
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0) << (down ? "down" : "across") << ", first at " << firstWrong;
    }
}

// Coordinates of a span in texels: scattered, along a row a step apart,
// on texel centres (across, down or both), all on one point, or with
// values no wrap meets (not finite, huge, past the floats' range once
// scaled, -0, next to whole texels).
void RandomSpan(Lcg& r, int kind, float width, float height, float* s, float* t) {
    const float x0 = r.Between(-1.5f * width, 2.5f * width);
    const float y0 = r.Between(-1.5f * height, 2.5f * height);
    const float steps[] = {0.0f, 1.0f / 64.0f, 0.125f, 0.5f, 1.0f, 2.5f};
    const float step = steps[r.Below(6)];
    const float slant = r.Below(2) == 0 ? 0.0f : r.Between(-0.3f, 0.3f);
    const float off = r.Between(0.0f, 1.0f);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              1.0e30f,
                              -1.0e30f,
                              -0.0f,
                              2.0e6f,
                              -2.0e6f,
                              std::numeric_limits<float>::max(),
                              -std::numeric_limits<float>::max(),
                              std::nextafter(1.0f, 0.0f),
                              std::nextafter(0.0f, -1.0f)};
    for (int i = 0; i < gx::kSpan; ++i) {
        float x = 0.0f, y = 0.0f;
        switch (kind) {
            case 0:
                x = r.Between(-1.5f * width, 2.5f * width);
                y = r.Between(-1.5f * height, 2.5f * height);
                break;
            case 1:
                x = x0 + step * static_cast<float>(i);
                y = y0 + slant * static_cast<float>(i);
                break;
            case 2:
                x = std::floor(x0) + static_cast<float>(i) + (r.Below(2) ? 0.5f : off);
                y = std::floor(y0) + static_cast<float>(i / 8) + (r.Below(2) ? 0.5f : off);
                break;
            case 3:
                x = x0;
                y = y0;
                break;
            default:
                x = x0 + static_cast<float>(i) * 0.25f;
                y = y0;
                break;
        }
        s[i] = x / width;
        t[i] = y / height;
        if (kind == 4 && r.Below(3) == 0) {
            (r.Below(2) ? s : t)[i] = specials[r.Below(std::size(specials))];
        }
    }
}

struct RandomMapCase {
    int width, height;
    uint32_t row;  // texels a decoded row (whole tiles across)
};

const RandomMapCase kRandomMaps[] = {{1, 1, 8},       {3, 5, 4},    {4, 4, 4},     {8, 8, 8},
                                     {20, 12, 24},    {64, 32, 64}, {100, 7, 100}, {640, 448, 640},
                                     {2048, 2, 2048}, {1, 2048, 4}};

void Randomise(DecodedMap& m, Lcg& r) {
    for (gx::Rgba& texel : m.texels) {
        const uint32_t v = r.Next() ^ (r.Next() << 16);
        texel = gx::Rgba{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                         static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    }
}

// The filter against its former form (each half of the points widened,
// two multiplies a lerp), in every wrap and filter, row loads and gathers.
TEST(GxSamplerAvx2, RandomSpansGiveTheFormerFiltersTexels) {
    if (!gx::UseAvx2()) {
        GTEST_SKIP() << "no AVX2";
    }
    Lcg r{2024};
    alignas(32) float s[gx::kSpan], t[gx::kSpan];
    alignas(32) uint8_t own[4][gx::kSpan], gathered[4][gx::kSpan], former[4][gx::kSpan];
    for (const RandomMapCase& c : kRandomMaps) {
        DecodedMap m(c.width, c.height, c.row);
        Randomise(m, r);
        const gx::DecodedSampler sampler = m.Sampler();
        for (int span = 0; span < 3000; ++span) {
            m.map.wrapS = static_cast<uint8_t>(r.Below(3));
            m.map.wrapT = static_cast<uint8_t>(r.Below(3));
            m.map.magFilter = m.map.minFilter = static_cast<uint8_t>(r.Below(2));
            RandomSpan(r, span % 5, static_cast<float>(c.width), static_cast<float>(c.height), s,
                       t);
            ASSERT_TRUE(gx::SampleDecodedWordsAvx2(sampler, s, t, gx::kSpan, former));
            ASSERT_TRUE(gx::SampleDecodedAvx2(sampler, s, t, gx::kSpan, own));
            ASSERT_TRUE(gx::SampleDecodedGatheredAvx2(sampler, s, t, gx::kSpan, gathered));
            for (int i = 0; i < gx::kSpan; ++i) {
                ASSERT_EQ(Point(own, i), Point(former, i))
                    << c.width << " x " << c.height << ", wraps " << int{m.map.wrapS} << " "
                    << int{m.map.wrapT} << ", filter " << int{m.map.magFilter} << ", span " << span
                    << ", point " << i << " at " << s[i] << ", " << t[i];
                ASSERT_EQ(Point(gathered, i), Point(former, i))
                    << c.width << " x " << c.height << ", span " << span << ", point " << i;
            }
        }
    }
}

// Eight points on two levels blended by weights from 0 to 256, and on one
// level alone: the former form's texels.
TEST(GxSamplerAvx2, RandomLevelBlendsGiveTheFormerFiltersTexels) {
    if (!gx::UseAvx2()) {
        GTEST_SKIP() << "no AVX2";
    }
    Lcg r{77};
    DecodedMap base(64, 32, 64), half(32, 16, 32);
    Randomise(base, r);
    Randomise(half, r);
    gx::DecodedSampler sampler = base.Sampler();
    sampler.lod = true;
    sampler.levelTexels[2] = base.texels.data();
    sampler.levelRow[2] = base.row;
    sampler.levelWidth[2] = base.map.width;
    sampler.levelHeight[2] = base.map.height;
    sampler.levelTexels[3] = half.texels.data();
    sampler.levelRow[3] = half.row;
    sampler.levelWidth[3] = half.map.width;
    sampler.levelHeight[3] = half.map.height;
    alignas(32) float s[gx::kSpan], t[gx::kSpan];
    alignas(32) int32_t weights[8];
    alignas(32) uint8_t own[4][gx::kSpan], former[4][gx::kSpan];
    for (int span = 0; span < 4000; ++span) {
        base.map.wrapS = static_cast<uint8_t>(r.Below(3));
        base.map.wrapT = static_cast<uint8_t>(r.Below(3));
        const bool linear = r.Below(2) != 0;
        RandomSpan(r, span % 5, 64.0f, 32.0f, s, t);
        for (int32_t& w : weights) {
            // Now and then the ends of the range.
            const uint32_t pick = r.Below(8);
            w = pick == 0 ? 0 : pick == 1 ? 256 : static_cast<int32_t>(r.Below(257));
        }
        const int32_t next = span % 4 == 0 ? -1 : 3;
        const int first = 8 * static_cast<int>(r.Below(4));
        ASSERT_TRUE(gx::SampleLevelsWordsAvx2(sampler, s + first, t + first, 2, next, weights,
                                              linear, former, first));
        ASSERT_TRUE(gx::SampleLevelsAvx2(sampler, s + first, t + first, 2, next, weights, linear,
                                         own, first));
        for (int i = first; i < first + 8; ++i) {
            ASSERT_EQ(Point(own, i), Point(former, i))
                << "span " << span << ", point " << i << ", weight " << weights[i - first]
                << ", next " << next << ", linear " << linear;
        }
    }
}

// The texels a tiled span's points reach (the ranges of tiles decoded
// before the filter reads them), eight points at a time, against the way
// before, one axis at a time: spans of every length over every kind of
// coordinates, both filters, the points past the span's end holding values
// that would widen the ranges if they were read.
TEST(GxSamplerAvx2, SpanReachGivesTheFormerRanges) {
    if (!gx::UseAvx2()) {
        GTEST_SKIP() << "no AVX2";
    }
    Lcg r{4242};
    alignas(32) float s[gx::kSpan], t[gx::kSpan];
    const float beyond[] = {std::numeric_limits<float>::quiet_NaN(), 1.0e30f, -1.0e30f, 5.0f};
    int unknown = 0;
    for (const RandomMapCase& c : kRandomMaps) {
        const auto width = static_cast<float>(c.width), height = static_cast<float>(c.height);
        for (int span = 0; span < 4000; ++span) {
            RandomSpan(r, span % 5, width, height, s, t);
            const int count = 1 + static_cast<int>(r.Below(gx::kSpan));
            for (int i = count; i < gx::kSpan; ++i) {
                s[i] = beyond[r.Below(std::size(beyond))];
                t[i] = beyond[r.Below(std::size(beyond))];
            }
            const bool linear = r.Below(2) != 0;
            gx::UseFormerSpanSampling(true);
            const gx::SpanReach former = gx::ReachOfSpan(s, t, count, width, height, linear);
            gx::UseFormerSpanSampling(false);
            const gx::SpanReach own = gx::ReachOfSpan(s, t, count, width, height, linear);
            ASSERT_EQ(own.known, former.known) << c.width << " x " << c.height << ", span " << span;
            unknown += former.known ? 0 : 1;
            ASSERT_EQ((std::vector<int32_t>{own.lowS, own.highS, own.lowT, own.highT}),
                      (std::vector<int32_t>{former.lowS, former.highS, former.lowT, former.highT}))
                << c.width << " x " << c.height << ", span " << span << " of " << count
                << " points, linear " << linear;
        }
    }
    // Some spans reached past the floats' range once scaled.
    EXPECT_GT(unknown, 0);
}

// Log2Avx2 lies within half of kLog2Margin of log2f (the other half covers
// the rounding of the margin's ends): every mantissa of the octaves the
// choices mostly meet, and a stride over all the normal floats.
TEST(GxSamplerAvx2, ApproximateLogarithmStaysWithinTheMargin) {
    if (!gx::UseAvx2()) {
        GTEST_SKIP() << "no AVX2";
    }
    float worst = 0.0f, worstAt = 0.0f;
    alignas(32) float in[8], out[8];
    auto check = [&](uint32_t first, uint32_t end, uint32_t step) {
        for (uint32_t bits = first; bits < end;) {
            for (float& v : in) {
                std::memcpy(&v, &bits, sizeof v);
                bits = bits + step < end ? bits + step : first;
            }
            gx::Log2Avx2(in, out);
            for (int i = 0; i < 8; ++i) {
                const float error = std::fabs(out[i] - std::log2(in[i]));
                if (!(error <= worst)) {
                    worst = error;
                    worstAt = in[i];
                }
            }
            if (bits == first) {
                break;
            }
        }
    };
    for (const float octave : {0.5f, 1.0f, 2.0f, 64.0f}) {
        uint32_t bits = 0;
        std::memcpy(&bits, &octave, sizeof bits);
        check(bits, bits + (1u << 23), 1);
    }
    check(0x00800000u, 0x7F800000u, 251);
    EXPECT_LE(worst, gx::kLog2Margin / 2) << "at " << worstAt;
}

}  // namespace

#endif
