// The character texture sources: palettes laid out in the recolouring bands,
// pictures painted by band and shade, and the mistakes the writer refuses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "char_textures.h"

namespace {

TEST(CharTextures, PalettesFollowTheRecolouringBands) {
    std::vector<chartex::CharTexture> textures;
    std::string error;
    ASSERT_TRUE(
        chartex::ParseTextures("texture body_x 4 2\nsecondary 525252\nprimary FF0000\n"
                               "skin 00FF00\nfixed 123456 ABCDEF\nfill primary 63\n"
                               "rect 1 1 2 1 fixed 1\nrect 3 0 9 9 skin 0\nend\n",
                               textures, &error))
        << error;
    ASSERT_EQ(textures.size(), 1u);
    const std::vector<uint32_t> palette = chartex::BandPalette(textures[0]);
    ASSERT_EQ(palette.size(), 256u);
    EXPECT_EQ(palette[63], 0x525252u) << "the band's lightest shade is its colour";
    EXPECT_EQ(palette[0], 0x131313u) << "shade 0 is 19/82 of it";
    EXPECT_EQ(palette[64 + 63], 0xFF0000u);
    EXPECT_EQ(palette[128 + 63], 0x00FF00u);
    EXPECT_EQ(palette[196], 0x123456u);
    EXPECT_EQ(palette[197], 0xABCDEFu);
    EXPECT_EQ(palette[198], 0u);
    // Rows from the top; a rectangle past the edge is cut.
    EXPECT_EQ(textures[0].indices, (std::vector<uint8_t>{127, 127, 127, 128, 127, 197, 197, 128}));
}

TEST(CharTextures, RefusesWhatTheGameCouldNotRecolour) {
    const struct {
        const char* text;
        const char* why;
    } kCases[] = {
        {"texture hair_x 4 4\nend\n", "begins with head, body, legs or shoe"},
        {"texture head 4 4\nend\n", "begins with head, body, legs or shoe"},
        {"texture head_x 0 4\nend\n", "sides 1 to 512"},
        {"texture head_x 4 4\nfill primary 64\nend\n", "SHADE 0-63"},
        {"texture head_x 4 4\nfill fixed 0\nend\n", "fixed colour given above"},
        {"texture head_x 4 4\nfill glitter 1\nend\n", "BAND is"},
        {"texture head_x 4 4\nskin F0C0A\nend\n", "skin RRGGBB"},
        {"fill primary 1\n", "outside a texture"},
        {"texture head_x 4 4\n", "has no end"},
        {"texture head_x 4 4\nend\ntexture head_x 2 2\nend\n", "twice"},
        {"# nothing\n", "no texture"},
    };
    for (const auto& c : kCases) {
        std::vector<chartex::CharTexture> textures;
        std::string error;
        EXPECT_FALSE(chartex::ParseTextures(c.text, textures, &error)) << c.text;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.text << " gave: " << error;
    }
}

}  // namespace
