// Where texel (x, y) of level n lies in linear, tiled and DXT1 levels, and
// reading texels back as values and colours.

#include <gtest/gtest.h>

#include <vector>

#include "core/files/ByteOrder.h"
#include "render/shape/Shape.h"

namespace KilnShape {
namespace {

// A texture element in a host buffer, zeroed.
struct Texture {
    Texture(TexelType type, int w, int h, int mips, bool swizzled) {
        CreateStruct request;
        request.texelType = type;
        request.width = w;
        request.height = h;
        request.mipCount = mips;
        request.swizzled = swizzled ? 1 : 0;
        bytes.assign(TextureElement::GetCreateSize(request), 0);
        element = TextureElement::CreateAt(
            bytes.data(), {bytes.data(), bytes.data() + bytes.size(), false}, request);
    }
    std::vector<unsigned char> bytes;
    TextureElement element;
};

TEST(Addressing, OffsetsOfLevelsAndTexels) {
    struct Case {
        TexelType type;
        int w, h, mips;
        bool swizzled;
        int x, y, level;
        int64_t bits;
    };
    const Case cases[] = {
        {25, 64, 64, 2, false, 0, 0, 1, 4096 * 8},
        {25, 64, 64, 2, false, 0, 0, 2, 5120 * 8},
        {25, 64, 64, 2, false, 3, 2, 1, (4096 + 2 * 32 + 3) * 8},
        {24, 4, 4, 2, false, 0, 0, 1, 32 * 8},
        {24, 4, 4, 2, false, 0, 0, 2, 64 * 8},
        {24, 4, 4, 0, false, 1, 0, 0, 4},  // the low nibble of byte 0
        {30, 16, 16, 0, false, 5, 9, 0, (2 * 4 + 1) * 64},
        {25, 16, 8, 0, true, 9, 5, 0, 105 * 8},
        {24, 8, 16, 0, true, 3, 0, 0, 1 * 8 + 4},
        {24, 8, 16, 0, true, 0, 8, 0, 32 * 8},
        {20, 6, 4, 0, true, 4, 0, 0, 32 * 8},
        {22, 4, 4, 0, true, 1, 1, 0, 10 * 8},
        // Levels below a tile take whole tiles: a 2 x 2 32-bit level 1 is a
        // 64-byte tile, so level 2 starts at 64 + 64.
        {22, 4, 4, 2, true, 0, 0, 2, 128 * 8},
    };
    for (const Case& c : cases) {
        const Texture t(c.type, c.w, c.h, c.mips, c.swizzled);
        EXPECT_EQ(t.element.GetPixelOffset(c.x, c.y, c.level), c.bits)
            << "type " << c.type << " (" << c.x << "," << c.y << ") level " << c.level;
    }
    EXPECT_EQ(GC_swizzleGetPixelOffset16(4, 0, 6), 32);
    EXPECT_EQ(TextureElement::GetSwizzledPixelOffset(1, 1, 4, 4, 24), 0);
    EXPECT_EQ(Texture(24, 4, 4, 3, false).element.GetRowBytes(3), 0);
    EXPECT_EQ(Texture(24, 5, 4, 0, false).element.GetRowBytes(0), 3);
}

TEST(Addressing, ReadPixelStaysInsideTheLevel) {
    Texture t(25, 8, 8, 1, false);
    // Level 0 (8 x 8) takes two 8 x 4 tiles, so level 1 (4 x 4) starts at 64.
    for (int i = 0; i < 64 + 32; ++i) {
        t.element.GetData()[i] = static_cast<unsigned char>(i + 1);
    }
    EXPECT_EQ(t.element.ReadPixel(2, 0, 1), 64u + 2 + 1);
    EXPECT_EQ(t.element.ReadPixel(1, 3, 1), 64u + 12 + 1 + 1);
    EXPECT_EQ(t.element.ReadPixel(4, 0, 1), 0u);
    EXPECT_EQ(t.element.ReadPixel(-1, 0, 0), 0u);
    EXPECT_EQ(t.element.ReadPixel(0, 8, 0), 0u);
    EXPECT_EQ(t.element.ReadPixel(0, 0, 2), 0u);
    EXPECT_EQ(t.element.ReadPixel(0, 0, -1), 0u);

    // A swizzled 32-bit texel reads its two halves from the tile.
    Texture wide(22, 4, 4, 0, true);
    JX::Endian::big_put(wide.element.GetData() + 10, 0x80FF, 2);
    JX::Endian::big_put(wide.element.GetData() + 42, 0x1020, 2);
    EXPECT_EQ(wide.element.ReadPixel(1, 1, 0), 0x80FF1020u);
    EXPECT_EQ(wide.element.ReadARGBPixel(1, 1, 0, nullptr), ARGB(0x80, 0xFF, 0x10, 0x20));

    // Fields that promise more texels than the data holds read as 0.
    Texture small(25, 8, 4, 0, false);
    small.element.GetData()[31] = 9;
    EXPECT_EQ(small.element.ReadPixel(7, 3, 0), 9u);
    JX::Endian::big_put(small.element.Address() + 12, 31, 4);
    EXPECT_EQ(small.element.ReadPixel(7, 3, 0), 0u);

    EXPECT_EQ(t.element.Clear(), 1);
    EXPECT_EQ(t.element.ReadPixel(2, 0, 1), 0u);
}

TEST(Addressing, IndexedTexelsReadThroughThePalette) {
    std::vector<unsigned char> bytes(32 + 32 + 32 + 8, 0);
    CreateStruct request(4, 4, 4, 0);
    request.clutType = 50;
    request.clutCount = 4;
    const BlockExtent block{bytes.data(), bytes.data() + bytes.size(), false};
    Shape::CreateAt(bytes.data(), block, request);
    const Shape shape(bytes.data(), block);
    TextureElement texture = shape.GetTexture();
    const ClutElement clut = shape.GetClut();
    ASSERT_TRUE(texture && clut);
    texture.GetData()[0] = 0x27;                         // texels 2 and 7
    JX::Endian::big_put(clut.GetData() + 4, 0xFC00, 2);  // entry 2: opaque red
    EXPECT_EQ(shape.ReadARGBPixel(0, 0, 0), ARGB(255, 255, 0, 0));
    // Entry 7 is past the palette's four entries: the colour of value 0.
    EXPECT_EQ(shape.ReadARGBPixel(1, 0, 0), ARGB(0, 0, 0, 0));
    EXPECT_EQ(texture.ReadARGBPixel(0, 0, 0, nullptr), ARGB(0, 0, 0, 0));
    EXPECT_EQ(texture.GetTexel(ARGB(255, 250, 4, 0), &clut), 2u);
    EXPECT_EQ(shape.GetPixelAdr(1, 0, 0), texture.GetData());
}

}  // namespace
}  // namespace KilnShape
