// Palette generators (Wu with and without alpha classes, the vector
// quantiser) and whole-shape conversion with its palette plan.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/hash/console_rand.h"
#include "render/shape/ClutElement.h"
#include "render/shape/Shape.h"
#include "shape_test_allocator.h"

namespace KilnShape {
namespace {

// Most tests make a shape with computed texels, convert it with ConvertType and decode the result
// through its new palette. Which entry a colour lands in is up to the generator, so the checks
// compare decoded colours, or whether two texels share an index, and fix an index only where the
// code reserves one. The converted shape has a block of its own, so both it and its source must be
// destroyed.
class PaletteTest : public ::testing::Test {
protected:
    shapetest::AllocatorScope scope;

    // A shape of a `type` texture (and a palette when `clutType` is set)
    // followed by a comment, texels from `colour(x, y)`.
    template <class F>
    Shape MakeShape(TexelType type, int w, int h, F colour, TexelType clutType = 0) {
        // The `colour` callback must return raw texel values in the format of `type`, for example
        // a 565 word for type 20, because WritePixel stores them unconverted. The caller destroys
        // the returned shape.
        CreateStruct request;
        request.elementMask = kKindTexture | kKindComment;
        request.texelType = type;
        request.width = w;
        request.height = h;
        request.commentLength = 4;
        if (clutType != 0) {
            request.elementMask |= kKindClut;
            request.clutType = clutType;
            // The palette must cover each index the texel type can hold: 16 for 4-bit texels, 256
            // for 8-bit ones.
            request.clutCount = type == 24 ? 16 : 256;
        }
        Shape shape = Shape::Create(request, 0);
        TextureElement texture = shape.GetTexture();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                texture.WritePixel(x, y, 0, colour(x, y));
            }
        }
        // The comment is a marker that conversion should carry along untouched.
        std::copy_n("note", 4, shape.GetElement(kKindComment).GetData());
        return shape;
    }
    static std::vector<ARGB> Entries(const ClutElement& clut) {
        std::vector<ARGB> entries;
        // A palette can be viewed as a texture one row high with an entry per texel, so the
        // ordinary texel reader decodes the entries. They are direct colours, hence the null
        // palette argument.
        const TextureElement asRow(clut);
        for (int k = 0; k < clut.GetCount(); ++k) {
            entries.push_back(asRow.ReadARGBPixel(k, 0, 0, nullptr));
        }
        return entries;
    }
    static std::vector<unsigned char> Bytes(const ShapeElement& e) {
        // Data only: the header is left out, so flags and links do not affect a comparison.
        return {e.GetData(), e.GetData() + e.GetDataSize()};
    }
};

TEST_F(PaletteTest, AlphaClasses) {
    unsigned char table[256];
    GenerateAlphaRangeTable(table);
    // The table maps an alpha value to one of eight classes. The end classes are narrower than
    // their neighbours: class 0 covers the 18 values 0 to 17, class 1 the 37 values 18 to 54, and
    // class 7 the 19 values 237 to 255.
    const int cases[][2] = {{0, 0},  {17, 0},  {18, 1},  {54, 1},
                            {55, 2}, {236, 6}, {237, 7}, {255, 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(table[c[0]], c[1]) << c[0];
    }
    GenerateAlphaRangeTable(nullptr);  // nothing happens
}

TEST_F(PaletteTest, OpaqueWuOfAnAlphaTypeKeepsTheLastEntryTransparent) {
    // 5A3 opaque texels: a colour ramp and a patch of near-black.
    Shape shape = MakeShape(21, 32, 32, [](int x, int y) {
        if (x < 4 && y < 4) {
            return 0x8000u;  // black
        }
        // With the top bit set a 5A3 texel is opaque and has three 5-bit fields, so x and y, both
        // at most 31, fit without spilling over.
        return 0x8000u | static_cast<unsigned>(x) << 10 | static_cast<unsigned>(y) << 5 |
               static_cast<unsigned>((x + y) & 31);
    });
    ConvertStruct request(25, 1, 0, 0, nullptr);
    request.clutType = 51;
    Shape converted = shape.ConvertType(request, 0);
    ASSERT_TRUE(converted);
    const ClutElement clut = converted.GetClut();
    ASSERT_TRUE(clut);
    EXPECT_EQ(clut.GetClutType(), 51);
    const std::vector<ARGB> entries = Entries(clut);
    ASSERT_EQ(entries.size(), 256u);
    // The source type can hold alpha even though these texels are opaque, so the last entry stays
    // reserved as transparent and 255 entries are left for colours.
    EXPECT_EQ(entries[255], ARGB(0, 0, 0, 0));
    for (int k = 0; k < 255; ++k) {
        // An entry the generator did not need stays zero, which is allowed here. Any other entry
        // must be fully opaque.
        EXPECT_TRUE(entries[k].alpha == 255 || entries[k] == ARGB(0, 0, 0, 0)) << k;
    }
    const TextureElement texels = converted.GetTexture();
    EXPECT_EQ(texels.ReadPixel(0, 0, 0), 255u);  // below 8 in every channel
    EXPECT_EQ(texels.ReadPixel(3, 3, 0), 255u);
    // Elsewhere each texel's entry lies close to its colour.
    for (int y = 4; y < 32; y += 5) {
        for (int x = 4; x < 32; x += 5) {
            const ARGB want = shape.ReadARGBPixel(x, y, 0);
            const ARGB got = converted.ReadARGBPixel(x, y, 0);
            EXPECT_NEAR(got.red, want.red, 40) << x << "," << y;
            EXPECT_NEAR(got.green, want.green, 40) << x << "," << y;
            EXPECT_NEAR(got.blue, want.blue, 40) << x << "," << y;
        }
    }
    // The comment came along unchanged.
    const ShapeElement comment = converted.GetElement(kKindComment);
    ASSERT_TRUE(comment);
    EXPECT_EQ(std::vector<unsigned char>(comment.GetData(), comment.GetData() + 4),
              std::vector<unsigned char>({'n', 'o', 't', 'e'}));
    converted.Destroy();
    shape.Destroy();
}

TEST_F(PaletteTest, OpaqueWuOf565UsesEveryEntryAndRepeats) {
    Shape shape = MakeShape(20, 64, 32, [](int x, int y) {
        // The two factors scatter the 2048 texels over the 16-bit range, so there are far more
        // colours than entries and each box gets some.
        return static_cast<unsigned>(x * 1031 + y * 2053) & 0xFFFFu;
    });
    ConvertStruct request(25, 0, 0, 0, nullptr);
    request.clutType = 49;
    Shape first = shape.ConvertType(request, 0);
    // No seed is set between the two runs, unlike in the alpha test below, so this path must not
    // depend on the state of the random generator.
    Shape second = shape.ConvertType(request, 0);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    // A source without alpha gets all n boxes: no entry is left transparent.
    std::set<unsigned> distinct;
    for (const ARGB& e : Entries(first.GetClut())) {
        EXPECT_EQ(e.alpha, 255);
        distinct.insert(e.red << 16 | e.green << 8 | e.blue);
    }
    // Not exactly 256: the entries are stored as 565, where two close box averages can end up as
    // the same value.
    EXPECT_GT(distinct.size(), 250u);
    EXPECT_EQ(Bytes(first.GetClut()), Bytes(second.GetClut()));
    EXPECT_EQ(Bytes(first.GetTexture()), Bytes(second.GetTexture()));
    first.Destroy();
    second.Destroy();
    shape.Destroy();
}

TEST_F(PaletteTest, AlphaWuQuantisesEachClassApartAndFollowsTheSeed) {
    // Left half alpha 17 (class 0), right half alpha 18 (class 1), same
    // colours: the two halves never share an entry.
    Shape shape = MakeShape(22, 16, 16, [](int x, int y) {
        // 17 and 18 differ by one but lie on opposite sides of a class boundary. A split by colour
        // distance alone would merge them.
        const unsigned alpha = x < 8 ? 17 : 18;
        return alpha << 24 | static_cast<unsigned>(y * 16) << 16 | 0x4080u;
    });
    ConvertStruct request(25, 0, 0, 0, nullptr);
    request.clutType = 51;
    crt::srand(7);
    Shape first = shape.ConvertType(request, 0);
    // The seed is set again so that the second run draws the same random numbers as the first.
    // Without it the palettes would not have to match.
    crt::srand(7);
    Shape second = shape.ConvertType(request, 0);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(Bytes(first.GetClut()), Bytes(second.GetClut()));
    const TextureElement texels = first.GetTexture();
    for (int y = 0; y < 16; ++y) {
        const unsigned left = texels.ReadPixel(3, y, 0);
        const unsigned right = texels.ReadPixel(12, y, 0);
        EXPECT_NE(left, right) << y;
        EXPECT_EQ(first.ReadARGBPixel(3, y, 0).alpha, 0) << y;
        // The entry's alpha stands for its class, not for the texels: 18 comes back as 37, and 17
        // in class 0 becomes fully transparent.
        EXPECT_EQ(first.ReadARGBPixel(12, y, 0).alpha, 37) << y;
        // Neighbouring rows are 16 apart in red, so a texel may land at most one row off.
        EXPECT_NEAR(first.ReadARGBPixel(12, y, 0).red, y * 16, 16) << y;
    }
    first.Destroy();
    second.Destroy();
    shape.Destroy();
}

TEST_F(PaletteTest, VectorQuantiserCases) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture anything. The colour table
        // of the second case is therefore static inside its lambda.
        unsigned (*colour)(int x, int y);
        TexelType type;
        int wantMeans;    // entries filled, the rest must be 0
        int commonAlpha;  // -1: not all the same
    };
    // The shape is 4 or 5 texels wide and 5 high. The first two cases have fewer colours than
    // entries and leave the rest zero. The third has 25 colours, red and blue each running 0, 40
    // to 160, and so fills all 16 entries.
    const Case cases[] = {
        {"one colour", [](int, int) { return 0xFF336699u; }, 25, 1, 255},
        {"five colours",
         [](int x, int) {
             static const unsigned five[5] = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                              0xFFFFFFFFu};
             return five[x % 5];
         },
         24, 5, 255},
        {"alpha 128",
         [](int x, int y) {
             return 0x80000000u | static_cast<unsigned>(x * 40) << 16 |
                    static_cast<unsigned>(y * 40);
         },
         24, 16, 128},
    };
    for (const Case& c : cases) {
        // The width of 5 lets x % 5 reach all five colours of the second case.
        Shape shape = MakeShape(22, c.name[0] == 'o' ? 4 : 5, 5, c.colour);
        ConvertStruct request(c.type, 0, 0, 0, nullptr);
        request.clutType = 51;
        // Selects the vector quantiser in place of the Wu generator that runs when this field is
        // left alone.
        request.generateClut = 1;
        Shape converted = shape.ConvertType(request, 0);
        ASSERT_TRUE(converted) << c.name;
        const std::vector<ARGB> entries = Entries(converted.GetClut());
        for (size_t k = 0; k < entries.size(); ++k) {
            if (static_cast<int>(k) >= c.wantMeans) {
                EXPECT_EQ(entries[k], ARGB(0, 0, 0, 0)) << c.name << " entry " << k;
            } else if (c.commonAlpha >= 0) {
                EXPECT_EQ(entries[k].alpha, c.commonAlpha) << c.name << " entry " << k;
            }
        }
        // Every texel maps back to its own colour when the palette can hold
        // them all.
        if (c.wantMeans < 16) {
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < shape.GetTexture().GetWidth(); ++x) {
                    EXPECT_EQ(converted.ReadARGBPixel(x, y, 0), shape.ReadARGBPixel(x, y, 0))
                        << c.name << " " << x << "," << y;
                }
            }
        }
        converted.Destroy();
        shape.Destroy();
    }
}

TEST_F(PaletteTest, VectorQuantiserSwitchesToFourDimensionsForOneAlpha) {
    // Two colours at alpha 128 and a single texel at 127: only a
    // four-channel run can give that texel an entry of its own.
    Shape shape = MakeShape(22, 8, 8, [](int x, int y) {
        if (x == 0 && y == 0) {
            return 0x7F000000u;
        }
        return x < 4 ? 0x80FF0000u : 0x800000FFu;
    });
    ConvertStruct request(24, 0, 0, 0, nullptr);
    request.clutType = 51;
    request.generateClut = 1;
    Shape converted = shape.ConvertType(request, 0);
    ASSERT_TRUE(converted);
    // The odd texel is 1 of 64 and its alpha is only one step away from the others. Had alpha been
    // treated as common to all texels, it would come back as 128.
    EXPECT_EQ(converted.ReadARGBPixel(0, 0, 0), ARGB(127, 0, 0, 0));
    EXPECT_EQ(converted.ReadARGBPixel(1, 0, 0), ARGB(128, 255, 0, 0));
    EXPECT_EQ(converted.ReadARGBPixel(7, 7, 0), ARGB(128, 0, 0, 255));
    converted.Destroy();
    shape.Destroy();
}

TEST_F(PaletteTest, QuantizeWritesIndicesIntoADestination) {
    // Two colours, split at x = 3, so the generator has 2 entries to fill out of 16.
    Shape shape = MakeShape(22, 6, 3, [](int x, int) { return x < 3 ? 0xFF102030u : 0xFFE0D0C0u; });
    CreateStruct request;
    request.texelType = 24;
    request.width = 6;
    request.height = 3;
    request.clutType = 51;
    request.clutCount = 16;
    request.elementMask = kKindTexture | kKindClut;
    Shape indexed = Shape::Create(request, 0);
    ASSERT_TRUE(indexed);
    TextureElement dst = indexed.GetTexture();
    // A recognisable fill: an index that Quantize failed to write would read as 14 and break the
    // checks below that expect 0 or 1.
    std::fill(dst.GetData(), dst.GetData() + dst.GetDataSize(), 0xEE);
    // Fills both the palette and the indices, in a shape the caller has already created at the
    // size of the source. It returns 1 on success.
    ASSERT_EQ(Quantize(&dst, indexed.GetClut(), shape.GetTexture()), 1);
    const unsigned left = dst.ReadPixel(0, 0, 0);
    const unsigned right = dst.ReadPixel(5, 2, 0);
    EXPECT_NE(left, right);
    // Two colours take entries 0 and 1, but which gets which is left open.
    EXPECT_LT(left, 2u);
    EXPECT_LT(right, 2u);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(dst.ReadPixel(x, y, 0), x < 3 ? left : right) << x << "," << y;
        }
    }
    EXPECT_EQ(indexed.ReadARGBPixel(4, 1, 0), ARGB(255, 0xE0, 0xD0, 0xC0));
    indexed.Destroy();
    shape.Destroy();
}

TEST_F(PaletteTest, ShapeConversionBetweenIndexedAndDirect) {
    // An 8-bit shape with a 565 palette to 8888 and to a 4-bit 5A3 shape.
    Shape indexed = MakeShape(
        25, 8, 8, [](int x, int y) { return static_cast<unsigned>(x + y); }, 49);
    // A view onto the shape's own palette, so the writes below change the shape itself.
    TextureElement palette(indexed.GetClut());
    for (int k = 0; k < 256; ++k) {
        // Multiplying by 257 repeats k in both bytes: 5 becomes 0x0505 and 255 becomes 0xFFFF, the
        // largest 16-bit value. Each entry is thus distinct.
        palette.WritePixel(k, 0, 0, static_cast<unsigned>(k * 257));
    }
    Shape direct = indexed.ConvertType(ConvertStruct(22, 0, 0, 0, nullptr), 0);
    ASSERT_TRUE(direct);
    ARGB want;
    want.FromTexel565(5 * 257);
    // Texel (2, 3) holds index 2 + 3 = 5, which is looked up in the palette here and written out
    // as a direct colour in the 8888 shape.
    EXPECT_EQ(indexed.ReadARGBPixel(2, 3, 0), want);
    EXPECT_EQ(indexed.GetTexture().ReadPixel(2, 3, 0), 5u);
    EXPECT_EQ(direct.GetTexture().GetType(), 22);
    EXPECT_EQ(direct.ReadARGBPixel(2, 3, 0), want);

    ConvertStruct narrow(24, 0, 0, 0, nullptr);
    // This request has no effect when the source is already indexed: its palette is kept, so the
    // result still has type 49.
    narrow.clutType = 50;
    Shape nibbles = indexed.ConvertType(narrow, 0);
    ASSERT_TRUE(nibbles);
    EXPECT_EQ(nibbles.GetClut().GetClutType(), 49);  // the source's palette fields
    // The indices run from 0 to 14, so they fit in 4 bits and can be carried over as they are.
    EXPECT_EQ(nibbles.GetTexture().ReadPixel(2, 3, 0), 5u);

    // Without its palette an indexed shape has no colours to give.
    CreateStruct bare;
    indexed.GetTexture().FillCreateStruct(&bare);
    bare.elementMask = kKindTexture;
    Shape orphan = Shape::Create(bare, 0);
    // ConvertType returns an empty shape rather than inventing colours, so callers must test the
    // result.
    EXPECT_FALSE(orphan.ConvertType(ConvertStruct(22, 0, 0, 0, nullptr), 0));
    for (Shape s : {orphan, nibbles, direct, indexed}) {
        s.Destroy();
    }
}

TEST_F(PaletteTest, VectorPaletteFor565TexelsMapsThemBySearch) {
    // No inverse table: the 565 rows find the nearest entry themselves.
    Shape shape = MakeShape(20, 8, 8, [](int x, int) { return x < 4 ? 0xF800u : 0x001Fu; });
    ConvertStruct request(25, 0, 0, 0, nullptr);
    request.clutType = 51;
    request.generateClut = 1;
    Shape converted = shape.ConvertType(request, 0);
    ASSERT_TRUE(converted);
    // The 5-bit red 31 expands to the full 255, and the two colours each have an entry, so the
    // match is exact.
    EXPECT_EQ(converted.ReadARGBPixel(0, 0, 0), ARGB(255, 255, 0, 0));
    EXPECT_EQ(converted.ReadARGBPixel(7, 7, 0), ARGB(255, 0, 0, 255));
    converted.Destroy();
    shape.Destroy();
}

TEST_F(PaletteTest, GeneratorWithoutWorkMemoryWritesNothing) {
    Shape shape = MakeShape(22, 8, 8, [](int x, int y) { return 0xFF000000u | x << 16 | y; });
    CreateStruct request;
    request.elementMask = kKindClut;
    request.clutType = 51;
    request.clutCount = 16;
    ClutElement clut = ClutElement::Create(request, 0);
    ASSERT_TRUE(clut);
    // Different fills for the palette and the inverse table make any write by a failing generator
    // visible.
    std::fill(clut.GetData(), clut.GetData() + clut.GetDataSize(), 0x5A);
    std::vector<unsigned char> inverse(kInverseTableBytes, 0x77);
    for (int generator : {0, 1}) {
        // The failure applies to the next request, so it has to be set again for each generator.
        scope.allocator.failNext = true;
        // Work memory must be obtained before any output is written. The return value 0 then tells
        // the caller that palette and table still hold their previous contents.
        EXPECT_EQ(shape.GenerateClutAt(clut, 51, 16, 0, generator, inverse.data()), 0);
        EXPECT_EQ(Bytes(clut), std::vector<unsigned char>(clut.GetDataSize(), 0x5A));
        EXPECT_EQ(std::count(inverse.begin(), inverse.end(), 0x77), kInverseTableBytes);
    }
    EXPECT_EQ(shape.GenerateClutAt(clut, 51, 16, 0, 2, inverse.data()), 0);  // no such generator
    // The palette was created alone, outside the shape, so it has a block of its own to release.
    ShapeElement::Destroy(clut);
    shape.Destroy();
}

}  // namespace
}  // namespace KilnShape
