// Copies to the external frame buffer (YUV 4:2:2) and into textures.

#include "gx/efb_copy.h"
#include "gx/texture_decoder.h"
#include "gx_fixture.h"

namespace {

using GxCopyTest = GxTest;

TEST_F(GxCopyTest, DisplayCopyWritesYuvPairsAtTheDestination) {
    UseColourPipeline();
    DrawColourQuad(0, 0, 2, 2, GXColor{255, 255, 255, 255});
    DrawColourQuad(2, 0, 4, 2, GXColor{255, 0, 0, 255});
    std::vector<uint8_t> xfb(640 * 4 * 2, 0x55);
    GXSetDispCopySrc(0, 0, 4, 2);
    GXSetDispCopyDst(640, 2);
    GXSetDispCopyYScale(1.0f);
    // Into the second line of the buffer, as an error box at (0, 1) would.
    GXCopyDisp(xfb.data() + 640 * 2, FALSE);
    GXFlush();
    const uint8_t* line = xfb.data() + 640 * 2;
    EXPECT_EQ(line[0], 235);  // white luma
    EXPECT_EQ(line[1], 128);
    EXPECT_EQ(line[2], 235);
    EXPECT_EQ(line[3], 128);
    gx::Yuv red = gx::RgbToYuv(255, 0, 0);
    EXPECT_EQ(line[4], red.y);
    EXPECT_EQ(line[5], red.u);
    EXPECT_EQ(line[7], red.v);
    EXPECT_EQ(xfb[0], 0x55);                          // the line above is untouched
    EXPECT_EQ(line[8], 0x55);                         // beyond the copied width
    EXPECT_EQ(host::gx::ReadEfbColour(1, 1).r, 255);  // no clear requested
}

TEST_F(GxCopyTest, ClearResetsTheSourceRectangle) {
    UseColourPipeline();
    DrawColourQuad(0, 0, 8, 8, GXColor{255, 255, 255, 255});
    std::vector<uint8_t> xfb(640 * 8 * 2);
    GXSetCopyClear(GXColor{10, 20, 30, 255}, 0x123456);
    GXSetDispCopySrc(0, 0, 4, 4);
    GXSetDispCopyDst(640, 4);
    GXCopyDisp(xfb.data(), TRUE);
    GXFlush();
    EXPECT_EQ(host::gx::ReadEfbColour(1, 1).g, 20);
    EXPECT_EQ(host::gx::ReadEfbDepth(1, 1), 0x123456u);
    EXPECT_EQ(host::gx::ReadEfbColour(6, 6).g, 255);
}

TEST_F(GxCopyTest, YuvRoundTripsWithinARoundingStep) {
    for (int r = 0; r < 256; r += 51) {
        for (int g = 0; g < 256; g += 51) {
            gx::Yuv yuv = gx::RgbToYuv(static_cast<uint8_t>(r), static_cast<uint8_t>(g), 200);
            gx::Rgba back = gx::YuvToRgb(yuv.y, yuv.u, yuv.v);
            EXPECT_NEAR(back.r, r, 3);
            EXPECT_NEAR(back.g, g, 3);
            EXPECT_NEAR(back.b, 200, 3);
        }
    }
}

struct TexCopyCase {
    uint32_t format;
    bool halve;
    gx::Rgba expected;  // the texel at (0, 0) read back
};

class GxTexCopyTest : public GxTest, public ::testing::WithParamInterface<TexCopyCase> {};

TEST_P(GxTexCopyTest, CopiesIntoTheTextureFormat) {
    UseColourPipeline();
    // Left column 200/100/50, right column black: halving averages them.
    DrawColourQuad(0, 0, 1, 8, GXColor{200, 100, 50, 60});
    DrawColourQuad(1, 0, 8, 8, GXColor{0, 0, 0, 60});
    const TexCopyCase& c = GetParam();
    std::vector<uint8_t> texture(GXGetTexBufferSize(8, 8, c.format, FALSE, 0), 0);
    GXSetTexCopySrc(0, 0, 8, 8);
    GXSetTexCopyDst(c.halve ? 4 : 8, c.halve ? 4 : 8, c.format, c.halve);
    GXCopyTex(texture.data(), FALSE);
    GXFlush();
    uint32_t size = c.halve ? 4 : 8;
    gx::TextureImage image{texture.data(), texture.size(), c.format, size, size, nullptr};
    gx::Rgba texel = gx::FetchTexel(image, 0, 0);
    EXPECT_NEAR(texel.r, c.expected.r, 1);
    EXPECT_NEAR(texel.g, c.expected.g, 1);
    EXPECT_NEAR(texel.b, c.expected.b, 1);
    EXPECT_EQ(texel.a, c.expected.a);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, GxTexCopyTest,
    ::testing::Values(
        TexCopyCase{GX_TF_RGBA8, false, {200, 100, 50, 255}},  // RGB8 copies give alpha 255
        TexCopyCase{GX_TF_RGBA8, true, {100, 50, 25, 255}},
        TexCopyCase{GX_TF_RGB565, false, {206, 101, 49, 255}},
        TexCopyCase{GX_CTF_R8, false, {200, 200, 200, 200}},
        TexCopyCase{GX_CTF_G8, false, {100, 100, 100, 100}},
        TexCopyCase{GX_CTF_B8, false, {50, 50, 50, 50}},
        TexCopyCase{GX_TF_I8, false, {123, 123, 123, 123}},  // BT.601 luma
        TexCopyCase{GX_TF_IA8, false, {123, 123, 123, 255}},
        TexCopyCase{GX_TF_RGB5A3, false, {206, 99, 49, 255}},  // opaque: the 5-bit form
        TexCopyCase{GX_TF_RGB5A3, true, {99, 49, 24, 255}},
        TexCopyCase{GX_TF_I4, false, {119, 119, 119, 119}}));

// A depth copy carries the 24-bit depth of each pixel; a copy with clear
// resets colour and depth of the source rectangle afterwards, and only it.
TEST_F(GxCopyTest, DepthCopiesCarryTheDepthAndTheClearFollowsTheCopy) {
    UseColourPipeline();
    GXSetZMode(TRUE, GX_ALWAYS, TRUE);
    DrawColourQuad(0, 0, 16, 16, GXColor{90, 90, 90, 255}, -0.25f);
    GXFlush();
    const uint32_t depth = host::gx::ReadEfbDepth(3, 5);
    ASSERT_NE(depth, 0u);
    ASSERT_NE(depth, 0xFFFFFFu);

    std::vector<uint8_t> texture(GXGetTexBufferSize(8, 8, GX_TF_Z24X8, FALSE, 0), 0);
    GXSetCopyClear(GXColor{1, 2, 3, 255}, 0xABCDEF);
    GXSetTexCopySrc(0, 0, 8, 8);
    GXSetTexCopyDst(8, 8, GX_TF_Z24X8, FALSE);
    GXCopyTex(texture.data(), TRUE);
    GXFlush();
    gx::TextureImage image{texture.data(), texture.size(), GX_TF_Z24X8, 8, 8, nullptr};
    gx::Rgba texel = gx::FetchTexel(image, 3, 5);
    EXPECT_EQ(uint32_t{texel.r} << 16 | uint32_t{texel.g} << 8 | texel.b, depth);

    EXPECT_EQ(host::gx::ReadEfbDepth(3, 5), 0xABCDEFu);
    EXPECT_EQ(host::gx::ReadEfbColour(7, 7).b, 3);
    EXPECT_EQ(host::gx::ReadEfbDepth(12, 12), depth) << "outside the source rectangle";
    EXPECT_EQ(host::gx::ReadEfbColour(12, 12).r, 90);
}

}  // namespace
