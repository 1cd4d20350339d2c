// The texture conversion pipeline: which steps a request runs, the
// destination's level count and layout, DXT1 both ways and compressed
// texels from the file layer's Zindle codec.

#include <gtest/gtest.h>

#include <vector>

#include "core/files/ByteOrder.h"
#include "core/files/zindle/KilnCodec.h"
#include "render/shape/ClutElement.h"
#include "render/shape/Shape.h"
#include "shape_test_allocator.h"
#include "texture_fixture.h"

namespace KilnShape {
namespace {

using JX::Endian::big_get;
using JX::Endian::big_put;

// The scope is a member, so gtest's fresh fixture object installs an allocator before the test
// body and removes it afterwards. Elements have to be destroyed inside the body; blocks left
// behind when an ASSERT returns early are freed by the scope.
class PipelineTest : public ::testing::Test {
protected:
    shapetest::AllocatorScope scope;

    TextureElement Make(TexelType type, int w, int h, int mips = 0) {
        return shapetest::MakeTexture(type, w, h, mips);
    }
    std::vector<unsigned char> Bytes(const TextureElement& e) {
        return {e.GetData(), e.GetData() + e.GetDataSize()};
    }
};

TEST_F(PipelineTest, LevelCountOfTheDestination) {
    struct Case {
        int w, h, mipmap, sourceMips, expected;
    };
    // Each level halves both sides: 256 x 64 gives 128 x 32, 64 x 16, 32 x 8 and 16 x 4, hence 4.
    const Case cases[] = {
        {256, 64, 1, 0, 4},  // down to 16 x 4
        {2, 2, 1, 0, 0},     // too small for any level: 0, never negative
        {64, 64, 0, 3, 0},   // levels dropped
        {64, 64, -1, 3, 3},  // kept
    };
    for (const Case& c : cases) {
        TextureElement source = Make(22, c.w, c.h, c.sourceMips);
        ASSERT_TRUE(source);
        // The third argument is the layout and the fourth the levels; in both, -1 keeps what the
        // source has. A level request of 1 builds a chain and 0 drops it.
        TextureElement out = source.ConvertType(ConvertStruct(20, 0, -1, c.mipmap, nullptr), 0);
        ASSERT_TRUE(out) << c.w << " x " << c.h;
        EXPECT_EQ(out.GetMipCount(), c.expected) << c.w << " x " << c.h;
        EXPECT_EQ(out.GetType(), 20);
        ShapeElement::Destroy(out);
        ShapeElement::Destroy(source);
    }
}

TEST_F(PipelineTest, MipmappedConversionFillsEveryLevel) {
    TextureElement source = Make(22, 32, 32);
    for (int i = 0; i < 32 * 32; ++i) {
        // Opaque green over the whole picture, so averaging texels for a smaller level cannot
        // change the colour and one expected value serves all levels.
        big_put(source.GetData() + 4 * i, 0xFF00FF00u, 4);
    }
    TextureElement out = source.ConvertType(ConvertStruct(20, 0, 0, 1, nullptr), 0);
    ASSERT_TRUE(out);
    ASSERT_EQ(out.GetMipCount(), 3);
    for (int level = 0; level <= 3; ++level) {
        // Pixel (1, 1) exists even in level 3, which is 4 x 4. Green 0xFF packs to six bits as 63,
        // and 63 << 5 is 0x07E0.
        EXPECT_EQ(out.ReadPixel(1, 1, level), 0x07E0u) << level;
    }
    ShapeElement::Destroy(out);
    ShapeElement::Destroy(source);
}

TEST_F(PipelineTest, NoStepCopiesTheTexels) {
    TextureElement source = Make(20, 16, 16, 1);
    // The type is the source's own and both -1 arguments keep layout and levels, so no step has
    // anything to change and the data must match byte for byte.
    TextureElement out = source.ConvertType(ConvertStruct(20, 0, -1, -1, nullptr), 0);
    ASSERT_TRUE(out);
    EXPECT_EQ(Bytes(out), Bytes(source));
    ShapeElement::Destroy(out);
    ShapeElement::Destroy(source);
}

TEST_F(PipelineTest, SwizzleFollowsTheRequest) {
    TextureElement linear = Make(22, 8, 8);
    for (int i = 0; i < 64; ++i) {
        // Each pixel gets its own value, so a texel read from the wrong place shows up. The
        // largest product, 63 * 0x030507 = 0xBE3CB9, stays under 24 bits and leaves the alpha at
        // 0xFF.
        big_put(linear.GetData() + 4 * i, 0xFF000000u | static_cast<unsigned>(i * 0x030507), 4);
    }
    // Swizzling works in place, so it is done on a clone; the linear original stays as the
    // reference for the pixel checks.
    TextureElement tiled = linear.Clone(0);
    ASSERT_EQ(tiled.InPlaceSwizzle(), 1);

    // Both conversions start from the tiled clone and differ only in the layout argument: -1 keeps
    // the swizzle, 0 asks for linear.
    TextureElement kept = tiled.ConvertType(ConvertStruct(20, 0, -1, -1, nullptr), 0);
    TextureElement flat = tiled.ConvertType(ConvertStruct(20, 0, 0, -1, nullptr), 0);
    ASSERT_TRUE(kept);
    ASSERT_TRUE(flat);
    EXPECT_TRUE(kept.IsSwizzled());
    EXPECT_FALSE(flat.IsSwizzled());
    for (int y = 0; y < 8; y += 3) {
        for (int x = 0; x < 8; x += 3) {
            ARGB colour;
            colour.FromTexel8888(linear.ReadPixel(x, y, 0));
            EXPECT_EQ(kept.ReadPixel(x, y, 0), colour.GetTexel565());
            EXPECT_EQ(flat.ReadPixel(x, y, 0), colour.GetTexel565());
        }
    }
    for (TextureElement e : {flat, kept, tiled, linear}) {
        ShapeElement::Destroy(e);
    }
}

TEST_F(PipelineTest, Dxt1BothWays) {
    TextureElement source = Make(22, 12, 12);
    // The left six columns are red and the right six blue. 0xF8 fills exactly the five bits of a
    // 565 channel, so packing the endpoint colours loses nothing.
    for (int i = 0; i < 144; ++i) {
        big_put(source.GetData() + 4 * i, i % 12 < 6 ? 0xFFF80000u : 0xFF0000F8u, 4);
    }
    TextureElement encoded = source.ConvertType(ConvertStruct(30, 0, -1, -1, nullptr), 0);
    ASSERT_TRUE(encoded);
    // DXT1 comes out swizzled even though the request passed -1 for the layout.
    EXPECT_TRUE(encoded.IsSwizzled());
    // A DXT1 block starts with its first endpoint colour in 565; the top left block is all red, so
    // that is 31 << 11 = 0xF800.
    EXPECT_EQ(big_get(encoded.GetData(), 2), 0xF800u);

    TextureElement decoded = encoded.ConvertType(ConvertStruct(22, 0, -1, -1, nullptr), 0);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.GetWidth(), 16);  // DXT1 sizes are whole tiles
    // Five bits of ones expand to 0xFF, so the source's 0xF8 comes back as full red here and full
    // blue below.
    EXPECT_EQ(decoded.ReadPixel(0, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(decoded.ReadPixel(11, 11, 0), 0xFF0000FFu);

    TextureElement again = encoded.ConvertType(ConvertStruct(30, 0, -1, -1, nullptr), 0);
    ASSERT_TRUE(again);
    // 32 bytes are four 8-byte DXT1 blocks, which cover 8 x 8 pixels. Asking for the type the
    // texture already has must not encode it again.
    EXPECT_EQ(std::vector<unsigned char>(again.GetData(), again.GetData() + 32),
              std::vector<unsigned char>(encoded.GetData(), encoded.GetData() + 32));
    for (TextureElement e : {again, decoded, encoded, source}) {
        ShapeElement::Destroy(e);
    }
}

TEST_F(PipelineTest, Refusals) {
    // No GST encoder; an indexed source needs its palette for direct colour.
    TextureElement rgb = Make(22, 32, 16);
    TexelType gst = -1;
    // Searches for a type that the helper reports as GST instead of fixing a number. The loop
    // stops at the first hit, and -1 surviving it fails the ASSERT below.
    for (TexelType t = 0; t < 256 && gst < 0; ++t) {
        if (TexelTypeHelper::IsGst(t) != 0) {
            gst = t;
        }
    }
    ASSERT_GE(gst, 0);
    EXPECT_FALSE(rgb.ConvertType(ConvertStruct(gst, 0, -1, -1, nullptr), 0));
    TextureElement indexed = Make(25, 8, 8);
    // The last ConvertStruct argument is the palette; with nullptr there, indices cannot become
    // 8888 colours.
    EXPECT_FALSE(indexed.ConvertType(ConvertStruct(22, 0, -1, -1, nullptr), 0));
    ShapeElement::Destroy(indexed);
    ShapeElement::Destroy(rgb);
}

TEST_F(PipelineTest, CompressedTexels) {
    // An 8 x 8 8888 element whose data is a Zindle stream of its texels.
    std::vector<unsigned char> texels(8 * 8 * 4);
    for (size_t i = 0; i < texels.size(); i += 4) {
        // The first 128 bytes are 32 texels, so rows 0 to 3 hold one colour and rows 4 to 7 the
        // other. The checks at (0, 0) and (7, 7) then need both halves unpacked.
        big_put(texels.data() + i, i < 128 ? 0xFF102030u : 0xFF405060u, 4);
    }
    std::vector<unsigned char> stream(
        static_cast<size_t>(KilnCodec::Zindle::GetMaxCompressedSize(texels.size())));
    const uint32_t packed = sZindleCodec.Compress(texels.data(), texels.size(), stream.data());
    ASSERT_GT(packed, 0u);

    CreateStruct request;
    request.texelType = 22;
    request.width = 8;
    request.height = 8;
    request.compressed = 1;
    TextureElement element = TextureElement::Create(request, 0);
    ASSERT_TRUE(element);
    // The element's buffer is sized for 8 x 8 texels, so the stream has to fit before it is copied
    // in.
    ASSERT_LE(packed, static_cast<uint32_t>(element.GetDataSize()));
    std::copy(stream.begin(), stream.begin() + packed, element.GetData());
    // Taken before SetData is given the shorter length, because the last case fills and sets the
    // whole buffer again.
    const int fullSize = element.GetDataSize();
    // The pointer stays the same; what changes is the length, so the decoder is told where the
    // stream ends.
    ASSERT_TRUE(element.SetData(element.GetData(), static_cast<int>(packed)));

    TextureElement out = element.ConvertType(ConvertStruct(20, 0, 0, -1, nullptr), 0);
    ASSERT_TRUE(out);
    EXPECT_FALSE(out.HasFlag(kFlagCompressed));
    EXPECT_EQ(out.ReadPixel(0, 0, 0), ARGB(255, 0x10, 0x20, 0x30).GetTexel565());
    EXPECT_EQ(out.ReadPixel(7, 7, 0), ARGB(255, 0x40, 0x50, 0x60).GetTexel565());
    ShapeElement::Destroy(out);

    // A stream cut short fails and the conversion gives nothing.
    ASSERT_TRUE(element.SetData(element.GetData(), static_cast<int>(packed) - 3));
    EXPECT_FALSE(element.ConvertType(ConvertStruct(20, 0, 0, -1, nullptr), 0));
    // Bytes that are no stream at all.
    std::fill(element.GetData(), element.GetData() + fullSize, 0xFC);
    ASSERT_TRUE(element.SetData(element.GetData(), fullSize));
    EXPECT_FALSE(element.ConvertType(ConvertStruct(20, 0, 0, -1, nullptr), 0));
    ShapeElement::Destroy(element);
}

}  // namespace
}  // namespace KilnShape
