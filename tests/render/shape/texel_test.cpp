// Texel types, the working colour's unpack and pack rules, the row
// converters and the nearest palette entry search.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "render/shape/ConversionContext.h"
#include "render/shape/Converter.h"
#include "render/shape/RowConverters.h"

namespace KilnShape {
namespace {

TEST(TexelTypes, DepthsIndicesAndPredicates) {
    EXPECT_EQ(TypeToIndex(48), 8);
    EXPECT_EQ(TypeToIndex(30), -1);
    EXPECT_EQ(TypeToIndex(64), 9);
    EXPECT_EQ(DepthOf(30), 4);
    EXPECT_EQ(DepthOf(21), 16);
    EXPECT_EQ(DepthOf(127), 24);
    EXPECT_EQ(DepthOf(7), 0);
    EXPECT_EQ(TexelTypeHelper::HasAlpha(20), 0);
    EXPECT_EQ(TexelTypeHelper::HasAlpha(24), 1);
    EXPECT_EQ(TexelTypeHelper::IsIndexed(9), 1);
    EXPECT_EQ(TexelTypeHelper::IsSwizzleable(4), 0);
    EXPECT_EQ(TexelTypeHelper::IsSwizzleable(22), 1);
    EXPECT_EQ(TexelTypeHelper::IsCompressed(128), 1);
    EXPECT_EQ(TexelTypeHelper::GetTextureType(50), 21);
    EXPECT_EQ(TexelTypeHelper::GetTextureType(64), 64);
    EXPECT_EQ(TexelTypeHelper::GetTextureType(7), 0);
    EXPECT_EQ(TexelTypeHelper::DepthToTextureType(15), 21);
    EXPECT_EQ(TexelTypeHelper::DepthToTextureType(24), 0);
    EXPECT_EQ(TexelTypeHelper::GetMover(64, 50), &Convert5A3ToARGB);
    EXPECT_EQ(TexelTypeHelper::GetMover(21, 22), &Convert8888To5A3);
    // 8888 reaches 16 only through 17: no one-step mover.
    EXPECT_EQ(TexelTypeHelper::GetMover(16, 22), nullptr);
}

TEST(TexelColour, UnpackTable) {
    struct Case {
        TexelType type;
        unsigned int texel;
        ARGB expected;
    };
    const Case cases[] = {
        {21, 0x0000, ARGB(0, 0, 0, 0)},
        {21, 0x7FFF, ARGB(255, 255, 255, 255)},
        {21, 0x8000, ARGB(255, 0, 0, 0)},
        {21, 0x3A5F, ARGB(109, 0xAA, 0x55, 0xFF)},
        {20, 0xF81F, ARGB(255, 255, 0, 255)},
        {20, 0x0410, ARGB(255, 0, 0x82, 0x84)},
        {18, 0x5C, ARGB(0x55, 0xCC, 0xCC, 0xCC)},
        {19, 0x80FF, ARGB(0x80, 0xFF, 0xFF, 0xFF)},
        {16, 0x7, ARGB(0x77, 0x77, 0x77, 0x77)},
        {17, 0x42, ARGB(0x42, 0x42, 0x42, 0x42)},
        {51, 0x80FF1020, ARGB(0x80, 0xFF, 0x10, 0x20)},
        {30, 0xFFFF, ARGB(0, 0, 0, 0)},
        // The library's own readers pass no palette: indexed texels unpack
        // to transparent black.
        {25, 3, ARGB(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        ARGB colour(1, 2, 3, 4);
        colour.FromTexel(c.texel, c.type, nullptr, 0);
        EXPECT_EQ(colour, c.expected) << "type " << c.type << " texel " << c.texel;
    }
}

TEST(TexelColour, PackingTruncatesAndThe5A3ThresholdsDiffer) {
    const ARGB colour(239, 0xFF, 0x88, 0x17);
    EXPECT_EQ(colour.GetTexel565(), (0x1Fu << 11) | (0x22u << 5) | 0x02u);
    EXPECT_EQ(colour.GetTexel8888(), 0xEFFF8817u);
    EXPECT_EQ(colour.GetTexelAL44(), 0xEFu);
    EXPECT_EQ(colour.GetTexel(16, nullptr, 0, 0), 0xFu);
    EXPECT_EQ(colour.GetTexel(48, nullptr, 0, 0), 0xEFFFu);
    EXPECT_EQ(colour.GetTexel(30, nullptr, 0, 0), 0u);

    // Alpha 239: opaque as a single texel (from 224), 3-bit alpha 7 by rows
    // (opaque only from 240); both read back opaque.
    const unsigned int single = colour.GetTexel5A3();
    EXPECT_EQ(single & 0x8000u, 0x8000u);
    uint8_t source[4] = {239, 0xFF, 0x88, 0x17};
    uint8_t row[2] = {};
    ConversionContext context;
    Convert8888To5A3(context, row, source, 1);
    const unsigned int byRow = unsigned{row[0]} << 8 | row[1];
    EXPECT_EQ(byRow, 0x7F81u);
    ARGB back;
    back.FromTexel5A3(single);
    EXPECT_EQ(back.alpha, 255);
    back.FromTexel5A3(byRow);
    EXPECT_EQ(back.alpha, 255);
}

TEST(RowConverters, NibblesCopiesAndLuminance) {
    ConversionContext context;
    // Five 4-bit texels are three bytes; the fourth byte stays.
    const uint8_t nibbles[4] = {0x12, 0x34, 0x56, 0x78};
    uint8_t copy[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    Convert4To4(context, copy, nibbles, 5);
    EXPECT_EQ(std::vector<uint8_t>(copy, copy + 4), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0xEE}));

    // L8 -> L4 -> L8 keeps each high nibble and copies it into the low one,
    // texels in their order; the unwritten nibble of the odd end stays.
    const uint8_t luminance[3] = {0x1F, 0xA0, 0x77};
    uint8_t l4[2] = {0x00, 0x0C};
    ConvertL8ToL4(context, l4, luminance, 3);
    EXPECT_EQ(l4[0], 0x1A);
    EXPECT_EQ(l4[1], 0x7C);
    uint8_t l8[3] = {};
    ConvertL4ToL8(context, l8, l4, 3);
    EXPECT_EQ(std::vector<uint8_t>(l8, l8 + 3), (std::vector<uint8_t>{0x11, 0xAA, 0x77}));

    // 8888 <-> luminance and alpha-luminance.
    const uint8_t word[4] = {0xC3, 0x5A, 0x11, 0x22};
    uint8_t out[4] = {};
    Convert8888ToL8(context, out, word, 1);
    EXPECT_EQ(out[0], 0x5A);
    Convert8888ToAL44(context, out, word, 1);
    EXPECT_EQ(out[0], 0xC5);
    const uint8_t al44 = 0x3C;
    ConvertAL44To8888(context, out, &al44, 1);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0x33, 0xCC, 0xCC, 0xCC}));
    const uint8_t l = 0x9D;
    ConvertL8To8888(context, out, &l, 1);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0x9D, 0x9D, 0x9D, 0x9D}));

    // 565 <-> 5A3 field widening.
    const uint8_t translucent[2] = {0x3A, 0x5F};
    Convert5A3To565(context, out, translucent, 1);
    EXPECT_EQ(unsigned{out[0]} << 8 | out[1], (0x15u << 11) | (0x15u << 5) | 0x1Fu);
    const uint8_t rgb565[2] = {0xFF, 0xFF};
    Convert565To5A3(context, out, rgb565, 1);
    EXPECT_EQ(unsigned{out[0]} << 8 | out[1], 0xFFFFu);
}

TEST(RowConverters, PaletteLookupsUseTheInstalledPalettes) {
    ConversionContext context;
    // A 5A3 palette of three entries, installed as colours and as 565.
    const uint8_t palette[6] = {0xFC, 0x00, 0x83, 0xE0, 0x80, 0x1F};  // red, green, blue
    ARGBHelper::SetARGBClut(context, palette, 50, 3);
    ARGBHelper::SetTexelClut(context, context.currentARGBClut, 20, 3);
    EXPECT_EQ(context.currentClutNumColours, 3);
    const uint8_t indices[1] = {0x12};  // texels 1 and 2
    uint8_t out[4] = {};
    Convert4To565(context, out, indices, 2);
    EXPECT_EQ(unsigned{out[0]} << 8 | out[1], 0x07E0u);
    EXPECT_EQ(unsigned{out[2]} << 8 | out[3], 0x001Fu);

    // Refused: more than 256 colours, or a type without a one-step mover.
    ARGBHelper::SetARGBClut(context, palette, 50, 257);
    ARGBHelper::SetARGBClut(context, palette, 30, 1);
    EXPECT_EQ(context.currentClutNumColours, 3);
    EXPECT_EQ(context.currentARGBClut[0], ARGB(255, 255, 0, 0));

    // Without the palette maker's table 8888 and 565 rows alike quantise
    // through the cached search: 0x1234 is a dark blue, entry 2.
    ARGBHelper::ResetIndexHash(context);
    const uint8_t blueish[4] = {0xFF, 0x10, 0x10, 0xF0};
    Convert8888To8(context, out, blueish, 1);
    EXPECT_EQ(out[0], 2);
    out[0] = 0x99;
    const uint8_t some565[2] = {0x12, 0x34};
    Convert565To8(context, out, some565, 1);
    EXPECT_EQ(out[0], 2);
    std::vector<uint8_t> inverse(32768, 0);
    inverse[((0x1234 >> 1) & 0x7FE0) | (0x1234 & 0x1F)] = 7;
    context.currentInverseTable = inverse.data();
    Convert565To8(context, out, some565, 1);
    EXPECT_EQ(out[0], 7);
}

TEST(PaletteSearch, NearestEntryRules) {
    ConversionContext context;
    ARGBHelper::ResetIndexHash(context);

    // Opaque white is 99,999 or more from every entry: index 0.
    const ARGB far[2] = {ARGB(255, 0, 0, 0), ARGB(0, 128, 128, 128)};
    EXPECT_EQ(ARGB(255, 255, 255, 255).GetTexelIndex(context, far, 2), 0);

    // Ties go to the lower index; 254 and 255 are never chosen.
    std::array<ARGB, 256> palette;
    palette.fill(ARGB(255, 0, 0, 0));
    palette[254] = ARGB(255, 200, 10, 10);
    palette[255] = ARGB(255, 200, 10, 10);
    palette[7] = ARGB(255, 190, 10, 10);
    palette[9] = ARGB(255, 210, 10, 10);
    ARGBHelper::ResetIndexHash(context);
    EXPECT_EQ(ARGB(255, 200, 10, 10).GetTexelIndex(context, palette.data(), 256), 7);

    // The uncached search on packed data agrees.
    std::vector<uint8_t> packed(256 * 4);
    for (int i = 0; i < 256; ++i) {
        const unsigned int v = palette[i].GetTexel8888();
        packed[i * 4] = v >> 24;
        packed[i * 4 + 1] = v >> 16 & 255;
        packed[i * 4 + 2] = v >> 8 & 255;
        packed[i * 4 + 3] = v & 255;
    }
    EXPECT_EQ(ARGB(255, 200, 10, 10).GetTexelIndex(packed.data(), 256, 51), 7);
    EXPECT_EQ(ARGB(255, 200, 10, 10).GetTexel(25, packed.data(), 256, 51), 7u);
    EXPECT_EQ(ARGB(255, 200, 10, 10).GetTexelIndex(packed.data(), 300, 51), 0);
}

TEST(PaletteSearch, CacheServesAColourSeenInItsSlot) {
    ConversionContext context;
    const ARGB palette[3] = {ARGB(255, 255, 0, 0), ARGB(255, 0, 0, 0), ARGB(255, 0, 0, 255)};
    ARGBHelper::ResetIndexHash(context);
    // After a reset the all-zero colour answers 0 at once, though entry 1
    // is nearer.
    EXPECT_EQ(ARGB(0, 0, 0, 0).GetTexelIndex(context, palette, 3), 0);
    // Any other colour searches, and the answer is cached: a changed palette
    // keeps returning the stale index until the cache is reset.
    const ARGB blue(255, 0, 0, 250);
    EXPECT_EQ(blue.GetTexelIndex(context, palette, 3), 2);
    const ARGB moved[3] = {ARGB(255, 0, 0, 255), ARGB(255, 0, 0, 0), ARGB(255, 255, 0, 0)};
    EXPECT_EQ(blue.GetTexelIndex(context, moved, 3), 2);
    ARGBHelper::ResetIndexHash(context);
    EXPECT_EQ(blue.GetTexelIndex(context, moved, 3), 0);
    // The slot follows h = (33h + byte) mod 256 from alpha up.
    uint32_t h = 5381;
    for (uint32_t byte : {0xFFu, 0xFAu, 0x00u, 0x00u}) {
        h = (h * 33 + byte) % 256;
    }
    EXPECT_EQ(ArgbHashSlot(ArgbKey(blue)), static_cast<int>(h));
}

}  // namespace
}  // namespace KilnShape
