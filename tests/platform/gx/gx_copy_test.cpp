// Copies to the external frame buffer (YUV 4:2:2) and into textures.

#include <algorithm>
#include <array>
#include <cmath>

#include "gx/efb_copy.h"
#include "gx/efb_copy_lines.h"
#include "gx/texture_decoder.h"
#include "gx/vector_level.h"
#include "gx_fixture.h"

namespace {

using GxCopyTest = GxTest;

// Two 2 × 2 quads make two pairs on each copied line, white then red. A pair is four bytes in the
// order Y, U, Y, V, so line[0] to line[3] are the white pair and line[4] to line[7] the red one.
// Both pixels of a pair have the same colour, so the averaged U and V equal that colour's own.
TEST_F(GxCopyTest, DisplayCopyWritesYuvPairsAtTheDestination) {
    UseColourPipeline();
    DrawColourQuad(0, 0, 2, 2, GXColor{255, 255, 255, 255});
    DrawColourQuad(2, 0, 4, 2, GXColor{255, 0, 0, 255});
    // Four lines of 640 pixels at two bytes each, filled with 0x55 so that a byte the copy should
    // leave alone can be told from one it wrote.
    std::vector<uint8_t> xfb(640 * 4 * 2, 0x55);
    GXSetDispCopySrc(0, 0, 4, 2);
    // The destination width of 640 is the line pitch and not the copied width: each line gets 4
    // pixels (8 bytes), and the next line starts 1,280 bytes further on.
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

// The quad is 8 × 8 but the copy's source is only 4 × 4, so pixel (1, 1) must take the clear
// colour and depth while (6, 6), outside the source, stays white.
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

// The display copy, defined pixel by pixel: the seven vertical taps on
// lines y-1, y-1, y, y, y, y+1, y+1 (edges repeated when clamped), divided
// by 64 and cut to 255, then the gamma, then BT.601 with the pair's U and V
// averaged. The copy must give exactly these bytes in every mode.
constexpr GXFBClamp kClampBoth = static_cast<GXFBClamp>(GX_CLAMP_TOP | GX_CLAMP_BOTTOM);

// One display copy set-up. The source rectangle is in frame-buffer pixels and may reach past the
// right edge; the stride may be narrower than the width, which then cuts each line. The taps are
// weights in 64ths, and name becomes the test's suffix, so it must be unique and alphanumeric.
struct DisplayCopyCase {
    const char* name;
    uint16_t left, top, width, height;
    uint16_t stride;  // destination width in pixels
    float yScale;
    bool filter;
    uint8_t taps[7];
    GXFBClamp clamp;
    GXGamma gamma;
};

class GxDisplayCopyModes : public GxTest, public ::testing::WithParamInterface<DisplayCopyCase> {};

// Builds the expected bytes from a read-back of the frame buffer (640 × 528, four bytes a pixel),
// so it depends on what was really drawn and not on how the quads should rasterise. Bytes no pair
// covers stay 0xEE, the same fill the test gives its own buffer, so a stray write by the copy
// shows as a difference.
std::vector<uint8_t> ReferenceDisplayCopy(const DisplayCopyCase& k,
                                          const std::vector<uint8_t>& efb) {
    // Source lines per output line in 256ths: a scale of 1.0 gives 256 and 2.0 gives 128. The cast
    // truncates, and the clamp keeps the step from 1 to 511.
    auto step = static_cast<uint32_t>(std::clamp(256.0f / k.yScale, 1.0f, 511.0f));
    uint32_t lines = gx::DisplayCopyLines(k.height, step);
    std::vector<uint8_t> out(size_t{k.stride} * 2 * lines, 0xEE);
    int top = k.top, bottom = k.top + k.height - 1;
    // The order matters: a row is first held to the source rectangle if that edge is clamped, and
    // then always to the frame buffer. With the top at 40 and no clamp, the tap above the first
    // line really reads row 39. A rectangle from 500 that is 300 wide asks for columns up to 799,
    // and those past 639 repeat column 639.
    auto pixel = [&](int x, int row) {
        if (row < top && (k.clamp & GX_CLAMP_TOP))
            row = top;
        if (row > bottom && (k.clamp & GX_CLAMP_BOTTOM))
            row = bottom;
        row = std::clamp(row, 0, 527);
        x = std::clamp(x, 0, 639);
        const uint8_t* p = &efb[(size_t{static_cast<size_t>(row)} * 640 + x) * 4];
        return std::array<uint32_t, 3>{p[0], p[1], p[2]};
    };
    // Gamma 1.0 passes the value through untouched, with no trip through floats. Otherwise adding
    // 0.5 before the truncating cast rounds to nearest, and the clamp brings the 255.5 that full
    // white gives back to 255.
    auto gamma = [&](uint32_t v) {
        if (k.gamma == GX_GM_1_0)
            return static_cast<uint8_t>(v);
        float e = k.gamma == GX_GM_1_7 ? 1.0f / 1.7f : 1.0f / 2.2f;
        float o = std::pow(static_cast<float>(v) / 255.0f, e) * 255.0f + 0.5f;
        return static_cast<uint8_t>(std::clamp(o, 0.0f, 255.0f));
    };
    // One output pixel before the YUV conversion. Gamma is applied after the taps are summed and
    // cut, never to the separate lines; the other order would give different bytes.
    auto filtered = [&](int x, int y) {
        std::array<uint8_t, 3> rgb{};
        if (!k.filter) {
            auto p = pixel(x, y);
            for (int i = 0; i < 3; ++i)
                rgb[i] = gamma(p[i]);
            return rgb;
        }
        // Taps 0 and 1 weigh the line above, 2 to 4 the line itself, 5 and 6 the line below.
        static constexpr int kOffsets[7] = {-1, -1, 0, 0, 0, 1, 1};
        uint32_t sum[3] = {}, weight = 0;
        for (int t = 0; t < 7; ++t) {
            auto p = pixel(x, y + kOffsets[t]);
            for (int i = 0; i < 3; ++i)
                sum[i] += p[i] * k.taps[t];
            weight += k.taps[t];
        }
        // Taps that add up to 64 keep the brightness. The heavy case adds up to 150, so white
        // gives 255 × 150 / 64 = 597 and is cut to 255. Taps of zero give black.
        for (int i = 0; i < 3; ++i)
            rgb[i] = gamma(weight == 0 ? 0 : std::min(sum[i] >> 6, 255u));
        return rgb;
    };
    for (uint32_t line = 0; line < lines; ++line) {
        int y = k.top + static_cast<int>(line * step / 256u);
        // A pair is written only if all four of its bytes fit the destination line. With a width
        // of 301 and a stride of 120 the last x is 118, so 60 pairs are written.
        for (uint32_t x = 0; x < k.width && x * 2 + 4 <= uint32_t{k.stride} * 2; x += 2) {
            auto p0 = filtered(k.left + x, y);
            // The last pixel of an odd width has no partner and is paired with itself.
            auto p1 = x + 1 < k.width ? filtered(k.left + x + 1, y) : p0;
            gx::Yuv a = gx::RgbToYuv(p0[0], p0[1], p0[2]);
            gx::Yuv b = gx::RgbToYuv(p1[0], p1[1], p1[2]);
            uint8_t* o = &out[size_t{line} * k.stride * 2 + x * 2];
            o[0] = a.y;
            o[1] = static_cast<uint8_t>((a.u + b.u + 1) / 2);
            o[2] = b.y;
            o[3] = static_cast<uint8_t>((a.v + b.v + 1) / 2);
        }
    }
    return out;
}

// Draws three overlapping shaded quads, reads the frame buffer back, and compares the copy with
// the reference made from that read-back. The copy is asked for without a clear.
TEST_P(GxDisplayCopyModes, GivesThePerPixelDefinitionsBytes) {
    const DisplayCopyCase& k = GetParam();
    // Shaded quads with a different colour in each corner: thousands of
    // distinct values, and sharp edges between them.
    GXClearVtxDesc();
    UseColourPipeline();
    const uint32_t corners[3][4] = {{0xFF000080u, 0x00FF00FFu, 0x0000FFFFu, 0xFFFFFFFFu},
                                    {0x10203040u, 0xF0E0D0FFu, 0x808080FFu, 0x00000000u},
                                    {0xFFFF00FFu, 0x00FFFFFFu, 0xFF00FFFFu, 0x20202020u}};
    for (int q = 0; q < 3; ++q) {
        float x0 = static_cast<float>(q * 200), x1 = x0 + 260;
        float y0 = static_cast<float>(q * 150), y1 = y0 + 300;
        const float xy[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        for (int v = 0; v < 4; ++v) {
            GXPosition3f32(xy[v][0], xy[v][1], 0.0f);
            GXColor1u32(corners[q][v]);
        }
        GXEnd();
    }
    // The quads must be finished before ReadEfb, since the reference is computed from what it
    // returns.
    GXFlush();
    std::vector<uint8_t> efb = host::gx::ReadEfb(0, 0, 640, 528);
    std::vector<uint8_t> expected = ReferenceDisplayCopy(k, efb);

    std::vector<uint8_t> xfb(expected.size(), 0xEE);
    static uint8_t pattern[12][2] = {};
    GXSetCopyFilter(FALSE, pattern, k.filter, k.taps);
    GXSetDispCopySrc(k.left, k.top, k.width, k.height);
    GXSetDispCopyDst(k.stride, k.height);
    GXSetDispCopyYScale(k.yScale);
    GXSetCopyClamp(k.clamp);
    GXSetDispCopyGamma(k.gamma);
    GXCopyDisp(xfb.data(), FALSE);
    GXFlush();
    ASSERT_EQ(xfb.size(), expected.size());
    size_t first = 0;
    // Looks for the first differing byte instead of comparing the vectors whole, so a failure
    // names one line and does not print the entire buffer. Reaching the end means that every byte
    // matched.
    while (first < xfb.size() && xfb[first] == expected[first])
        ++first;
    EXPECT_EQ(first, xfb.size()) << "first differing byte at line " << first / (k.stride * 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, GxDisplayCopyModes,
    ::testing::Values(
        DisplayCopyCase{"Plain", 0, 0, 640, 480, 640, 1.0f, false, {}, kClampBoth, GX_GM_1_0},
        DisplayCopyCase{"Filtered",
                        0,
                        0,
                        640,
                        480,
                        640,
                        1.0f,
                        true,
                        {0, 0, 21, 22, 21, 0, 0},
                        kClampBoth,
                        GX_GM_1_0},
        DisplayCopyCase{"HeavyTapsUnclamped",
                        16,
                        40,
                        600,
                        300,
                        640,
                        1.0f,
                        true,
                        {30, 10, 20, 30, 20, 10, 30},
                        GX_CLAMP_NONE,
                        GX_GM_1_0},
        DisplayCopyCase{"ZeroTapsGamma",
                        0,
                        0,
                        64,
                        8,
                        64,
                        1.0f,
                        true,
                        {0, 0, 0, 0, 0, 0, 0},
                        kClampBoth,
                        GX_GM_2_2},
        DisplayCopyCase{
            "OddWidthNarrowStride", 101, 7, 301, 97, 120, 1.0f, false, {}, GX_CLAMP_TOP, GX_GM_1_7},
        DisplayCopyCase{"StretchedPastTheRightEdge",
                        500,
                        0,
                        300,
                        120,
                        320,
                        2.0f,
                        true,
                        {4, 8, 12, 16, 12, 8, 4},
                        GX_CLAMP_BOTTOM,
                        GX_GM_1_0}),
    [](const ::testing::TestParamInfo<DisplayCopyCase>& info) { return info.param.name; });

// The AVX2 conversion of a line's pixel pairs, sixteen pixels at a time:
// every pair it converts is RgbToYuv's of its two pixels (U and V their
// means, rounding up), on random pixels and the corners of the colour cube
// (the sums' extremes), and it writes nothing past the last whole sixteen
// that fits both the pairs and the width.
TEST(GxCopyConvert, Avx2PairsAreTheDefinitionsYuv) {
    gx::UseBaselineVectors(false);
    // ConvertPairsAvx2 is called directly below, so a machine without AVX2 has to skip here.
    if (!gx::UseAvx2()) {
        GTEST_SKIP() << "no AVX2";
    }
    Lcg random{99};
    const auto next = [&random] { return static_cast<uint8_t>(random.Next() >> 16); };
    std::vector<gx::Rgba> line(1024);
    for (size_t i = 0; i < line.size(); ++i) {
        // Stretches of the cube's corners between random pixels.
        const auto corner = static_cast<uint32_t>(i % 8);
        // In every 64 pixels the first 16 run through the cube's eight corners twice, with bits 0,
        // 1 and 2 of the index choosing red, green and blue: corner 5 is (255, 0, 255). Alpha is
        // random throughout because it must not affect the result.
        line[i] = i % 64 < 16 ? gx::Rgba{static_cast<uint8_t>(corner & 1 ? 255 : 0),
                                         static_cast<uint8_t>(corner & 2 ? 255 : 0),
                                         static_cast<uint8_t>(corner & 4 ? 255 : 0), next()}
                              : gx::Rgba{next(), next(), next(), next()};
    }
    // Either limit can be the smaller one. {640, 100} is held by the pairs: 100 cut to a multiple
    // of 8 is 96. {639, 320} is held by the width: 319 whole pairs give 312. {15, 8} has only 7
    // whole pairs and converts none.
    const struct {
        uint32_t width, pairs;
    } cases[] = {{1024, 512}, {640, 320}, {639, 320}, {31, 16}, {33, 17}, {15, 8},
                 {640, 100},  {100, 320}, {47, 24},   {16, 8},  {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " pixels, " << c.pairs << " pairs");
        // Room for the largest case and 64 bytes more, so that a write past the end lands on 0xEE
        // bytes the loop below checks.
        std::vector<uint8_t> out(4 * 512 + 64, 0xEE);
        const uint32_t done = gx::ConvertPairsAvx2(line.data(), c.width, c.pairs, out.data());
        ASSERT_EQ(done, std::min(c.pairs, c.width / 2) / 8 * 8);
        for (uint32_t n = 0; n < out.size() / 4; ++n) {
            uint8_t want[4] = {0xEE, 0xEE, 0xEE, 0xEE};
            if (n < done) {
                const gx::Rgba& p = line[2 * n];
                const gx::Rgba& q = line[2 * n + 1];
                const gx::Yuv a = gx::RgbToYuv(p.r, p.g, p.b), b = gx::RgbToYuv(q.r, q.g, q.b);
                want[0] = a.y;
                want[1] = static_cast<uint8_t>((a.u + b.u + 1) / 2);
                want[2] = b.y;
                want[3] = static_cast<uint8_t>((a.v + b.v + 1) / 2);
            }
            for (int i = 0; i < 4; ++i) {
                ASSERT_EQ(out[4 * n + i], want[i]) << "pair " << n << ", byte " << i;
            }
        }
    }
}

// Samples six levels each of red and green with blue fixed at 200. Eight-bit YUV cannot hold every
// RGB value exactly, hence the tolerance of 3.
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

// One texture format, copied at full size or halved. The expected colour has been through the
// format's own precision: in RGB565, red 200 keeps its top five bits, 25, and widens back to 206.
struct TexCopyCase {
    uint32_t format;
    bool halve;
    gx::Rgba expected;  // the texel at (0, 0) read back
};

class GxTexCopyTest : public GxTest, public ::testing::WithParamInterface<TexCopyCase> {};

// Copies an 8 × 8 area and decodes texel (0, 0) again. Halved, that texel is the mean of two
// coloured and two black pixels, so 200/100/50 becomes 100/50/25. The quads are drawn with alpha
// 60, which no case expects, so an alpha carried over from the frame buffer would fail.
TEST_P(GxTexCopyTest, CopiesIntoTheTextureFormat) {
    UseColourPipeline();
    // Left column 200/100/50, right column black: halving averages them.
    DrawColourQuad(0, 0, 1, 8, GXColor{200, 100, 50, 60});
    DrawColourQuad(1, 0, 8, 8, GXColor{0, 0, 0, 60});
    const TexCopyCase& c = GetParam();
    std::vector<uint8_t> texture(GXGetTexBufferSize(8, 8, c.format, FALSE, 0), 0);
    GXSetTexCopySrc(0, 0, 8, 8);
    // The source stays 8 × 8 when halving; only the destination is given at its reduced size.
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

// A copy narrower than its destination fills the destination's top-left:
// its rows lie at the destination's width (the effects shrink a picture
// step by step into one wide texture and read each step back from it).
TEST_F(GxCopyTest, ANarrowCopyFillsTheTopLeftOfAWiderDestination) {
    UseColourPipeline();
    // Each of the 8 × 8 source pixels its own colour.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Red tells the column and green the row, from 10 to 150 in steps of 20, so a texel
            // that lands in the wrong place has the wrong value.
            DrawColourQuad(x, y, x + 1, y + 1,
                           GXColor{static_cast<uint8_t>(20 * x + 10),
                                   static_cast<uint8_t>(20 * y + 10), 90, 255});
        }
    }
    for (const bool halve : {false, true}) {
        const uint32_t copied = halve ? 4 : 8;
        std::vector<uint8_t> texture(GXGetTexBufferSize(32, 16, GX_TF_RGBA8, FALSE, 0), 0);
        GXSetTexCopySrc(0, 0, 8, 8);
        GXSetTexCopyDst(32, 16, GX_TF_RGBA8, halve ? TRUE : FALSE);
        // Copied without a clear, because the second pass reads the same source pixels again.
        GXCopyTex(texture.data(), FALSE);
        GXFlush();
        gx::TextureImage image{texture.data(), texture.size(), GX_TF_RGBA8, 32, 16, nullptr};
        for (uint32_t y = 0; y < copied; ++y) {
            for (uint32_t x = 0; x < copied; ++x) {
                const uint32_t step = halve ? 2 : 1;
                // The mean of the step × step source pixels.
                const int red = 20 * static_cast<int>(x * step) + 10 + (halve ? 10 : 0);
                // Halving averages neighbours 20 apart, which adds 10: texel 1 covers source
                // pixels 2 and 3, and the mean of 50 and 70 is 60. The means are whole numbers, so
                // the comparison can be exact.
                const int green = 20 * static_cast<int>(y * step) + 10 + (halve ? 10 : 0);
                const gx::Rgba texel = gx::FetchTexel(image, x, y);
                EXPECT_EQ(texel.r, red) << "halve " << halve << " at " << x << ", " << y;
                EXPECT_EQ(texel.g, green) << "halve " << halve << " at " << x << ", " << y;
                EXPECT_EQ(texel.b, 90);
            }
        }
        // Nothing beyond the copied rectangle is written.
        EXPECT_EQ(gx::FetchTexel(image, copied, 0).b, 0);
        // Every source pixel has blue 90 and the texture starts as zeros, so a blue of 0 just
        // right of and just below the copied square shows that the copy stopped there.
        EXPECT_EQ(gx::FetchTexel(image, 0, copied).b, 0);
    }
}

// A depth copy carries the 24-bit depth of each pixel; a copy with clear
// resets colour and depth of the source rectangle afterwards, and only it.
TEST_F(GxCopyTest, DepthCopiesCarryTheDepthAndTheClearFollowsTheCopy) {
    UseColourPipeline();
    // Depth is written whatever was there before; the quad's depth is what the copy has to carry.
    GXSetZMode(TRUE, GX_ALWAYS, TRUE);
    DrawColourQuad(0, 0, 16, 16, GXColor{90, 90, 90, 255}, -0.25f);
    GXFlush();
    const uint32_t depth = host::gx::ReadEfbDepth(3, 5);
    // A depth at either end of the range could come from a buffer that was never drawn to, and the
    // comparisons below would then prove little.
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
    // The decoded texel holds the depth with its high byte in red, the middle one in green and the
    // low one in blue. It must be the depth read before the copy and not 0xABCDEF, which shows
    // that the clear came second.
    EXPECT_EQ(uint32_t{texel.r} << 16 | uint32_t{texel.g} << 8 | texel.b, depth);

    EXPECT_EQ(host::gx::ReadEfbDepth(3, 5), 0xABCDEFu);
    EXPECT_EQ(host::gx::ReadEfbColour(7, 7).b, 3);
    // Pixel (12, 12) is inside the flat 16 × 16 quad but outside the 8 × 8 source, so it still has
    // the depth read at (3, 5).
    EXPECT_EQ(host::gx::ReadEfbDepth(12, 12), depth) << "outside the source rectangle";
    EXPECT_EQ(host::gx::ReadEfbColour(12, 12).r, 90);
}

}  // namespace
