// DXT1: the decoder's colours and modes, the endpoint search's special cases,
// the tile walk both ways, and agreement with the host texture unit's CMPR
// fetch on where every texel of a level lies.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/files/ByteOrder.h"
#include "gx/texture_decoder.h"
#include "render/shape/Dxt1.h"
#include "render/shape/TextureElement.h"
#include "shape_test_allocator.h"
#include "texture_fixture.h"

namespace KilnShape {
namespace {

using JX::Endian::big_get;
using JX::Endian::big_put;

// Quality 100 must give the same bytes as the explicit limits that Encode passes;
// LimitsAtQualityHundredMatchTheFullSearch checks this, so results of both routes can be compared.
constexpr int kQuality = 100;

// 8888 words as the library stores them: big-endian A R G B.
std::vector<unsigned char> Words(const std::vector<unsigned int>& words) {
    std::vector<unsigned char> bytes(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i) {
        big_put(bytes.data() + i * 4, words[i], 4);
    }
    return bytes;
}

// One encoded block: two 565 endpoints and four bytes of 2-bit indices, a byte for each row. The
// order of c0 and c1 carries the mode: c0 > c1 gives four opaque colours, otherwise index 2 is the
// half and index 3 is transparent.
struct Block {
    unsigned int c0, c1;
    unsigned char rows[4];
};

// Encodes w x h texels as one block. The row pitch is given in texels and equals w, because Words
// packs the rows without gaps.
Block Encode(const std::vector<unsigned int>& texels, int w, int h) {
    const std::vector<unsigned char> src = Words(texels);
    unsigned char out[8];
    EXPECT_EQ(TextureElement::DxtEncodeBlock(out, src.data(), static_cast<unsigned>(w), w, h, 30,
                                             10485700, 16, 0),
              1);
    return {static_cast<unsigned>(big_get(out, 2)),
            static_cast<unsigned>(big_get(out + 2, 2)),
            {out[4], out[5], out[6], out[7]}};
}

// The leftmost texel sits in the top two bits: 0x1B is 00 01 10 11, so x = 0 shifts by 6 and gives
// 0, and x = 3 shifts by 0 and gives 3.
unsigned int Index(const Block& b, int x, int y) {
    return b.rows[y] >> (6 - 2 * x) & 3u;
}

TEST(Dxt1Test, ColourExpansion) {
    EXPECT_EQ(Repeat565to8888(0xF800), 0xFFFF0000u);
    EXPECT_EQ(Repeat565to8888(0x07E0), 0xFF00FF00u);
    EXPECT_EQ(Repeat565to8888(0x001F), 0xFF0000FFu);
    // Each channel repeats its top bits below itself: red 10000 becomes 10000100, 0x84, and green
    // 100000 becomes 10000010, 0x82.
    EXPECT_EQ(Repeat565to8888(0x8410), 0xFF848284u);  // 10000 100000 10000
}

TEST(Dxt1Test, DecodesBothModes) {
    // c0 > c1: red and blue, interpolated 5:3 and 3:5; rows hold 0 1 2 3.
    unsigned char block[8] = {0xF8, 0x00, 0x00, 0x1F, 0x1B, 0x1B, 0x1B, 0x1B};
    unsigned char out[64];
    decodeRGB(out, 16, block);
    EXPECT_EQ(big_get(out, 4), 0xFFFF0000u);
    EXPECT_EQ(big_get(out + 4, 4), 0xFF0000FFu);
    EXPECT_EQ(big_get(out + 8, 4), 0xFF9F005Fu);  // (5 * 255) >> 3, (3 * 255) >> 3
    EXPECT_EQ(big_get(out + 12, 4), 0xFF5F009Fu);
    // Offset 48 + 12 is the last texel of the last row, which shows that rows step by the 16-byte
    // pitch.
    EXPECT_EQ(big_get(out + 48 + 12, 4), 0xFF5F009Fu);

    // Equal endpoints: three colours, index 2 the half, index 3 transparent black.
    const unsigned char equal[8] = {0x84, 0x10, 0x84, 0x10, 0x1B, 0, 0, 0};
    decodeRGB(out, 16, equal);
    EXPECT_EQ(big_get(out + 8, 4), 0xFF848284u);
    EXPECT_EQ(big_get(out + 12, 4), 0u);
    // c0 < c1: the half rounds down per channel.
    const unsigned char three[8] = {0x00, 0x00, 0xFF, 0xFF, 0x80, 0, 0, 0};
    // The first index byte 0x80 begins with index 2, the half of black and white: 255 / 2 gives
    // 127, 0x7F.
    decodeRGB(out, 16, three);
    EXPECT_EQ(big_get(out, 4), 0xFF7F7F7Fu);
}

TEST(Dxt1Test, EncoderSpecialCases) {
    const unsigned int clear = 0x00000000u;
    const unsigned int red = 0xFFF80000u;
    const unsigned int green = 0xFF00FC00u;

    // With no opaque texel left, the endpoints only have to keep c0 below c1, so that index 3,
    // here in all sixteen places, means transparent.
    Block b = Encode(std::vector<unsigned int>(16, 0x5FFFFFFFu), 4, 4);  // alpha 95
    EXPECT_EQ(b.c0, 0u);
    EXPECT_EQ(b.c1, 8u);
    for (unsigned char row : b.rows) {
        EXPECT_EQ(row, 0xFF);
    }

    b = Encode(std::vector<unsigned int>(16, 0x60F80000u), 4, 4);  // alpha 96 is opaque
    EXPECT_EQ(b.c0, 0xF800u);
    EXPECT_EQ(b.c1, 0xF800u);
    for (unsigned char row : b.rows) {
        EXPECT_EQ(row, 0);
    }

    std::vector<unsigned int> mixed(16, red);
    // Texel 1 is (1, 0) and texel 6 is (2, 1). Holes need the three-colour mode, so c0 is the
    // smaller value and red is reached through index 1.
    mixed[1] = mixed[6] = clear;
    b = Encode(mixed, 4, 4);
    EXPECT_EQ(b.c0, 0u);
    EXPECT_EQ(b.c1, 0xF800u);
    EXPECT_EQ(b.rows[0], 0x75);  // 1 3 1 1
    EXPECT_EQ(b.rows[1], 0x5D);  // 1 1 3 1

    // Two opaque colours: the larger 565 becomes c0 whichever came first.
    std::vector<unsigned int> two(16, green);
    two[5] = red;
    b = Encode(two, 4, 4);
    EXPECT_EQ(b.c0, 0xF800u);
    EXPECT_EQ(b.c1, 0x07E0u);
    EXPECT_EQ(Index(b, 1, 1), 0u);
    EXPECT_EQ(Index(b, 0, 0), 1u);

    // Colours apart only in their lowest three bits share one entry: one colour.
    std::vector<unsigned int> near(16, 0xFF808080u);
    // 0x87 >> 3 and 0x80 >> 3 are both 16. The merge looks at five bits for green as well,
    // although 565 has a sixth that would tell them apart, 33 against 32.
    near[3] = 0xFF878787u;
    b = Encode(near, 4, 4);
    EXPECT_EQ(b.c0, b.c1);
    EXPECT_EQ(b.rows[0], 0);
}

TEST(Dxt1Test, PairSearchKeepsEndpointsAndPicksNearest) {
    // Black, white and a mid grey: black and white as endpoints, grey between.
    std::vector<unsigned int> texels(16, 0xFF000000u);
    for (int i = 8; i < 16; ++i) {
        texels[i] = 0xFFFFFFFFu;
    }
    // 0x55 is 85. Between white as c0 and black as c1, index 3 decodes to 765 >> 3 = 95, which is
    // nearer than black at 0 or index 2 at 159.
    texels[4] = texels[5] = 0xFF555555u;
    Block b = Encode(texels, 4, 4);
    EXPECT_EQ(b.c0, 0xFFFFu);
    EXPECT_EQ(b.c1, 0x0000u);
    EXPECT_EQ(Index(b, 0, 0), 1u);
    EXPECT_EQ(Index(b, 0, 1), 3u);  // one third of the way from black
    EXPECT_EQ(Index(b, 2, 1), 1u);
    EXPECT_EQ(Index(b, 0, 2), 0u);

    // With a transparent texel the block switches to three colours: c0 <= c1.
    texels[15] = 0;
    // 0x7F is exactly the half that three-colour mode offers, so index 2 fits whichever endpoint
    // comes first.
    texels[4] = texels[5] = 0xFF7F7F7Fu;
    b = Encode(texels, 4, 4);
    EXPECT_LE(b.c0, b.c1);
    EXPECT_EQ(Index(b, 0, 1), 2u);
    EXPECT_EQ(Index(b, 3, 3), 3u);
}

TEST(Dxt1Test, NarrowBlocksClearTheirOutsidePositions) {
    Block b = Encode({0xFFF80000u, 0xFF0000F8u, 0xFFF80000u, 0xFF0000F8u}, 2, 2);
    // The high nibble holds columns 0 and 1 of the 2 x 2 block; columns 2 and 3 and the lower two
    // rows lie outside and must be 0.
    EXPECT_EQ(b.rows[0] & 0x0F, 0);
    EXPECT_EQ(b.rows[2], 0);
    EXPECT_EQ(b.rows[3], 0);
}

TEST(Dxt1Test, LimitsAtQualityHundredMatchTheFullSearch) {
    std::vector<unsigned int> texels(64);
    for (size_t i = 0; i < texels.size(); ++i) {
        texels[i] = 0xFF000000u | static_cast<unsigned>(i * 0x0A1B37u & 0xFFFFFF);
    }
    const std::vector<unsigned char> src = Words(texels);
    unsigned char a[32] = {};
    unsigned char b[32] = {};
    ASSERT_EQ(TextureElement::DxtEncodeData(a, src.data(), 8, 8, 30, kQuality), 1);
    ASSERT_EQ(TextureElement::GC_EncodeData(b, src.data(), 8, 8, 30, 10485700, 16, 0), 1);
    EXPECT_EQ(std::vector<unsigned char>(a, a + 32), std::vector<unsigned char>(b, b + 32));
    EXPECT_EQ(TextureElement::GC_EncodeData(b, src.data(), 8, 8, 22, 0, 0, 0), 0);
}

class Dxt1ElementTest : public ::testing::Test {
protected:
    shapetest::AllocatorScope scope;

    TextureElement Make(TexelType type, int w, int h, int mips) {
        return shapetest::MakeTexture(type, w, h, mips);
    }
};

// A picture with blocks of varied content: flat, two-tone, ramps, holes.
unsigned int Picture(int x, int y) {
    const unsigned int r = static_cast<unsigned>((x * 37 + y * 11) & 255);
    const unsigned int g = static_cast<unsigned>((x * y * 5) & 255);
    const unsigned int b = static_cast<unsigned>(((x / 4 + y / 4) & 1) * 200 + 20);
    // Alpha is 0 at (0, 0), (13, 0) and (11, 1), for example, yet (13, 0) still has a red of 225.
    // The encoder has to go by alpha, and the decoded word must be 0 as a whole.
    const unsigned int a = (x + 2 * y) % 13 == 0 ? 0u : 255u;
    return a << 24 | r << 16 | g << 8 | b;
}

TEST_F(Dxt1ElementTest, LevelsAgreeWithTheTextureUnitsFetch) {
    const int w = 24;
    const int h = 16;
    TextureElement source = Make(22, w, h, 1);
    ASSERT_TRUE(source);
    for (int level = 0; level < 2; ++level) {
        const int lw = source.LevelWidth(level);
        for (int y = 0; y < source.LevelHeight(level); ++y) {
            for (int x = 0; x < lw; ++x) {
                // The source is linear, so a texel's place is worked out from the level's own
                // width. Adding the level to x gives level 1 a different picture, so a mix-up of
                // levels shows.
                big_put(source.GetData() + source.LevelStart(level) + (y * lw + x) * 4,
                        Picture(x + level, y), 4);
            }
        }
    }
    TextureElement encoded = source.DxtEncode(30, kQuality, nullptr, 0);
    ASSERT_TRUE(encoded);
    EXPECT_TRUE(encoded.IsSwizzled());
    TextureElement decoded = encoded.DxtDecode(0);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.GetType(), 22);
    EXPECT_FALSE(decoded.IsSwizzled());

    for (int level = 0; level < 2; ++level) {
        // Level 1 is 12 texels wide, so its second 8 x 8 tile is only half used.
        const int lw = encoded.LevelWidth(level);
        const int lh = encoded.LevelHeight(level);
        const unsigned char* data = encoded.GetData() + encoded.LevelStart(level);
        gx::TextureImage image;
        image.data = data;
        image.size = static_cast<size_t>(TextureElement::LevelBytes(30, lw, lh));
        image.format = 0xE;
        image.width = static_cast<uint32_t>(lw);
        image.height = static_cast<uint32_t>(lh);
        const int dw = decoded.LevelWidth(level);
        for (int y = 0; y < lh; ++y) {
            for (int x = 0; x < lw; ++x) {
                const unsigned int ours = static_cast<unsigned>(
                    big_get(decoded.GetData() + decoded.LevelStart(level) + (y * dw + x) * 4, 4));
                const gx::Rgba unit =
                    gx::FetchTexel(image, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
                SCOPED_TRACE(testing::Message() << "level " << level << " at " << x << ", " << y);
                // Transparency and the endpoints agree exactly; the texture
                // unit interpolates in thirds where the library uses eighths.
                EXPECT_EQ(ours >> 24, unit.a);
                // The library's 5/8 and the texture unit's 2/3 differ by 1/24, and 255 / 24 is
                // 10.6, so 11 is the largest gap to expect.
                EXPECT_LE(std::abs(static_cast<int>(ours >> 16 & 255) - unit.r), 11);
                EXPECT_LE(std::abs(static_cast<int>(ours >> 8 & 255) - unit.g), 11);
                EXPECT_LE(std::abs(static_cast<int>(ours & 255) - unit.b), 11);
                // Transparent texels of the picture stay transparent.
                if ((Picture(x + level, y) >> 24) == 0) {
                    EXPECT_EQ(ours, 0u);
                }
            }
        }
    }
    ShapeElement::Destroy(decoded);
    ShapeElement::Destroy(encoded);
    ShapeElement::Destroy(source);
}

TEST_F(Dxt1ElementTest, TileWalkOrder) {
    // 12 x 4: two tiles, the second holding only its top-left block.
    std::vector<unsigned int> texels(48, 0xFF00FC00u);
    for (int y = 0; y < 4; ++y) {
        for (int x = 8; x < 12; ++x) {
            texels[static_cast<size_t>(y * 12 + x)] = 0xFFF80000u;
        }
    }
    const std::vector<unsigned char> src = Words(texels);
    // A tile is 8 x 8 texels: four 8-byte blocks, 32 bytes, in the order top-left, top-right,
    // bottom-left, bottom-right. The 0xEE filler shows that blocks outside the picture are not
    // written but still keep their place.
    std::vector<unsigned char> out(64, 0xEE);
    ASSERT_EQ(TextureElement::DxtEncodeData(out.data(), src.data(), 12, 4, 30, kQuality), 1);
    EXPECT_EQ(big_get(out.data(), 2), 0x07E0u);
    EXPECT_EQ(big_get(out.data() + 8, 2), 0x07E0u);   // top-right of the first tile
    EXPECT_EQ(out[16], 0xEE);                         // no bottom blocks
    EXPECT_EQ(big_get(out.data() + 32, 2), 0xF800u);  // second tile, top-left
    EXPECT_EQ(out[40], 0xEE);

    // 16 x 16: tile (1, 0) is bytes 32-63 of the level.
    TextureElement level = Make(30, 16, 16, 0);
    ASSERT_TRUE(level);
    // Only the two upper tiles are filled, blue then red, and index bytes of 0 make every texel in
    // them c0. The lower tiles are not set here, so only rows 0 to 7 are looked at.
    for (int b = 0; b < 8; ++b) {
        unsigned char* block = level.GetData() + b * 8;
        big_put(block, b < 4 ? 0x001Fu : 0xF800u, 2);
        big_put(block + 2, b < 4 ? 0x001Fu : 0xF800u, 2);
        big_put(block + 4, 0, 4);
    }
    TextureElement decoded = level.DxtDecode(0);
    ASSERT_TRUE(decoded);
    auto at = [&](int x, int y) {
        return static_cast<unsigned>(big_get(decoded.GetData() + (y * 16 + x) * 4, 4));
    };
    EXPECT_EQ(at(7, 7), 0xFF0000FFu);
    EXPECT_EQ(at(8, 0), 0xFFFF0000u);
    EXPECT_EQ(at(15, 7), 0xFFFF0000u);
    ShapeElement::Destroy(decoded);
    ShapeElement::Destroy(level);
}

TEST_F(Dxt1ElementTest, RefusesOtherTypes) {
    TextureElement rgb = Make(22, 8, 8, 0);
    ASSERT_TRUE(rgb);
    // A refusal here is an empty element, which tests false, while DxtDecodeAt is handed its
    // target by the caller and answers 0.
    EXPECT_FALSE(rgb.DxtDecode(0));
    EXPECT_FALSE(rgb.DxtEncode(22, kQuality, nullptr, 0));
    TextureElement other = Make(22, 8, 8, 0);
    EXPECT_EQ(rgb.DxtDecodeAt(other), 0);
    ShapeElement::Destroy(other);
    ShapeElement::Destroy(rgb);
}

TEST_F(Dxt1ElementTest, EncodesFromSwizzledAndOtherTypes) {
    TextureElement linear = Make(22, 8, 8, 0);
    ASSERT_TRUE(linear);
    for (int i = 0; i < 64; ++i) {
        big_put(linear.GetData() + i * 4, Picture(i % 8, i / 8) | 0xFF000000u, 4);
    }
    TextureElement reference = linear.DxtEncode(30, kQuality, nullptr, 0);
    TextureElement tiled = linear.Clone(0);
    // Tiling happens on the clone, so linear stays as it was and both encodings start from the
    // same picture.
    ASSERT_EQ(tiled.InPlaceSwizzle(), 1);
    TextureElement fromTiled = tiled.DxtEncode(30, kQuality, nullptr, 0);
    ASSERT_TRUE(reference);
    ASSERT_TRUE(fromTiled);
    EXPECT_EQ(std::vector<unsigned char>(reference.GetData(), reference.GetData() + 32),
              std::vector<unsigned char>(fromTiled.GetData(), fromTiled.GetData() + 32));

    // A 565 source passes through 8888 first; its colours are exact in 565.
    TextureElement wide = Make(20, 8, 8, 0);
    ASSERT_TRUE(wide);
    for (int i = 0; i < 64; ++i) {
        big_put(wide.GetData() + i * 2, i < 32 ? 0xF800u : 0x001Fu, 2);
    }
    TextureElement fromWide = wide.DxtEncode(30, kQuality, nullptr, 0);
    ASSERT_TRUE(fromWide);
    EXPECT_EQ(big_get(fromWide.GetData(), 2), 0xF800u);
    // The 32 red texels are rows 0 to 3 and the blue ones rows 4 to 7, so offset 16, the third
    // block, is the bottom-left one and blue.
    EXPECT_EQ(big_get(fromWide.GetData() + 16, 2), 0x001Fu);
    for (TextureElement e : {fromWide, wide, fromTiled, tiled, reference, linear}) {
        ShapeElement::Destroy(e);
    }
}

}  // namespace
}  // namespace KilnShape
