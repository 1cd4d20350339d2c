// Half size per texel type, mip chains (level count, placement, tiled
// textures, clamping) and the shading multiply.

#include <gtest/gtest.h>

#include <vector>

#include "core/files/ByteOrder.h"
#include "render/shape/ClutElement.h"
#include "render/shape/Shape.h"
#include "shape_test_allocator.h"
#include "texture_fixture.h"

namespace KilnShape {
namespace {

using JX::Endian::big_get;
using JX::Endian::big_put;

// The tests build small textures with known texels, run HalfSize or Mipmap on them and compare raw
// bytes or decoded texels. The expected values come from the two ways of halving a level: direct
// colours are averaged over each 2 x 2 square, while palette indices take the top-left texel,
// since the mean of two indices names an unrelated colour. Each result is a new element which the
// test must destroy along with its source.
class MipmapTest : public ::testing::Test {
protected:
    shapetest::AllocatorScope scope;

    TextureElement Make(TexelType type, int w, int h, int mips = 0) {
        // The element is returned as a handle, and the caller owns the block behind it.
        TextureElement e = shapetest::MakeTexture(type, w, h, mips);
        e.Clear();
        return e;
    }
    // Halves `source` and returns the result's first bytes; destroys both.
    std::vector<unsigned char> Halve(TextureElement source, int bytes) {
        // The result is checked with EXPECT rather than ASSERT, because gtest's ASSERT macros
        // cannot be used in a function that returns a value. The if below then guards the reads.
        TextureElement half = source.HalfSize(0);
        EXPECT_TRUE(half);
        std::vector<unsigned char> out;
        if (half) {
            // The bytes are copied out before the block is released. The caller's handle to the
            // source is dead after this call too.
            out.assign(half.GetData(), half.GetData() + bytes);
            ShapeElement::Destroy(half);
        }
        ShapeElement::Destroy(source);
        return out;
    }
};

TEST_F(MipmapTest, ReductionPerType) {
    // 8888: channel averages, truncated.
    TextureElement argb = Make(22, 2, 2);
    for (int i = 0; i < 4; ++i) {
        // The blues are 0, 1, 2 and 3: their sum 6 divided by 4 gives 1 after truncation, and the
        // full alpha survives.
        big_put(argb.GetData() + 4 * i, 0xFF000000u | static_cast<unsigned>(i), 4);
    }
    std::vector<unsigned char> out = Halve(argb, 4);
    EXPECT_EQ(big_get(out.data(), 4), 0xFF000001u);

    // 565: each field averaged on its own.
    TextureElement rgb = Make(20, 2, 2);
    const unsigned int reds[4] = {31, 31, 31, 30};
    for (int i = 0; i < 4; ++i) {
        // Red sums to 123 and gives 30, green stays at 63, and the blues 0, 8, 16 and 24 give 48 /
        // 4 = 12. An average over the whole 16-bit word would let one field carry into the next.
        big_put(rgb.GetData() + 2 * i, reds[i] << 11 | 63u << 5 | static_cast<unsigned>(i * 8), 2);
    }
    out = Halve(rgb, 2);
    EXPECT_EQ(big_get(out.data(), 2), 30u << 11 | 63u << 5 | 12u);

    // AL88: both bytes averaged.
    TextureElement al = Make(19, 2, 2);
    // The first bytes 255, 254, 0 and 1 sum to 510, giving 127; the second bytes 10 to 13 sum to
    // 46, giving 11.
    const unsigned char alBytes[8] = {255, 10, 254, 11, 0, 12, 1, 13};
    std::copy(alBytes, alBytes + 8, al.GetData());
    out = Halve(al, 2);
    EXPECT_EQ(out[0], 127);
    EXPECT_EQ(out[1], 11);

    // 8-bit index: the top-left texel of each square.
    TextureElement bytes = Make(25, 4, 2);
    // Two rows of four: the squares start at columns 0 and 2 of the first row, so 1 and 3 remain
    // and the second row is dropped.
    const unsigned char rows[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::copy(rows, rows + 8, bytes.GetData());
    out = Halve(bytes, 2);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 3);

    // 4-bit index: nibbles 1 2 3 4 give 1 3.
    TextureElement nibbles = Make(24, 4, 2);
    // Two texels share a byte with the left one in the high nibble, so the kept nibbles 1 and 3
    // must be packed together again as 0x13.
    nibbles.GetData()[0] = 0x12;
    nibbles.GetData()[1] = 0x34;
    out = Halve(nibbles, 1);
    EXPECT_EQ(out[0], 0x13);

    // 5A3 goes through 8888: opaque red, blues 0 0 31 31 -> 127 -> 15.
    TextureElement fives = Make(21, 2, 2);
    for (int i = 0; i < 4; ++i) {
        big_put(fives.GetData() + 2 * i, 0x8000u | 31u << 10 | (i < 2 ? 0u : 31u), 2);
    }
    out = Halve(fives, 2);
    EXPECT_EQ(big_get(out.data(), 2), 0x8000u | 31u << 10 | 15u);
}

// Four quadrants of a flat colour each: every level keeps them.
unsigned int Quadrant(int x, int y, int side) {
    static const unsigned int colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    // The index is 1 for the right half plus 2 for the lower half. Passing the side of the level
    // makes the same picture available at each size: with side 64, texel (40, 10) gets colour 1.
    return colours[(x >= side / 2 ? 1 : 0) + (y >= side / 2 ? 2 : 0)];
}

TEST_F(MipmapTest, ChainOfATiledTexture) {
    TextureElement source = Make(20, 64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Texels are written row by row, which holds only until InPlaceSwizzle rearranges them
            // into tiles. After that they must be read through ReadPixel.
            big_put(source.GetData() + (y * 64 + x) * 2, Quadrant(x, y, 64), 2);
        }
    }
    ASSERT_EQ(source.InPlaceSwizzle(), 1);
    EXPECT_EQ(source.LargestMipCount(), 4);

    // A count of 0 asks for as many levels as the texture allows, here 64, 32, 16, 8 and 4: level
    // 0 and four more.
    TextureElement chain = source.Mipmap(0, 0);
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain.GetMipCount(), 4);
    EXPECT_TRUE(chain.IsSwizzled());
    for (int level = 0; level <= 4; ++level) {
        const int side = 64 >> level;
        SCOPED_TRACE(level);
        EXPECT_EQ(chain.LevelWidth(level), side);
        // Each level must start on a 32-byte tile boundary.
        EXPECT_EQ(chain.LevelStart(level) % 32, 0);
        // The step of a quarter side gives 16 samples per level, four in each quadrant. At the 4 x
        // 4 level that is each texel.
        for (int y = 0; y < side; y += side / 4) {
            for (int x = 0; x < side; x += side / 4) {
                EXPECT_EQ(chain.ReadPixel(x, y, level), Quadrant(x, y, side));
            }
        }
    }

    // A texture with enough levels is copied; more levels than fit are cut.
    TextureElement again = chain.Mipmap(2, 0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again.GetMipCount(), 2);
    // The shorter chain must be a byte-for-byte prefix of the longer one, which shows that levels
    // were copied and not reduced again.
    EXPECT_EQ(std::vector<unsigned char>(again.GetData(), again.GetData() + again.GetDataSize()),
              std::vector<unsigned char>(chain.GetData(), chain.GetData() + again.GetDataSize()));
    TextureElement capped = source.Mipmap(9, 0);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped.GetMipCount(), 4);
    for (TextureElement e : {capped, again, chain, source}) {
        ShapeElement::Destroy(e);
    }
}

TEST_F(MipmapTest, LevelCountRule) {
    struct Case {
        int w, h, largest;
    };
    // The count is the number of times the shorter side can be halved before it falls below 4. For
    // 256 x 64, the 64 goes to 32, 16, 8 and 4, which makes 4. Sides already below 4 give negative
    // values, 2 giving -1 and 1 giving -2, so callers must clamp.
    const Case cases[] = {{256, 64, 4}, {64, 64, 4}, {8, 200, 1},
                          {4, 4, 0},    {2, 2, -1},  {1, 9, -2}};
    for (const Case& c : cases) {
        TextureElement e = Make(25, c.w, c.h);
        ASSERT_TRUE(e);
        EXPECT_EQ(e.LargestMipCount(), c.largest) << c.w << " x " << c.h;
        // Below 4 texels nothing is added and the count stays 0.
        TextureElement m = e.Mipmap(0, 0);
        ASSERT_TRUE(m);
        EXPECT_EQ(m.GetMipCount(), std::max(c.largest, 0));
        ShapeElement::Destroy(m);
        ShapeElement::Destroy(e);
    }
}

TEST_F(MipmapTest, ShapeMipmapKeepsThePalette) {
    Shape shape = Shape::Create(CreateStruct(32, 16, 8, 0), 0);
    ASSERT_TRUE(shape);
    TextureElement texture = shape.GetTexture();
    for (int i = 0; i < texture.GetDataSize(); ++i) {
        texture.GetData()[i] = static_cast<unsigned char>(i);
    }
    ClutElement clut = shape.GetClut();
    for (int i = 0; i < clut.GetDataSize(); ++i) {
        clut.GetData()[i] = static_cast<unsigned char>(i * 3);
    }
    Shape mipmapped = shape.Mipmap(0, 0);
    ASSERT_TRUE(mipmapped);
    const TextureElement chain = mipmapped.GetTexture();
    // The shorter side is 16, which halves to 8 and then 4.
    EXPECT_EQ(chain.GetMipCount(), 2);
    // Level 1 point-samples the top-left of each square of level 0.
    EXPECT_EQ(chain.ReadPixel(3, 2, 1), texture.ReadPixel(6, 4, 0));
    EXPECT_EQ(chain.ReadPixel(1, 1, 2), texture.ReadPixel(4, 4, 0));
    const ClutElement copied = mipmapped.GetClut();
    ASSERT_TRUE(copied);
    // Since the indices were only sampled, the palette must come across unchanged for them to keep
    // their colours.
    EXPECT_EQ(std::vector<unsigned char>(copied.GetData(), copied.GetData() + copied.GetDataSize()),
              std::vector<unsigned char>(clut.GetData(), clut.GetData() + clut.GetDataSize()));
    mipmapped.Destroy();
    shape.Destroy();
}

TEST_F(MipmapTest, Dxt1ChainsWithoutDecodingFirst) {
    // Four solid quadrants: every level keeps them, block for block.
    TextureElement picture = shapetest::MakeTexture(22, 32, 32);
    // F8 and FC are the largest values whose low bits are zero in a 5-bit and a 6-bit field, so
    // they survive the 565 colours of a DXT1 block without loss.
    const uint32_t quadrant[4] = {0xFFF80000u, 0xFF00FC00u, 0xFF0000F8u, 0xFFF8FC00u};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            picture.WritePixel(x, y, 0, quadrant[(y / 16) * 2 + x / 16]);
        }
    }
    TextureElement dxt = picture.DxtEncode(30, 100, nullptr, 0);
    ASSERT_TRUE(dxt);
    TextureElement chain = dxt.Mipmap(0, 0);
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain.GetType(), 30);
    EXPECT_EQ(chain.GetMipCount(), 3);
    EXPECT_TRUE(chain.IsSwizzled());
    // A second run from the same source must give the same bytes, so the encoder may not depend on
    // state left by the first.
    TextureElement again = dxt.Mipmap(0, 0);
    ASSERT_TRUE(again);
    EXPECT_EQ(std::vector<unsigned char>(chain.GetData(), chain.GetData() + chain.GetDataSize()),
              std::vector<unsigned char>(again.GetData(), again.GetData() + again.GetDataSize()));

    TextureElement decoded = chain.DxtDecode(0);
    ASSERT_TRUE(decoded);
    // Down to 8 x 8, where each quadrant still has a block of its own (the
    // 4 x 4 level is one block of four colours, more than it can hold).
    for (int level = 0; level <= 2; ++level) {
        const int side = 32 >> level;
        for (int q = 0; q < 4; ++q) {
            // The centre of the quadrant, away from its edges. For side 32 and q = 1 this is x =
            // 16 + 8 = 24, y = 8.
            const int x = (q & 1) * side / 2 + side / 4;
            const int y = (q >> 1) * side / 2 + side / 4;
            ARGB want;
            want.FromTexel8888(quadrant[q]);
            ARGB got;
            got.FromTexel8888(decoded.ReadPixel(x, y, level));
            // A tolerance of 8 is needed even for a perfect result: 0xF8 is stored as 31 and
            // expands to 255, which is 7 away.
            EXPECT_NEAR(got.red, want.red, 8) << level << " " << q;
            EXPECT_NEAR(got.green, want.green, 8) << level << " " << q;
            EXPECT_NEAR(got.blue, want.blue, 8) << level << " " << q;
        }
    }
    for (TextureElement e : {decoded, again, chain, dxt, picture}) {
        ShapeElement::Destroy(e);
    }
}

TEST(ShadeTest, ChannelMultiply) {
    struct Case {
        int colour, shade, expected;
    };
    // The product is rounded by adding 255 before the shift: 200 * 128 + 255 = 25855, and 25855 >>
    // 8 = 100. Without the addition, shading by 255 would darken a colour by one step.
    const Case cases[] = {
        {128, 255, 128}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {200, 128, 100}};
    for (const Case& c : cases) {
        ARGB colour(c.colour, c.colour, c.colour, c.colour);
        // Green gets the neutral shade 255 in each case, so it shows that the channels are
        // multiplied independently.
        ARGBHelper::Shade(&colour, ARGB(c.shade, c.shade, 255, c.shade));
        EXPECT_EQ(colour.red, c.expected);
        EXPECT_EQ(colour.alpha, c.expected);
        EXPECT_EQ(colour.green, c.colour);  // shaded by 255: (c * 255 + 255) >> 8 == c
    }
}

}  // namespace
}  // namespace KilnShape
