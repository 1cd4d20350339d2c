// Maps too large to decode whole: the texture cache's tile-at-a-time
// decoding against the texel-by-texel fetch, and the span samplers that
// decode the tiles a span reaches against the per-point sampler over the
// image's memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gx/texture_cache.h"
#include "gx/texture_decoder.h"
#include "gx/texture_sampler.h"
#include "gx/texture_sampler_avx2.h"
#include "gx/vector_level.h"
#include "gx_fixture.h"

namespace {

// Every format with a tile shape: textures, copy formats and depth.
const uint32_t kTileFormats[] = {0x0,  0x1,  0x2,  0x3,  0x4,  0x5,  0x6,  0x8,
                                 0x9,  0xA,  0xE,  0x11, 0x13, 0x16, 0x20, 0x22,
                                 0x23, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C};

// Each tile of an image of 20 × 12 texels (part tiles at the right and
// bottom), decoded a tile at a time, holds FetchTexel's texels; with the
// memory cut short inside a tile and none at all, and each palette format.
TEST(GxTiledSampler, ATileDecodedWholeHoldsTheFetchedTexels) {
    constexpr uint32_t kWidth = 20, kHeight = 12;
    for (const uint32_t format : kTileFormats) {
        for (uint8_t tlutFormat = 0; tlutFormat < 3; ++tlutFormat) {
            const gx::TileShape shape = gx::TileShapeOf(format);
            ASSERT_NE(shape.bytes, 0u) << format;
            const uint32_t size = gx::LevelSize(format, kWidth, kHeight);
            const std::vector<uint8_t> bytes = LcgBytes(size, format * 7 + tlutFormat);
            gx::Tlut tlut;
            tlut.format = tlutFormat;
            tlut.entries = 256;
            for (uint32_t i = 0; i < 256; ++i) {
                tlut.data[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
            }
            const uint32_t across = (kWidth + shape.width - 1) / shape.width;
            const uint32_t down = (kHeight + shape.height - 1) / shape.height;
            for (const size_t available :
                 {size_t{size}, size_t{size} - shape.bytes / 2 - 3, size_t{0}}) {
                SCOPED_TRACE(::testing::Message()
                             << "format " << format << ", palette " << int{tlutFormat} << ", "
                             << available << " bytes");
                gx::TextureImage image;
                image.data = available == 0 ? nullptr : bytes.data();
                image.size = available;
                image.format = format;
                image.width = kWidth;
                image.height = kHeight;
                image.tlut = &tlut;
                const size_t stride = across * shape.width + 3;
                std::vector<gx::Rgba> texels(stride * down * shape.height, gx::Rgba{1, 2, 3, 4});
                for (uint32_t tile = 0; tile < across * down; ++tile) {
                    const uint32_t s0 = tile % across * shape.width;
                    const uint32_t t0 = tile / across * shape.height;
                    gx::DecodeTileTexels(image, tile, texels.data() + t0 * stride + s0, stride);
                }
                for (uint32_t t = 0; t < down * shape.height; ++t) {
                    for (uint32_t s = 0; s < across * shape.width; ++s) {
                        ASSERT_EQ(texels[t * stride + s], gx::FetchTexel(image, s, t))
                            << s << ", " << t;
                    }
                    // Past the tiles' width nothing is written.
                    ASSERT_EQ(texels[t * stride + stride - 1], (gx::Rgba{1, 2, 3, 4}));
                }
            }
        }
    }
}

// A table row's test name: the letters and digits of its own name.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.name; *p != 0; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) {
            name += *p;
        }
    }
    return name;
}

// The image over `bytes` and the map of that size, format and wraps.
void DescribeMap(const std::vector<uint8_t>& bytes, uint32_t format, uint16_t width,
                 uint16_t height, uint8_t wrapS, uint8_t wrapT, gx::TextureImage& image,
                 gx::TextureMap& map) {
    image.data = bytes.data();
    image.size = bytes.size();
    image.format = format;
    image.width = width;
    image.height = height;
    map.width = width;
    map.height = height;
    map.format = static_cast<uint8_t>(format);
    map.wrapS = wrapS;
    map.wrapT = wrapT;
}

struct TiledMapCase {
    const char* name;
    uint32_t format;
    uint16_t width, height;
    uint8_t wrapS, wrapT;  // 0 clamp, 1 repeat, 2 mirror
    uint8_t magFilter, minFilter;
    bool mipmapped;
    float spread;  // how far the coordinates stray around the map
};

const TiledMapCase kTiledMapCases[] = {
    {"a copy's size, bilinear, clamped", 0x4, 640, 448, 0, 0, 1, 1, false, 1.2f},
    {"a copy's size, nearest, repeated", 0x4, 640, 448, 1, 1, 0, 0, false, 3.0f},
    {"RGBA8 256 square, mirrored", 0x6, 256, 256, 2, 2, 1, 1, false, 3.0f},
    {"RGB5A3 not a power of two, repeat and clamp", 0x5, 300, 200, 1, 0, 1, 1, false, 2.0f},
    {"I4 tall, repeated, both filters", 0x0, 64, 1024, 1, 1, 1, 0, false, 2.0f},
    {"mipmapped RGB565 512, trilinear", 0x4, 512, 512, 1, 1, 1, 5, true, 8.0f},
    {"mipmapped RGBA8 256 × 512, nearest levels, clamped", 0x6, 256, 512, 0, 0, 1, 3, true, 30.0f},
    {"mipmapped CMPR 1024 × 256, mirrored", 0xE, 1024, 256, 2, 1, 1, 5, true, 4.0f},
    {"RGB565 not a power of two, mirrored far out", 0x4, 600, 330, 2, 2, 1, 1, false, 3000.0f},
    {"mipmapped I8 300 × 180, mirror and repeat", 0x1, 300, 180, 2, 1, 1, 5, true, 50.0f},
};

class GxTiledSamplerMaps : public ::testing::TestWithParam<TiledMapCase> {};

uint32_t TiledMemorySize(const TiledMapCase& c) {
    uint32_t size = 0;
    uint32_t w = c.width, h = c.height;
    for (int level = 0; level < (c.mipmapped ? 11 : 1); ++level) {
        size += gx::LevelSize(c.format, w, h);
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    return size;
}

// Spans of random length over random places of the map (some with
// coordinates that are not finite or very large) give the per-point
// sampler's texels over the image's memory; after the memory changes and
// the cache is bound at a new epoch, the new texels.
TEST_P(GxTiledSamplerMaps, SpansGiveThePerPointSamplersTexels) {
    const TiledMapCase& c = GetParam();
    std::vector<uint8_t> bytes = LcgBytes(TiledMemorySize(c), c.width + c.format);
    gx::TextureImage image;
    gx::TextureMap map;
    DescribeMap(bytes, c.format, c.width, c.height, c.wrapS, c.wrapT, image, map);
    map.magFilter = c.magFilter;
    map.minFilter = c.minFilter;
    map.mipmapped = c.mipmapped;
    map.maxLod = 10.0f;
    gx::TextureCache cache;
    Lcg r{17};
    alignas(32) float coords[6][gx::kSpan];
    alignas(32) uint8_t out[4][gx::kSpan];
    for (uint64_t epoch = 1; epoch <= 2; ++epoch) {
        cache.Bind(image, epoch);
        gx::DecodedSampler sampler;
        ASSERT_TRUE(gx::PrepareTiledSampler(map, cache, sampler));
        ASSERT_EQ(sampler.lod, gx::NeedsLod(map));
        int checked = 0;
        for (int span = 0; span < 400; ++span) {
            const int count = 1 + static_cast<int>(r.Below(gx::kSpan));
            // A span along a line, as a triangle's row reads the map.
            const float s0 = r.Between(0.5f - c.spread, 0.5f + c.spread);
            const float t0 = r.Between(0.5f - c.spread, 0.5f + c.spread);
            const float ds = r.Between(-0.02f, 0.02f), dt = r.Between(-0.01f, 0.01f);
            const float scale = r.Between(0.0f, 0.05f);
            for (int i = 0; i < gx::kSpan; ++i) {
                coords[0][i] = s0 + ds * static_cast<float>(i);
                coords[1][i] = t0 + dt * static_cast<float>(i);
                coords[2][i] = coords[0][i] + scale;  // one right
                coords[3][i] = coords[1][i] + scale * 0.3f;
                coords[4][i] = coords[0][i] - scale * 0.2f;  // one down
                coords[5][i] = coords[1][i] + scale;
            }
            if (span % 50 == 7) {
                coords[0][0] = std::numeric_limits<float>::quiet_NaN();
                coords[1][count - 1] = std::numeric_limits<float>::infinity();
                coords[0][count / 2] = 3.0e30f;
            }
            gx::LodSpan lodSpan{coords[0], coords[1], coords[2], coords[3], coords[4], coords[5]};
            if (sampler.lod) {
                gx::SampleDecodedLodSpan(sampler, lodSpan, count, out);
            } else {
                gx::DecodeSpanTexels(sampler, coords[0], coords[1], count);
                gx::SampleDecoded(sampler, coords[0], coords[1], count, out);
            }
            for (int i = 0; i < count; ++i) {
                const float s = coords[0][i], t = coords[1][i];
                float lod = 0.0f;
                if (sampler.lod) {
                    lod =
                        gx::ComputeLod(map, gx::TexDerivatives{coords[2][i] - s, coords[3][i] - t,
                                                               coords[4][i] - s, coords[5][i] - t});
                }
                const gx::Rgba expected = gx::SampleTexture(map, image, s, t, lod);
                ASSERT_EQ((gx::Rgba{out[0][i], out[1][i], out[2][i], out[3][i]}), expected)
                    << "epoch " << epoch << ", span " << span << ", point " << i << " at " << s
                    << ", " << t << " (level of detail " << lod << ")";
                ++checked;
            }
        }
        EXPECT_GT(checked, 4000);
        // The memory changes (a copy into it): the next binding reads it.
        for (uint8_t& b : bytes) {
            b = static_cast<uint8_t>(b * 5 + 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, GxTiledSamplerMaps, ::testing::ValuesIn(kTiledMapCases),
                         CaseName<TiledMapCase>);

// Mipmapped maps small enough to decode whole, sampled by spans whose level
// of detail grows along them, so that eights of points read two levels and
// later eights of the span one again: the per-point sampler's texels, with
// the span's eights after a mixed one taken eight at a time and (the way
// before) four at a time.
TEST(GxTiledSampler, SpansCrossingLevelsGiveThePerPointSamplersTexels) {
    struct Case {
        uint32_t format;
        uint16_t width, height;
        uint8_t wrap, minFilter;
    };
    const Case cases[] = {{0x6, 32, 32, 0, 3}, {0x4, 64, 64, 1, 5}, {0x1, 32, 16, 2, 3}};
    for (const Case& c : cases) {
        TiledMapCase sizes{};
        sizes.format = c.format;
        sizes.width = c.width;
        sizes.height = c.height;
        sizes.mipmapped = true;
        const std::vector<uint8_t> bytes = LcgBytes(TiledMemorySize(sizes), c.width + c.minFilter);
        gx::TextureImage image;
        gx::TextureMap map;
        DescribeMap(bytes, c.format, c.width, c.height, c.wrap, c.wrap, image, map);
        map.magFilter = 1;
        map.minFilter = c.minFilter;
        map.mipmapped = true;
        map.maxLod = 10.0f;
        map.lodBias = -0.8f;
        gx::TextureCache cache;
        cache.Bind(image, 1);
        gx::DecodedSampler sampler;
        ASSERT_TRUE(gx::PrepareDecodedSampler(map, cache, sampler));
        ASSERT_TRUE(sampler.lod);
        Lcg r{c.format + 3u};
        alignas(32) float coords[6][gx::kSpan];
        alignas(32) uint8_t own[4][gx::kSpan], former[4][gx::kSpan];
        int mixed = 0;
        for (int span = 0; span < 600; ++span) {
            // The pixel's footprint grows from `scale` texels by `growth`
            // a point: from magnified to a few levels down.
            const float s0 = r.Between(-0.5f, 1.5f), t0 = r.Between(-0.5f, 1.5f);
            const float ds = r.Between(-0.03f, 0.03f), dt = r.Between(-0.01f, 0.01f);
            const float scale = r.Between(0.2f, 3.0f) / c.width;
            const float growth = r.Between(0.0f, 0.4f) / c.width;
            int lastLevel = -1;
            bool crossed = false;
            for (int i = 0; i < gx::kSpan; ++i) {
                const float footprint = scale + growth * static_cast<float>(i);
                coords[0][i] = s0 + ds * static_cast<float>(i);
                coords[1][i] = t0 + dt * static_cast<float>(i);
                coords[2][i] = coords[0][i] + footprint;
                coords[3][i] = coords[1][i];
                coords[4][i] = coords[0][i];
                coords[5][i] = coords[1][i] + footprint;
                const int level = static_cast<int>(std::floor(std::log2(footprint * c.width)));
                crossed = crossed || (i % 8 != 0 && lastLevel != level && i < 24);
                lastLevel = level;
            }
            mixed += crossed ? 1 : 0;
            const int count = gx::kSpan - static_cast<int>(r.Below(8));
            const gx::LodSpan lodSpan{coords[0], coords[1], coords[2],
                                      coords[3], coords[4], coords[5]};
            gx::UseFormerSpanSampling(true);
            gx::SampleDecodedLodSpan(sampler, lodSpan, count, former);
            gx::UseFormerSpanSampling(false);
            gx::SampleDecodedLodSpan(sampler, lodSpan, count, own);
            for (int i = 0; i < count; ++i) {
                const float s = coords[0][i], t = coords[1][i];
                const float lod =
                    gx::ComputeLod(map, gx::TexDerivatives{coords[2][i] - s, coords[3][i] - t,
                                                           coords[4][i] - s, coords[5][i] - t});
                const gx::Rgba texel{own[0][i], own[1][i], own[2][i], own[3][i]};
                ASSERT_EQ(texel, gx::SampleTexture(map, image, s, t, lod))
                    << "format " << c.format << ", span " << span << ", point " << i
                    << " (level of detail " << lod << ")";
                ASSERT_EQ(texel, (gx::Rgba{former[0][i], former[1][i], former[2][i], former[3][i]}))
                    << "format " << c.format << ", span " << span << ", point " << i;
            }
        }
        EXPECT_GT(mixed, 100) << "format " << c.format;
    }
}

}  // namespace

namespace {

// Spans whose points lie on texel centres across, down or both (a copy
// drawn back one to one), where the bilinear filter's weights are zero
// for whole groups of points, next to spans off the centres: the per-point
// sampler's texels, at each vector level.
TEST(GxTiledSampler, PointsOnTexelCentresGiveThePerPointSamplersTexels) {
    constexpr uint32_t kWidth = 512, kHeight = 256;  // centres exact in floats
    std::vector<uint8_t> bytes = LcgBytes(gx::LevelSize(0x6, kWidth, kHeight), 91);
    gx::TextureImage image;
    image.data = bytes.data();
    image.size = bytes.size();
    image.format = 0x6;
    image.width = kWidth;
    image.height = kHeight;
    for (const bool baseline : {false, true}) {
        gx::UseBaselineVectors(baseline);
        for (const uint8_t wrap : {uint8_t{0}, uint8_t{1}}) {
            gx::TextureMap map;
            map.width = kWidth;
            map.height = kHeight;
            map.format = 0x6;
            map.wrapS = map.wrapT = wrap;
            map.magFilter = map.minFilter = 1;
            gx::TextureCache cache;
            cache.Bind(image, 1);
            gx::DecodedSampler sampler;
            ASSERT_TRUE(gx::PrepareTiledSampler(map, cache, sampler));
            Lcg r{wrap + 5u};
            alignas(32) float s[gx::kSpan], t[gx::kSpan];
            alignas(32) uint8_t out[4][gx::kSpan];
            for (int span = 0; span < 200; ++span) {
                // 0: centres both ways, 1: across only, 2: down only, 3: neither.
                const int kind = span % 4;
                const int x0 = static_cast<int>(r.Below(kWidth + 40)) - 20;
                const int y0 = static_cast<int>(r.Below(kHeight + 40)) - 20;
                const float off = r.Between(0.05f, 0.95f);
                for (int i = 0; i < gx::kSpan; ++i) {
                    const float across = kind == 0 || kind == 1 ? 0.5f : off;
                    const float down = kind == 0 || kind == 2 ? 0.5f : off;
                    s[i] = (static_cast<float>(x0 + i) + across) / kWidth;
                    t[i] = (static_cast<float>(y0 + i / 8) + down) / kHeight;
                }
                const int count = 1 + static_cast<int>(r.Below(gx::kSpan));
                gx::DecodeSpanTexels(sampler, s, t, count);
                gx::SampleDecoded(sampler, s, t, count, out);
                for (int i = 0; i < count; ++i) {
                    ASSERT_EQ((gx::Rgba{out[0][i], out[1][i], out[2][i], out[3][i]}),
                              gx::SampleTexture(map, image, s[i], t[i], 0.0f))
                        << (baseline ? "baseline, " : "") << "wrap " << int{wrap} << ", span "
                        << span << ", point " << i;
                }
            }
        }
    }
    gx::UseBaselineVectors(false);
}

}  // namespace

namespace {

struct RowSpanMap {
    const char* name;
    uint32_t format;
    uint16_t width, height;
    uint8_t wrapS, wrapT;
    uint8_t filter;  // 0 nearest, 1 bilinear
};

// Small maps decoded whole and large ones decoded a tile at a time; rows
// of whole tiles as wide as the map, wider than it (20 texels across in
// tiles of 8) and narrower than eight texels.
const RowSpanMap kRowSpanMaps[] = {
    {"RGB565 8 square, repeated", 0x4, 8, 8, 1, 1, 1},
    {"RGB565 8 square, repeated, nearest", 0x4, 8, 8, 1, 1, 0},
    {"RGB5A3 32 square, repeated", 0x5, 32, 32, 1, 1, 1},
    {"I8 20 x 12, mirrored and clamped", 0x1, 20, 12, 2, 0, 1},
    {"RGBA8 4 square, clamped", 0x6, 4, 4, 0, 0, 1},
    {"I8 a copy's size, clamped", 0x1, 640, 448, 0, 0, 1},
    {"RGBA8 320 x 224, repeated", 0x6, 320, 224, 1, 1, 1},
    {"RGBA8 320 x 224, clamped, nearest", 0x6, 320, 224, 0, 0, 0},
};

class GxRowSpans : public ::testing::TestWithParam<RowSpanMap> {};

// Spans of points a fraction of a texel to two and a half texels apart
// across (so that each eight's texels lie within eight texels of each
// other, within sixteen, or further), along a row or slanting across rows,
// over the whole map and past its edges: the per-point sampler's texels,
// and the texels of the same sampler gathering every texel.
TEST_P(GxRowSpans, SpansAlongRowsGiveThePerPointSamplersTexels) {
    const RowSpanMap& c = GetParam();
    const std::vector<uint8_t> bytes = LcgBytes(gx::LevelSize(c.format, c.width, c.height), 7);
    gx::TextureImage image;
    gx::TextureMap map;
    DescribeMap(bytes, c.format, c.width, c.height, c.wrapS, c.wrapT, image, map);
    map.magFilter = map.minFilter = c.filter;
    gx::TextureCache cache;
    cache.Bind(image, 1);
    gx::DecodedSampler sampler;
    const bool whole = gx::PrepareDecodedSampler(map, cache, sampler);
    ASSERT_TRUE(whole || gx::PrepareTiledSampler(map, cache, sampler));
    const float width = c.width, height = c.height;
    // Texels a point across: within eight, within sixteen, further apart.
    const float steps[] = {0.0f, 1.0f / 64.0f, 0.125f, 0.5f, 1.0f, 1.9f, 2.5f};
    Lcg r{c.width * 3u + c.filter};
    alignas(32) float s[gx::kSpan], t[gx::kSpan];
    alignas(32) uint8_t out[4][gx::kSpan], gathered[4][gx::kSpan];
    int checked = 0;
    for (int span = 0; span < 700; ++span) {
        const float step = steps[span % 7];
        // Along a row, on texel centres down, or slanting across rows.
        const int kind = span / 7 % 3;
        const float down = kind == 2 ? r.Between(-0.3f, 0.3f) : 0.0f;
        const float x0 = r.Between(-12.0f, width + 4.0f);
        const float y0 = kind == 1 ? std::floor(r.Between(-2.0f, height + 2.0f)) + 0.5f
                                   : r.Between(-2.0f, height + 2.0f);
        for (int i = 0; i < gx::kSpan; ++i) {
            s[i] = (x0 + step * static_cast<float>(i)) / width;
            t[i] = (y0 + down * static_cast<float>(i)) / height;
        }
        const int count = gx::kSpan - static_cast<int>(r.Below(4));
        if (!whole) {
            gx::DecodeSpanTexels(sampler, s, t, count);
        }
        gx::SampleDecoded(sampler, s, t, count, out);
        const bool vector = gx::SampleDecodedGatheredAvx2(sampler, s, t, count, gathered);
        for (int i = 0; i < count; ++i) {
            const gx::Rgba texel{out[0][i], out[1][i], out[2][i], out[3][i]};
            ASSERT_EQ(texel, gx::SampleTexture(map, image, s[i], t[i], 0.0f))
                << "span " << span << ", point " << i << " at " << s[i] * width << ", "
                << t[i] * height << " texels";
            if (vector) {
                ASSERT_EQ(texel, (gx::Rgba{gathered[0][i], gathered[1][i], gathered[2][i],
                                           gathered[3][i]}))
                    << "span " << span << ", point " << i;
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 20000);
}

INSTANTIATE_TEST_SUITE_P(Maps, GxRowSpans, ::testing::ValuesIn(kRowSpanMaps), CaseName<RowSpanMap>);

}  // namespace

#if defined(__x86_64__) && defined(__GNUC__)

namespace {

gx::Rgba Point(const uint8_t (*out)[gx::kSpan], int i) {
    return gx::Rgba{out[0][i], out[1][i], out[2][i], out[3][i]};
}

// The level-of-detail choice eight points at a time against the choice
// point by point (UseScalarLodChoice), through SampleDecodedLodSpan: every
// minification filter, biases with and without the clamp, level ranges,
// both measures, scale factors on and next to the steps of the choice
// (the blend weight's 1/256, the nearest level's halves, magnification)
// and ones that are not positive finite numbers or not normal. Each level's
// texels tell the choices apart: red the level's parity (0 or 255: every
// blend weight its own red), green the level, blue and alpha random (the
// filters).
TEST(GxSamplerAvx2, LevelChoicesEightAtATimeAreThePointByPointChoices) {
    if (!gx::UseAvx2()) {
        GTEST_SKIP() << "no AVX2";
    }
    struct Case {
        uint8_t minFilter, magFilter;
        bool mipmapped;
        float bias;
        bool biasClamp;
        float minLod, maxLod;
        bool edgeLod;
    };
    const Case cases[] = {
        {3, 1, true, -0.8f, false, 0.0f, 5.0f, true}, {5, 1, true, 0.0f, false, 0.0f, 5.0f, true},
        {4, 0, true, -0.8f, true, 0.5f, 4.0f, false}, {2, 1, true, 1.25f, false, 1.0f, 3.0f, false},
        {1, 0, false, 0.5f, false, 0.0f, 0.0f, true}, {5, 1, true, -3.5f, true, 0.0f, 10.0f, false},
        {4, 1, true, 3.9f, false, 2.0f, 2.0f, true},  {0, 1, false, -1.0f, true, 0.0f, 0.0f, false},
        {5, 0, true, 0.3f, true, 0.25f, 7.5f, false},
    };
    constexpr uint16_t kSide = 32;
    TiledMapCase sizes{};
    sizes.format = GX_TF_RGBA8;
    sizes.width = sizes.height = kSide;
    sizes.mipmapped = true;
    const std::vector<uint8_t> bytes = LcgBytes(TiledMemorySize(sizes), 5);
    Lcg r{31};
    std::vector<gx::Rgba> levels[gx::TextureCache::kMaxLevels];
    alignas(32) float coords[6][gx::kSpan];
    alignas(32) uint8_t own[4][gx::kSpan], scalar[4][gx::kSpan];
    int nearSteps = 0, left = 0, uniform = 0;
    for (const Case& c : cases) {
        gx::TextureImage image;
        gx::TextureMap map;
        DescribeMap(bytes, GX_TF_RGBA8, kSide, kSide, GX_REPEAT, GX_CLAMP, image, map);
        map.minFilter = c.minFilter;
        map.magFilter = c.magFilter;
        map.mipmapped = c.mipmapped;
        map.lodBias = c.bias;
        map.biasClamp = c.biasClamp;
        map.minLod = c.minLod;
        map.maxLod = c.maxLod;
        map.edgeLod = c.edgeLod;
        gx::TextureCache cache;
        cache.Bind(image, 1);
        gx::DecodedSampler sampler;
        ASSERT_TRUE(gx::PrepareDecodedSampler(map, cache, sampler));
        ASSERT_TRUE(sampler.lod);
        for (uint32_t n = 0; n < gx::TextureCache::kMaxLevels; ++n) {
            const int side = std::max(1, kSide >> n);
            levels[n].resize(static_cast<size_t>(side) * side);
            for (gx::Rgba& texel : levels[n]) {
                texel = gx::Rgba{static_cast<uint8_t>(n % 2 == 0 ? 0 : 255),
                                 static_cast<uint8_t>(n * 15), static_cast<uint8_t>(r.Next()),
                                 static_cast<uint8_t>(r.Next())};
            }
            sampler.levelTexels[n] = levels[n].data();
            sampler.levelRow[n] = static_cast<uint32_t>(side);
            sampler.levelWidth[n] = sampler.levelHeight[n] = side;
        }
        const float specials[] = {0.0f,
                                  std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::denorm_min(),
                                  1.0e-39f,
                                  1.0e-30f,
                                  3.0e38f};
        for (int span = 0; span < 4000; ++span) {
            // One span in three has its points' scale factors close
            // together (mostly one level and filter for the whole span).
            const bool close = span % 3 == 0;
            const float around = r.Between(-3.0f, 6.0f);
            for (int i = 0; i < gx::kSpan; ++i) {
                // A scale factor of `rho` texels along x alone: the edge
                // measure gives it exactly, the diagonal one times 1/sqrt 2.
                float rho = 0.0f;
                const uint32_t kind = close ? (r.Below(64) == 0 ? 7 : 6) : r.Below(8);
                if (kind < 5) {
                    // Next to a step: the biased level of detail a whole
                    // 1/256 (or a half, or 0), give or take a few units in
                    // the last place.
                    const float step =
                        static_cast<float>(static_cast<int>(r.Below(8 * 256)) - 3 * 256) / 256.0f;
                    rho = std::exp2(step - c.bias);
                    const int units = static_cast<int>(r.Below(9)) - 4;
                    for (int k = 0; k < std::abs(units); ++k) {
                        rho = std::nextafter(rho, units < 0 ? 0.0f : 1.0e30f);
                    }
                    if (!c.edgeLod) {
                        rho = rho * 1.41421356f;
                    }
                } else if (kind < 7) {
                    rho = std::exp2(close ? around + r.Between(0.0f, 0.05f)
                                          : r.Between(-12.0f, 12.0f));
                } else {
                    rho = specials[r.Below(std::size(specials))];
                }
                const float s = r.Between(-1.0f, 2.0f), t = r.Between(-1.0f, 2.0f);
                coords[0][i] = s;
                coords[1][i] = t;
                coords[2][i] = s + rho / kSide;
                coords[3][i] = t;
                coords[4][i] = s;
                coords[5][i] = t;
                if (kind == 7 && r.Below(2) == 0) {
                    // A right neighbour equal to the point: a scale factor of 0.
                    coords[2][i] = s;
                    coords[5][i] = t + rho / kSide;
                }
            }
            const gx::LodSpan lodSpan{coords[0], coords[1], coords[2],
                                      coords[3], coords[4], coords[5]};
            const int count = 1 + static_cast<int>(r.Below(gx::kSpan));
            gx::UseScalarLodChoice(true);
            gx::SampleDecodedLodSpan(sampler, lodSpan, count, scalar);
            gx::UseScalarLodChoice(false);
            gx::SampleDecodedLodSpan(sampler, lodSpan, count, own);
            for (int i = 0; i < count; ++i) {
                ASSERT_EQ(Point(own, i), Point(scalar, i))
                    << "filter " << int{c.minFilter} << ", bias " << c.bias << ", span " << span
                    << ", point " << i << ": right " << coords[2][i] - coords[0][i] << ", down "
                    << coords[5][i] - coords[1][i];
            }
            gx::LodChoices chosen;
            gx::ChooseLevelsAvx2(map, lodSpan, count, chosen);
            const uint32_t points = count == 32 ? ~0u : (1u << count) - 1;
            left += __builtin_popcount(~chosen.exact & points);
            nearSteps += count;
            uniform += chosen.uniform ? 1 : 0;
        }
    }
    // Every way of choosing ran: some points were left to the point-by-point
    // choice, most were not, and some spans read one level alone.
    EXPECT_GT(left, 0);
    EXPECT_LT(left, nearSteps / 4);
    EXPECT_GT(uniform, 1000);
}

}  // namespace

#endif

namespace {

struct WhereTheyLieMap {
    const char* name;
    uint32_t format;
    uint16_t width, height;
    uint8_t wrapS, wrapT;
    bool shortMemory;  // the memory ends inside the last tile
};

const WhereTheyLieMap kWhereTheyLieMaps[] = {
    {"I8 a copy's size, clamped", 0x1, 640, 448, 0, 0, false},
    {"RGBA8 320 x 224, repeated", 0x6, 320, 224, 1, 1, false},
    {"RGBA8 300 x 180, mirrored", 0x6, 300, 180, 2, 2, false},
    {"R8 copy 202 x 150, repeat and mirror", 0x28, 202, 150, 1, 2, false},
    {"I8 with its memory cut short", 0x1, 320, 224, 0, 0, true},
    {"RGBA8 with its memory cut short", 0x6, 320, 224, 1, 1, true},
};

class GxWhereTheyLie : public ::testing::TestWithParam<WhereTheyLieMap> {};

// Spans over grabs too large to decode whole, read from the level's bytes
// where each eight's texels lie within eight columns of a row and the next
// (one to one from any column, on texel centres and off them, magnified
// twice) and decoded from the first eight that does not (slanting across
// rows, minified, past the edges, so wrapped): the per-point sampler's
// texels both ways, each span on a cache of its own so that no texel is
// left decoded by another.
TEST_P(GxWhereTheyLie, SpansGiveThePerPointSamplersTexelsBothWays) {
    if (!gx::UseAvx2()) {
        GTEST_SKIP() << "no AVX2";
    }
    const WhereTheyLieMap& c = GetParam();
    std::vector<uint8_t> bytes =
        LcgBytes(gx::LevelSize(c.format, c.width, c.height) - (c.shortMemory ? 5 : 0), c.width);
    gx::TextureImage image;
    gx::TextureMap map;
    DescribeMap(bytes, c.format, c.width, c.height, c.wrapS, c.wrapT, image, map);
    map.magFilter = map.minFilter = 1;
    const float width = c.width, height = c.height;
    Lcg r{c.format * 7u + c.width};
    alignas(32) float s[gx::kSpan], t[gx::kSpan];
    alignas(32) uint8_t out[4][gx::kSpan];
    for (int span = 0; span < 300; ++span) {
        // 0 one to one on centres, 1 off them, 2 magnified twice, 3 half a
        // texel off across, 4 slanting, 5 minified; a sixth of each near
        // an edge.
        const int kind = span % 6;
        const bool edge = span / 6 % 6 == 0;
        const float step = kind == 2 ? 0.5f : kind == 5 ? 1.7f : 1.0f;
        const float x0 = edge ? width - r.Between(0.0f, 40.0f) : std::floor(r.Between(0.0f, width));
        const float y0 = edge ? r.Between(-1.0f, 1.0f) : std::floor(r.Between(0.0f, height));
        const float across = kind == 0 ? 0.5f : kind == 3 ? 1.0f : r.Between(0.0f, 1.0f);
        const float down = kind == 0 || kind == 3 ? 0.5f : r.Between(0.0f, 1.0f);
        for (int i = 0; i < gx::kSpan; ++i) {
            s[i] = (x0 + step * static_cast<float>(i) + across) / width;
            t[i] = (y0 + down + (kind == 4 ? 0.3f * static_cast<float>(i) : 0.0f)) / height;
        }
        const int count = span % 3 == 0 ? 1 + static_cast<int>(r.Below(gx::kSpan)) : gx::kSpan;
        for (const bool decoded : {false, true}) {
            gx::UseDecodedTiledSpans(decoded);
            gx::TextureCache cache;
            cache.Bind(image, 1);
            gx::DecodedSampler sampler;
            ASSERT_TRUE(gx::PrepareTiledSampler(map, cache, sampler));
            // Read where they lie exactly when the switch allows it and
            // the memory holds every tile.
            ASSERT_EQ(gx::ReadsEncodedTiles(sampler), !decoded && !c.shortMemory);
            gx::DecodeSpanTexels(sampler, s, t, count);
            gx::SampleDecoded(sampler, s, t, count, out);
            for (int i = 0; i < count; ++i) {
                ASSERT_EQ((gx::Rgba{out[0][i], out[1][i], out[2][i], out[3][i]}),
                          gx::SampleTexture(map, image, s[i], t[i], 0.0f))
                    << (decoded ? "decoded" : "where they lie") << ", span " << span << ", point "
                    << i << " at " << s[i] * width << ", " << t[i] * height << " texels";
            }
        }
    }
    gx::UseDecodedTiledSpans(false);
}

INSTANTIATE_TEST_SUITE_P(Maps, GxWhereTheyLie, ::testing::ValuesIn(kWhereTheyLieMaps),
                         CaseName<WhereTheyLieMap>);

}  // namespace
