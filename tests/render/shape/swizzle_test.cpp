// The tiled texel order: whole-level swizzlers, element operations, palette
// unswizzling, and agreement with the graphics pipe's texture decoder.

#include <gtest/gtest.h>

#include <vector>

#include "core/files/ByteOrder.h"
#include "gx/texture_decoder.h"
#include "render/shape/Shape.h"
#include "shape_test_allocator.h"

namespace KilnShape {
namespace {

using LevelMover = int (*)(void*, const void*, int, int);

// Each depth is checked in three ways: a round trip through the two movers, a comparison of the
// tiled bytes with GetSwizzledPixelOffset, and, for 8 bits, a look at the bytes the mover must
// leave alone. The round trip alone would pass if both movers shared the same wrong order.
TEST(Swizzle, RoundTripsAndLeavesPartialTileBytesAlone) {
    struct Case {
        int bits;
        LevelMover swizzle;
        LevelMover unswizzle;
    };
    const Case cases[] = {
        {4, TextureElement::Swizzle4, TextureElement::Unswizzle4},
        {8, TextureElement::Swizzle8, TextureElement::Unswizzle8},
        {16, TextureElement::Swizzle16, TextureElement::Unswizzle16},
        {32, TextureElement::Swizzle32, TextureElement::Unswizzle32},
    };
    for (const Case& c : cases) {
        for (const auto& [w, h] : {std::pair{6, 6}, std::pair{13, 7}}) {
            // Rows are padded up to whole bytes: 13 texels of 4 bits are 52 bits, so 7 bytes with
            // a spare nibble. The comparison of `back` with `linear` covers that nibble too.
            const int rowBytes = (w * c.bits + 7) / 8;
            std::vector<unsigned char> linear(rowBytes * h);
            for (size_t i = 0; i < linear.size(); ++i) {
                // The step of 37 is odd, so a value comes back only after 256 bytes and a texel
                // moved to a nearby place shows up as a mismatch.
                linear[i] = static_cast<unsigned char>(i * 37 + 11);
            }
            std::vector<unsigned char> tiled(4096, 0xEE);
            std::vector<unsigned char> back(linear.size(), 0);
            EXPECT_EQ(c.swizzle(tiled.data(), linear.data(), w, h), 1);
            EXPECT_EQ(c.unswizzle(back.data(), tiled.data(), w, h), 1);
            EXPECT_EQ(back, linear) << c.bits << " bits " << w << "x" << h;
            // Every texel sits where the tiled address says.
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const int64_t bit = TextureElement::GetSwizzledPixelOffset(x, y, w, h, c.bits);
                    // Each linear row starts on a byte. For 4 bits and a width of 13, texel (3, 2)
                    // starts at bit 2 * 7 * 8 + 3 * 4 = 124, which is in byte 15.
                    const int64_t linearBit = int64_t{y} * rowBytes * 8 + int64_t{x} * c.bits;
                    // The comparison is of the byte that holds the texel's first bit. For 4 bits
                    // it does not tell the two texels of a byte apart, and for 16 and 32 bits the
                    // later bytes are left to the round trip.
                    EXPECT_EQ(tiled[bit / 8], linear[linearBit / 8])
                        << c.bits << " bits (" << x << "," << y << ")";
                }
            }
        }
    }
    // A 6 x 6 8-bit level: two tiles; texels 6 and 7 of each tile row keep
    // their bytes, and nothing past 64 bytes is written.
    std::vector<unsigned char> linear(36, 1);
    // The level is padded to 8 x 8 texels, 64 bytes, so the last 32 bytes of the buffer are a
    // guard that shows a write past the second tile.
    std::vector<unsigned char> tiled(96, 0xEE);
    TextureElement::Swizzle8(tiled.data(), linear.data(), 6, 6);
    // The padded level is one tile wide, so its eight rows follow each other in memory and `row *
    // 8 + x` is the tiled address. With more tiles across it would not be.
    for (int row = 0; row < 8; ++row) {
        EXPECT_EQ(tiled[row * 8 + 6], 0xEE);
        EXPECT_EQ(tiled[row * 8 + 7], 0xEE);
        EXPECT_EQ(tiled[row * 8 + 5], row < 6 ? 1 : 0xEE);
    }
    EXPECT_EQ(tiled[64], 0xEE);
    EXPECT_EQ(tiled[4 * 8 + 0], 1);
    EXPECT_EQ(tiled[6 * 8 + 0], 0xEE);  // rows 6 and 7 of the second tile lie below the level
}

class SwizzleElementTest : public ::testing::Test {
protected:
    // `mips` counts the levels after the first, so 3 gives levels 0 to 3. The caller owns the
    // element and hands it to ShapeElement::Destroy.
    TextureElement Make(TexelType type, int w, int h, int mips) {
        CreateStruct request;
        request.texelType = type;
        request.width = w;
        request.height = h;
        request.mipCount = mips;
        TextureElement element = TextureElement::Create(request, 0);
        for (int i = 0; i < element.GetDataSize(); ++i) {
            element.GetData()[i] = static_cast<unsigned char>(i * 13 + 5);
        }
        return element;
    }
    // gtest builds a new fixture for each test, so the count of live blocks covers just that
    // test's elements.
    shapetest::AllocatorScope scope;
};

TEST_F(SwizzleElementTest, InPlaceSwizzleKeepsEveryTexelOfEveryLevel) {
    // In these tests' numbering 25 is an indexed type, 20 is 565 and 22 is 8888, so the loop
    // covers texels of different depths. The sides 13 and 7 leave partly filled tiles at the
    // edges.
    for (const TexelType type : {24, 25, 20, 22}) {
        TextureElement texture = Make(type, 13, 7, 3);
        std::vector<std::vector<unsigned int>> before;
        for (int level = 0; level < 4; ++level) {
            std::vector<unsigned int> texels;
            for (int y = 0; y < texture.LevelHeight(level); ++y) {
                for (int x = 0; x < texture.LevelWidth(level); ++x) {
                    // Texels are read by coordinate and not by byte, so the same loop after the
                    // swizzle must give the same list. That holds only if ReadPixel follows the
                    // element's swizzled flag.
                    texels.push_back(texture.ReadPixel(x, y, level));
                }
            }
            before.push_back(texels);
        }
        EXPECT_EQ(texture.InPlaceSwizzle(), 1);
        EXPECT_TRUE(texture.IsSwizzled());
        // The temporary copy was asked for as a temporary and freed.
        EXPECT_EQ(scope.allocator.live.size(), 1u);
        for (int level = 0; level < 4; ++level) {
            std::vector<unsigned int> texels;
            for (int y = 0; y < texture.LevelHeight(level); ++y) {
                for (int x = 0; x < texture.LevelWidth(level); ++x) {
                    texels.push_back(texture.ReadPixel(x, y, level));
                }
            }
            EXPECT_EQ(texels, before[level]) << "type " << type << " level " << level;
        }
        // Unswizzle returns a new element and leaves `texture` as it was, so both have to be
        // destroyed below.
        const TextureElement linear = texture.Unswizzle(0);
        ASSERT_TRUE(linear);
        EXPECT_FALSE(linear.IsSwizzled());
        // Texel (12, 6) is the last of the 13 x 7 level, and the loops above pushed it last, hence
        // `back()`.
        EXPECT_EQ(linear.ReadPixel(12, 6, 0), before[0].back());
        ShapeElement::Destroy(linear);
        ShapeElement::Destroy(texture);
    }
    // Type 4 is not swizzleable. Both calls must answer 0 and leave the flag unset, or later reads
    // would take linear data for tiled.
    TextureElement rgb = Make(4, 4, 4, 0);
    EXPECT_EQ(rgb.SwizzleAt(rgb), 0);
    EXPECT_EQ(rgb.InPlaceSwizzle(), 0);
    EXPECT_FALSE(rgb.IsSwizzled());
    ShapeElement::Destroy(rgb);
}

TEST_F(SwizzleElementTest, PaletteUnswizzling) {
    CreateStruct request;
    request.clutType = 51;
    request.clutCount = 3;
    request.clutSwizzled = 1;
    // Three 8888 entries as two arrays: alpha-red, then green-blue from 32.
    const int size = ClutElement::GetCreateSize(request);
    std::vector<unsigned char> bytes(size + 64, 0);
    ClutElement swizzled = ClutElement::CreateAt(
        bytes.data(), {bytes.data(), bytes.data() + bytes.size(), false}, request);
    // The data size is set by hand to 38 bytes: the green-blue array starts at 32 whatever the
    // entry count, and three entries of two bytes follow it.
    swizzled.SetData(swizzled.GetData(), 32 + 6);
    for (int i = 0; i < 3; ++i) {
        JX::Endian::big_put(swizzled.GetData() + i * 2, 0xFF00 + i, 2);
        JX::Endian::big_put(swizzled.GetData() + 32 + i * 2, 0x1100 * (i + 1), 2);
    }
    const ClutElement linear = swizzled.Unswizzle(0);
    ASSERT_TRUE(linear);
    EXPECT_FALSE(linear.IsSwizzled());
    // Byte 8 is the start of entry 2 in linear order. Its halves were 0xFF02 at offset 4 and
    // 0x3300 at offset 36, which join to 0xFF023300.
    EXPECT_EQ(JX::Endian::big_get(linear.GetData() + 8, 4), 0xFF023300u);
    ShapeElement::Destroy(linear);
    EXPECT_EQ(ClutElement::Unswizzle32(nullptr, bytes.data(), 3), 0);

    // A swizzled 16-bit palette has no unswizzler: the answer is 0 and no
    // palette is handed out.
    request.clutType = 50;
    std::vector<unsigned char> small(64, 0);
    const ClutElement swizzled16 = ClutElement::CreateAt(
        small.data(), {small.data(), small.data() + small.size(), false}, request);
    std::vector<unsigned char> target(64, 0);
    request.clutSwizzled = 0;
    const ClutElement out = ClutElement::CreateAt(
        target.data(), {target.data(), target.data() + target.size(), false}, request);
    EXPECT_EQ(swizzled16.UnswizzleAt(out), 0);
    EXPECT_FALSE(swizzled16.Unswizzle(0));
    // The palettes made with CreateAt live in the vectors, so a block still live here would come
    // from an Unswizzle call, the refused one included.
    EXPECT_TRUE(scope.allocator.live.empty());
}

// The texture format of the graphics pipe that stores each type.
uint32_t GxFormatOf(TexelType type) {
    // For the listed types the format is the type less 16, so 22 gives 0x6 and 25 gives 0x9. Type
    // 23 and the rest have no format and give 0xFF.
    switch (type) {
        case 16:
            return 0x0;  // I4
        case 17:
            return 0x1;  // I8
        case 18:
            return 0x2;  // IA4
        case 19:
            return 0x3;  // IA8
        case 20:
            return 0x4;
        case 21:
            return 0x5;
        case 22:
            return 0x6;
        case 24:
            return 0x8;
        case 25:
            return 0x9;
        default:
            return 0xFF;
    }
}

TEST_F(SwizzleElementTest, TiledLevelsSampleAlikeThroughTheGraphicsPipe) {
    for (const TexelType type : {16, 17, 18, 19, 20, 21, 22, 24, 25}) {
        TextureElement texture = Make(type, 13, 6, 2);
        ASSERT_EQ(texture.InPlaceSwizzle(), 1);
        gx::Tlut tlut;
        tlut.format = 2;  // RGB5A3
        tlut.entries = 256;
        for (int i = 0; i < 256; ++i) {
            // Bit 15 marks an opaque RGB5A3 entry. The largest product, 255 * 97 = 24735, stays
            // below 0x8000, so the colours differ from entry to entry and the palette's alpha is
            // 255 throughout.
            tlut.data[i] = static_cast<uint16_t>(0x8000 | (i * 97));
        }
        std::vector<unsigned char> clutBytes(32 + 512, 0);
        CreateStruct clutRequest;
        clutRequest.clutType = 50;
        clutRequest.clutCount = 256;
        const ClutElement clut = ClutElement::CreateAt(
            clutBytes.data(), {clutBytes.data(), clutBytes.data() + clutBytes.size(), false},
            clutRequest);
        for (int i = 0; i < 256; ++i) {
            // The palette element holds big-endian bytes while the pipe's table holds host
            // integers, so the same words are stored in both forms.
            JX::Endian::big_put(clut.GetData() + i * 2, tlut.data[i], 2);
        }
        for (int level = 0; level < 3; ++level) {
            gx::TextureImage image;
            image.data = texture.GetData() + texture.LevelStart(level);
            // The size runs from this level to the end of the data, not just to the end of the
            // level.
            image.size = static_cast<size_t>(texture.GetDataSize() - texture.LevelStart(level));
            image.format = GxFormatOf(type);
            image.width = static_cast<uint32_t>(texture.LevelWidth(level));
            image.height = static_cast<uint32_t>(texture.LevelHeight(level));
            image.tlut = &tlut;
            // The pipe's own level size must fit in the bytes that are left. The assertion stops
            // the test before FetchTexel could read outside the element.
            ASSERT_LE(gx::LevelSize(image.format, image.width, image.height), image.size);
            for (int y = 0; y < texture.LevelHeight(level); ++y) {
                for (int x = 0; x < texture.LevelWidth(level); ++x) {
                    const gx::Rgba sampled = gx::FetchTexel(image, x, y);
                    // The palette is passed for each type, but it is the indexed ones that need
                    // it: without one their texels unpack to transparent black.
                    const ARGB read = texture.ReadARGBPixel(x, y, level, &clut);
                    const ARGB expected(sampled.a, sampled.r, sampled.g, sampled.b);
                    // The pipe reads intensity formats' alpha as the
                    // intensity only for I4/I8; compare colour channels
                    // everywhere and alpha where both define it.
                    EXPECT_EQ(read.red, expected.red) << type << " (" << x << "," << y << ")";
                    EXPECT_EQ(read.green, expected.green) << type;
                    EXPECT_EQ(read.blue, expected.blue) << type;
                    if (type != 16 && type != 17) {
                        EXPECT_EQ(read.alpha, expected.alpha) << type;
                    }
                }
            }
        }
        ShapeElement::Destroy(texture);
    }
}

}  // namespace
}  // namespace KilnShape
