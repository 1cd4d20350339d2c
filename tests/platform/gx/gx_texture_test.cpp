// Texture formats decoded from bytes written by the test's own encoder.

#include "gx/texture_decoder.h"
#include "gx_fixture.h"

namespace {

// Writes images in the hardware's tiled layout and checks that gx::FetchTexel reads the right
// colours back. For direct formats a table pairs a function giving the encoded value at x, y with
// one giving the expected colour; EncodeTiled turns the first into bytes. Palette formats add a
// Tlut, while compressed blocks are put together by hand. The last tests cover reads past the end
// of the memory and the buffer sizes GXGetTexBufferSize reports.
struct FormatCase {
    const char* name;
    uint32_t format;
    uint32_t (*texel)(uint32_t x, uint32_t y);  // encoded value
    gx::Rgba (*expected)(uint32_t x, uint32_t y);
};

uint8_t Ramp(uint32_t x, uint32_t y) {
    // Wraps at 256, and swapping x and y gives another value: Ramp(3, 5) is 63 and Ramp(5, 3) is
    // 89. The IA8 case uses this to tell its two bytes apart.
    return static_cast<uint8_t>((x * 16 + y * 3) & 0xFF);
}

const FormatCase kFormats[] = {
    {"I4", GX_TF_I4, [](uint32_t x, uint32_t y) { return (x + y) & 15u; },
     [](uint32_t x, uint32_t y) {
         // Multiplying by 17 repeats the four bits in both halves of the byte: 9 becomes 153, or
         // 0x99, and 15 becomes 255.
         uint8_t v = static_cast<uint8_t>(((x + y) & 15u) * 17);
         return gx::Rgba{v, v, v, v};
     }},
    {"I8", GX_TF_I8, [](uint32_t x, uint32_t y) { return uint32_t{Ramp(x, y)}; },
     [](uint32_t x, uint32_t y) {
         return gx::Rgba{Ramp(x, y), Ramp(x, y), Ramp(x, y), Ramp(x, y)};
     }},
    {"IA8", GX_TF_IA8,
     [](uint32_t x, uint32_t y) { return uint32_t{Ramp(y, x)} << 8 | Ramp(x, y); },
     [](uint32_t x, uint32_t y) {
         // Intensity comes from the low byte and alpha from the high one, the reverse of their
         // order in the word.
         return gx::Rgba{Ramp(x, y), Ramp(x, y), Ramp(x, y), Ramp(y, x)};
     }},
    {"RGB565", GX_TF_RGB565,
     [](uint32_t x, uint32_t y) { return (x & 31u) << 11 | (y & 63u) << 5 | 31u; },
     [](uint32_t x, uint32_t y) {
         uint32_t r = x & 31u, g = y & 63u;
         // The top bits are repeated below to fill the byte, so that full scale reaches 255. A
         // five-bit 15 becomes 120 + 3 = 123, and a six-bit 15 becomes 60.
         return gx::Rgba{static_cast<uint8_t>(r << 3 | r >> 2),
                         static_cast<uint8_t>(g << 2 | g >> 4), 255, 255};
     }},
    {"RGB5A3 opaque", GX_TF_RGB5A3, [](uint32_t x, uint32_t) { return 0x8000u | (x & 31u) << 10; },
     [](uint32_t x, uint32_t) {
         uint32_t r = x & 31u;
         // The set top bit selects five bits a colour and no stored alpha, which therefore reads
         // as 255.
         return gx::Rgba{static_cast<uint8_t>(r << 3 | r >> 2), 0, 0, 255};
     }},
    {"RGB5A3 translucent", GX_TF_RGB5A3,
     [](uint32_t x, uint32_t) { return (x & 7u) << 12 | 0x0F0u; },
     [](uint32_t x, uint32_t) {
         uint32_t a = x & 7u;
         // With the top bit clear the texel has three bits of alpha and four a colour. An alpha of
         // 5 becomes 160 + 20 + 2 = 182, and the constant 0xF in green becomes 255.
         return gx::Rgba{0, 255, 0, static_cast<uint8_t>(a << 5 | a << 2 | a >> 1)};
     }},
    {"RGBA8", GX_TF_RGBA8,
     [](uint32_t x, uint32_t y) { return 0x80000000u | x << 16 | y << 8 | (x ^ y); },
     [](uint32_t x, uint32_t y) {
         // The encoder takes the value with alpha in its top byte, then red, green and blue.
         return gx::Rgba{static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                         static_cast<uint8_t>(x ^ y), 0x80};
     }},
    // Depth reads back as its three bytes, high to low, in red, green and blue.
    {"Z24X8", GX_TF_Z24X8,
     [](uint32_t x, uint32_t y) { return 0x5A000000u | (x * 0x10203u + y * 0x30100u); },
     [](uint32_t x, uint32_t y) {
         // At 1, 2 the sum is 0x70403, which reads back as 7, 4, 3. In a 16 × 16 image it stays
         // below 24 bits, so it never carries into the 0x5A above it.
         uint32_t z = (x * 0x10203u + y * 0x30100u) & 0xFFFFFFu;
         return gx::Rgba{static_cast<uint8_t>(z >> 16), static_cast<uint8_t>(z >> 8),
                         static_cast<uint8_t>(z), 0x5A};
     }},
};

class GxFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(GxFormatTest, DecodesEveryTexelOfATwoByTwoTileImage) {
    const FormatCase& c = GetParam();
    // 16 × 16 spans several tiles in both directions for every format.
    std::vector<uint8_t> bytes = EncodeTiled(c.format, 16, 16, c.texel);
    // The image only points at the bytes, so the vector has to outlive it.
    gx::TextureImage image{bytes.data(), bytes.size(), c.format, 16, 16, nullptr};
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            ASSERT_EQ(gx::FetchTexel(image, x, y), c.expected(x, y))
                << c.name << " at " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, GxFormatTest, ::testing::ValuesIn(kFormats));

TEST(GxTextureTest, ColourIndexedFormatsReadThePalette) {
    gx::Tlut tlut;
    tlut.format = GX_TL_RGB5A3;
    tlut.entries = 256;
    for (uint32_t i = 0; i < 256; ++i)
        tlut.data[i] = static_cast<uint16_t>(0x8000 | (i & 31) << 10);
    std::vector<uint8_t> c4 = EncodeTiled(GX_TF_C4, 8, 8, [](uint32_t x, uint32_t) { return x; });
    gx::TextureImage image{c4.data(), c4.size(), GX_TF_C4, 8, 8, &tlut};
    // The encoder wrote x as the index, so the texel at 5, 3 must be palette entry 5.
    EXPECT_EQ(gx::FetchTexel(image, 5, 3), gx::DecodeRgb5a3(tlut.data[5]));
    std::vector<uint8_t> c8 =
        EncodeTiled(GX_TF_C8, 8, 4, [](uint32_t x, uint32_t y) { return x * 4 + y + 9; });
    gx::TextureImage image8{c8.data(), c8.size(), GX_TF_C8, 8, 4, &tlut};
    // The index here is 28 + 2 + 9 = 39, beyond what four bits could hold, so the whole byte must
    // be used.
    EXPECT_EQ(gx::FetchTexel(image8, 7, 2), gx::DecodeRgb5a3(tlut.data[7 * 4 + 2 + 9]));
}

TEST(GxTextureTest, AnIa8PaletteGivesIntensityFromTheLowByteAndAlphaFromTheHigh) {
    gx::Tlut tlut;
    tlut.format = GX_TL_IA8;
    tlut.entries = 16;
    for (uint32_t i = 0; i < 16; ++i)
        tlut.data[i] = static_cast<uint16_t>((255 - i * 16) << 8 | (i * 16 + 3));
    std::vector<uint8_t> c4 =
        EncodeTiled(GX_TF_C4, 8, 8, [](uint32_t x, uint32_t y) { return (x + 2 * y) & 15u; });
    gx::TextureImage image{c4.data(), c4.size(), GX_TF_C4, 8, 8, &tlut};
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            uint32_t k = (x + 2 * y) & 15u;
            // At 3, 2 the index is 7, giving intensity 7 * 16 + 3 = 115 and alpha 255 - 112 = 143.
            // The added 3 keeps the two bytes from being simple mirror images.
            uint8_t i = static_cast<uint8_t>(k * 16 + 3), a = static_cast<uint8_t>(255 - k * 16);
            ASSERT_EQ(gx::FetchTexel(image, x, y), (gx::Rgba{i, i, i, a})) << x << "," << y;
        }
    }
}

// One 8×8 tile of four 4×4 blocks with the same two endpoints, row 0 of each
// block holding the codes 0, 1, 2, 3.
struct CmprCase {
    const char* name;
    uint16_t c0, c1;
    // Indexed by the two-bit code. Thirds come out as 170 and 85, and the midpoint of 0 and 255 is
    // rounded down to 127.
    gx::Rgba byCode[4];
};

const CmprCase kCmprCases[] = {
    // c0 above c1: codes 2 and 3 are the thirds between the endpoints.
    {"RedAboveBlue",
     0xF800,
     0x001F,
     {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}},
    // c0 below c1: code 2 is the midpoint and code 3 transparent black.
    {"BlueBelowRed",
     0x001F,
     0xF800,
     {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}}},
    // Equal endpoints are not "above": the block keeps its transparent code.
    {"EqualEndpoints",
     0xF800,
     0xF800,
     {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 0, 0}}},
};

class GxCmprTest : public ::testing::TestWithParam<CmprCase> {};

TEST_P(GxCmprTest, EachBlockDecodesItsFourCodes) {
    const CmprCase& c = GetParam();
    // Each endpoint is stored high byte first. 0x1B is 00 01 10 11 in binary and the leftmost
    // texel takes the top two bits, so a row reads 0, 1, 2, 3.
    std::vector<uint8_t> block = {static_cast<uint8_t>(c.c0 >> 8),
                                  static_cast<uint8_t>(c.c0),
                                  static_cast<uint8_t>(c.c1 >> 8),
                                  static_cast<uint8_t>(c.c1),
                                  0x1B,
                                  0x1B,
                                  0x1B,
                                  0x1B};
    std::vector<uint8_t> tile;
    for (int i = 0; i < 4; ++i)
        tile.insert(tile.end(), block.begin(), block.end());
    gx::TextureImage image{tile.data(), tile.size(), GX_TF_CMPR, 8, 8, nullptr};
    // The blocks start at 0 and 4 in each direction, so a block read from the wrong place would
    // still match; this checks the codes, not the order of the blocks.
    for (uint32_t blockY : {0u, 4u}) {
        for (uint32_t blockX : {0u, 4u}) {
            for (uint32_t code = 0; code < 4; ++code) {
                EXPECT_EQ(gx::FetchTexel(image, blockX + code, blockY), c.byCode[code])
                    << "block " << blockX << "," << blockY << " code " << code;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Endpoints, GxCmprTest, ::testing::ValuesIn(kCmprCases),
                         [](const ::testing::TestParamInfo<CmprCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // names in the table must have no spaces.
                             return std::string(info.param.name);
                         });

TEST(GxTextureTest, TexelsBeyondTheImageMemoryReadAsZero) {
    std::vector<uint8_t> bytes(16, 0xFF);  // half of one I8 tile
    gx::TextureImage image{bytes.data(), bytes.size(), GX_TF_I8, 8, 4, nullptr};
    EXPECT_EQ(gx::FetchTexel(image, 0, 0).r, 255);
    // An I8 tile is 8 × 4 texels of one byte. Row 3 starts at byte 24, past the 16 that exist,
    // while row 0 lies within them.
    EXPECT_EQ(gx::FetchTexel(image, 0, 3).r, 0);
}

TEST(GxTextureTest, BufferSizesFollowTheTiles) {
    EXPECT_EQ(GXGetTexBufferSize(640, 480, GX_TF_RGBA8, FALSE, 0), 640u * 480u * 4u);
    EXPECT_EQ(GXGetTexBufferSize(10, 10, GX_TF_I4, FALSE, 0), 4u * 32u);  // 2 × 2 tiles of 8 × 8
    // The levels 4 × 4, 2 × 2 and 1 × 1 each take a whole 32-byte tile, however few texels they
    // use.
    EXPECT_EQ(GXGetTexBufferSize(4, 4, GX_TF_RGB565, TRUE, 0), 32u + 32u + 32u);
}

}  // namespace
