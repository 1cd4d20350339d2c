// Colour equations of blending and compositing, the five tables of rows that
// end a chain asking for them, and writing single texels.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/files/ByteOrder.h"
#include "render/shape/RowCompositors.h"
#include "render/shape/RowConverters.h"
#include "render/shape/TextureElement.h"
#include "shape_test_allocator.h"
#include "texture_fixture.h"

namespace KilnShape {
namespace {

// Rounds a value divided by 256 to the nearest whole number: 383 + 128 is 511, still 1, while 384
// + 128 reaches 512 and gives 2. Negative inputs need their own care, since a plain shift of -127
// would give -1 where 0 is expected.
TEST(ColourEquations, ShiftBy8RoundsHalvesAwayFromZero) {
    const int cases[][2] = {{128, 1}, {127, 0}, {-128, -1}, {-127, 0}, {383, 1}, {384, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(ARGBHelper::ShiftBy8(c[0]), c[1]) << c[0];
    }
}

TEST(ColourEquations, AlphaBlendAndComposite) {
    ARGB d(0, 0, 0, 0);
    // Red is 255 * 128 = 32,640, or 127.5 after the division by 256, which rounds up to 128.
    ARGBHelper::AlphaBlend(&d, ARGB(128, 255, 0, 0));
    EXPECT_EQ(d, ARGB(128, 128, 0, 0));
    // A transparent source over an opaque destination: 65,281 >> 8.
    d = ARGB(255, 10, 20, 30);
    ARGBHelper::AlphaBlend(&d, ARGB(0, 200, 200, 200));
    EXPECT_EQ(d, ARGB(255, 10, 20, 30));
    // Weights over 256: an opaque source lands one step short.
    d = ARGB(255, 0, 0, 0);
    ARGBHelper::AlphaBlend(&d, ARGB(255, 255, 255, 255));
    EXPECT_EQ(d, ARGB(255, 254, 254, 254));

    d = ARGB(0, 1, 2, 3);
    ARGBHelper::Composite(&d, ARGB(0, 40, 50, 60));
    EXPECT_EQ(d, ARGB(0, 40, 50, 60));
    d = ARGB(255, 100, 100, 100);
    // These values fit weights of 128 and 127 over 255, cut down instead of rounded: green is
    // 12,700 / 255 = 49.8 and gives 49, blue is 45,340 / 255 = 177.8 and gives 177.
    ARGBHelper::Composite(&d, ARGB(128, 200, 0, 255));
    EXPECT_EQ(d.alpha, 255);
    EXPECT_EQ(d.red, 150);
    EXPECT_EQ(d.green, 49);
    EXPECT_EQ(d.blue, 177);
}

// Each table is indexed by destination class; the tests below use 3 for 565, 4 for 8888, 5 for
// nibbles and 6 for L8. The order matters: the first four leave a destination alone under a
// transparent source, so the test for that loops over them and stops before shaders, which store
// the shaded source without blending.
const Converter* const kTables[] = {alphaBlenders, compositors, shadeAlphaBlenders,
                                    shadeCompositors, shaders};

ConversionContext PaletteContext() {
    ConversionContext context;
    for (int i = 0; i < 256; ++i) {
        context.currentARGBClut[i] = ARGB(255 - i, i, (i * 7) & 255, (i * 13) & 255);
    }
    context.currentClutNumColours = 256;
    context.shadeArgb = ARGB(200, 100, 150, 250);
    return context;
}

TEST(CompositingRows, TransparentSourceLeavesTheDestinationUntouched) {
    ConversionContext context = PaletteContext();
    std::vector<unsigned char> source(5 * 4);
    for (size_t i = 0; i < source.size(); ++i) {
        // Rows take ARGB structs with alpha as the fourth byte, unlike stored 8888 words, which
        // start with it. The colours stay nonzero, so a row that ignored alpha would show.
        source[i] = static_cast<unsigned char>(i % 4 == 3 ? 0 : 90 + i);
    }
    for (int table = 0; table < 4; ++table) {
        for (int cls = 0; cls < kCompositorClasses; ++cls) {
            // Five texels fill 20 bytes at 32 bits each, so the last four bytes catch a write past
            // the end.
            unsigned char row[24];
            for (int i = 0; i < 24; ++i) {
                row[i] = static_cast<unsigned char>(i * 37 + 11);
            }
            unsigned char before[24];
            std::memcpy(before, row, sizeof row);
            kTables[table][cls].function(context, row, source.data(), 5);
            EXPECT_EQ(std::memcmp(row, before, sizeof row), 0)
                << "table " << table << " class " << cls;
        }
    }
}

TEST(CompositingRows, OpaqueSourceReplacesAndPartialOneBlends) {
    ConversionContext context = PaletteContext();
    // Destination: 8888 opaque blue; sources opaque green and half red.
    unsigned char row[8];
    JX::Endian::big_put(row, 0xFF0000FFu, 4);
    JX::Endian::big_put(row + 4, 0xFF0000FFu, 4);
    const ARGB source[2] = {ARGB(255, 0, 255, 0), ARGB(128, 255, 0, 0)};
    alphaBlenders[4].function(context, row, reinterpret_cast<const unsigned char*>(source), 2);
    // An opaque source replaces the texel outright. The blend equation on its own would bring
    // green only to 254.
    EXPECT_EQ(JX::Endian::big_get(row, 4), 0xFF00FF00u);
    EXPECT_EQ(JX::Endian::big_get(row + 4, 4), 0xFF80007Fu);

    // Shading multiplies the source first; white shade changes nothing.
    context.shadeArgb = ARGB(255, 255, 255, 255);
    shaders[4].function(context, row, reinterpret_cast<const unsigned char*>(source), 2);
    EXPECT_EQ(JX::Endian::big_get(row, 4), 0xFF00FF00u);
    // Shaders store the shaded source with its alpha, 0x80 here, and do not mix in what the row
    // held.
    EXPECT_EQ(JX::Endian::big_get(row + 4, 4), 0x80FF0000u);
    context.shadeArgb = ARGB(255, 128, 255, 255);
    const ARGB white(255, 255, 255, 255);
    shaders[3].function(context, row, reinterpret_cast<const unsigned char*>(&white), 1);
    EXPECT_EQ(JX::Endian::big_get(row, 2), ARGB(255, 128, 255, 255).GetTexel565());

    // L8 is never shaded: the source red goes in as it is.
    context.shadeArgb = ARGB(0, 0, 0, 0);
    unsigned char l8[1] = {7};
    const ARGB grey(255, 77, 1, 2);
    shaders[6].function(context, l8, reinterpret_cast<const unsigned char*>(&grey), 1);
    EXPECT_EQ(l8[0], 77);
}

TEST(CompositingRows, NibbleClassesWriteOnlyTheirOwnNibble) {
    ConversionContext context = PaletteContext();
    const ARGB source[3] = {ARGB(255, 255, 255, 255), ARGB(255, 0, 0, 0), ARGB(255, 255, 255, 255)};
    unsigned char row[2] = {0x00, 0x0A};
    alphaBlenders[5].function(context, row, reinterpret_cast<const unsigned char*>(source), 3);
    EXPECT_EQ(row[0], 0xF0);
    EXPECT_EQ(row[1], 0xFA);  // the third texel's byte keeps its low nibble
}

TEST(CompositingRows, ChainEndsWithTheRequestedRecord) {
    shapetest::AllocatorScope scope;
    TextureElement source = shapetest::MakeTexture(22, 4, 4);
    TextureElement target = shapetest::MakeTexture(22, 4, 4);
    for (int i = 0; i < 16; ++i) {
        JX::Endian::big_put(source.GetData() + 4 * i, 0x80FF0000u, 4);
        JX::Endian::big_put(target.GetData() + 4 * i, 0xFF0000FFu, 4);
    }
    ConversionContext context;
    Converter list[kMaxChainLength];
    int count = 0;
    ConvertStruct request(22, 0, -1, -1, nullptr);
    request.blendMode = 1;
    source.GetConverterList(context, request, list, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[1].function, alphaBlenders[4].function);
    // Blending reads the texels already in the target, so the chain runs into an existing element
    // with ConvertAt and not into a new one from Convert.
    ASSERT_EQ(source.ConvertAt(context, target, list, count), 1);
    EXPECT_EQ(target.ReadPixel(3, 3, 0), 0xFF80007Fu);

    // A shaded composite into 565 records the shade colour.
    count = 0;
    request = ConvertStruct(20, 0, -1, -1, nullptr);
    request.blendMode = 3;
    request.shade = 1;
    request.shadeColour = ARGB(1, 2, 3, 4);
    // Building the list also writes the request's shade colour into the context, so the chain has
    // to run with the context it was built with.
    source.GetConverterList(context, request, list, &count);
    ASSERT_GE(count, 2);
    EXPECT_EQ(list[count - 1].function, shadeCompositors[3].function);
    EXPECT_EQ(list[count - 1].outputBits, 16);
    EXPECT_EQ(context.shadeArgb, ARGB(1, 2, 3, 4));
    ShapeElement::Destroy(target);
    ShapeElement::Destroy(source);
}

TEST(WritePixel, DepthsBoundsAndMasking) {
    shapetest::AllocatorScope scope;
    TextureElement e24 = shapetest::MakeTexture(4, 4, 2);
    ASSERT_TRUE(e24);
    ASSERT_EQ(e24.GetDepth(), 24);
    EXPECT_EQ(e24.WritePixel(1, 1, 0, 0x123456), 1);
    const unsigned char* p = e24.GetPixelAdr(1, 1, 0);
    EXPECT_EQ(p[0], 0x12);
    EXPECT_EQ(p[1], 0x34);
    EXPECT_EQ(p[2], 0x56);

    TextureElement nibbles = shapetest::MakeTexture(24, 8, 8, 1);
    const std::vector<unsigned char> before(nibbles.GetData(),
                                            nibbles.GetData() + nibbles.GetDataSize());
    // A write outside the level or past the last level still reports 1 and changes nothing, so 1
    // does not mean that a texel was written.
    EXPECT_EQ(nibbles.WritePixel(8, 0, 0, 1), 1);  // x = width
    EXPECT_EQ(nibbles.WritePixel(0, 0, 2, 1), 1);  // level past the last
    EXPECT_EQ(
        std::vector<unsigned char>(nibbles.GetData(), nibbles.GetData() + nibbles.GetDataSize()),
        before);
    // A stray high bit stays out of the neighbouring nibble.
    EXPECT_EQ(nibbles.WritePixel(0, 0, 0, 0x1A), 1);
    EXPECT_EQ(nibbles.ReadPixel(0, 0, 0), 0xAu);
    // Texel 1 shares the byte with texel 0, in the low nibble.
    EXPECT_EQ(nibbles.ReadPixel(1, 0, 0), before[0] & 15u);

    TextureElement tiled = shapetest::MakeTexture(22, 8, 8);
    ASSERT_EQ(tiled.InPlaceSwizzle(), 1);
    EXPECT_EQ(tiled.WritePixel(5, 6, 0, 0x11223344u), 1);
    EXPECT_EQ(tiled.ReadPixel(5, 6, 0), 0x11223344u);

    TextureElement twelve = shapetest::MakeTexture(28, 8, 8);
    ASSERT_TRUE(twelve);
    // This type can be created but not written texel by texel, and the 0 here is the one refusal
    // in the test.
    EXPECT_EQ(twelve.WritePixel(0, 0, 0, 1), 0);
    for (TextureElement e : {twelve, tiled, nibbles, e24}) {
        ShapeElement::Destroy(e);
    }
}

}  // namespace
}  // namespace KilnShape
