// The texture unit on one mip level: nearest and bilinear filters with the
// repeat and clamp wraps, and the level of detail with its bias, bias clamp
// and edge mode.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gx/texture_sampler.h"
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
