// The anti-aliased format: three samples per pixel at the copy filter's
// sample positions, each with its own coverage and depth, resolved by the
// display copy's seven taps over samples of three lines.

#include <algorithm>
#include <set>
#include <vector>

#include "gx/efb_copy.h"
#include "gx/gx_context.h"
#include "gx/texture_decoder.h"
#include "gx_fixture.h"

namespace {

class GxAntiAliasTest : public GxTest {
protected:
    void UseFormat(bool antiAlias) {
        // The aliased picture is copied unfiltered: every line its own.
        const GXRenderModeObj& mode = GXNtsc480IntAa;
        GXSetPixelFmt(antiAlias ? GX_PF_RGB565_Z16 : GX_PF_RGB8_Z24, GX_ZC_LINEAR);
        GXSetCopyFilter(antiAlias, mode.sample_pattern, antiAlias, mode.vfilter);
        GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
        std::vector<uint8_t> scratch(640 * 480 * 2);
        GXSetDispCopySrc(0, 0, 640, 240);
        GXSetDispCopyDst(640, 240);
        GXCopyDisp(scratch.data(), TRUE);
        GXFlush();  // the copy runs while `scratch` lives
        UseColourPipeline();
    }
    // A white triangle with a steep left edge over black.
    void DrawWedge() {
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
        GXPosition3f32(20.0f, 0.0f, 0.0f);
        GXColor1u32(0xFFFFFFFFu);
        GXPosition3f32(60.0f, 0.0f, 0.0f);
        GXColor1u32(0xFFFFFFFFu);
        GXPosition3f32(33.0f, 40.0f, 0.0f);
        GXColor1u32(0xFFFFFFFFu);
        GXEnd();
    }
    // The red component of each pixel of a texture copy of the top left
    // width × height.
    std::vector<uint8_t> CopyRed(int width, int height) {
        auto w = static_cast<uint16_t>(width), h = static_cast<uint16_t>(height);
        std::vector<uint8_t> texture(GXGetTexBufferSize(w, h, GX_CTF_R8, FALSE, 0));
        GXSetTexCopySrc(0, 0, w, h);
        GXSetTexCopyDst(w, h, GX_CTF_R8, FALSE);
        GXCopyTex(texture.data(), FALSE);
        GXFlush();
        gx::TextureImage image{texture.data(), texture.size(), GX_CTF_R8, w, h, nullptr};
        std::vector<uint8_t> red;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                red.push_back(
                    gx::FetchTexel(image, static_cast<uint32_t>(x), static_cast<uint32_t>(y)).r);
            }
        }
        return red;
    }
    // The picture as the video output shows it: luma of each pixel.
    std::vector<uint8_t> CopyLuma(int width, int height) {
        std::vector<uint8_t> xfb(size_t(width) * height * 2);
        GXSetDispCopySrc(0, 0, static_cast<uint16_t>(width), static_cast<uint16_t>(height));
        GXSetDispCopyDst(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
        GXCopyDisp(xfb.data(), FALSE);
        GXFlush();
        std::vector<uint8_t> luma(size_t(width) * height);
        for (size_t i = 0; i < luma.size(); ++i)
            luma[i] = xfb[2 * i];
        return luma;
    }
};

TEST_F(GxAntiAliasTest, EdgeResolvesToInBetweenShadesWhereTheAliasedOneHasTwo) {
    auto shadesOnRow = [](const std::vector<uint8_t>& luma, int row) {
        std::set<uint8_t> shades;
        for (int x = 0; x < 64; ++x)
            shades.insert(luma[size_t(row) * 64 + x]);
        return shades;
    };
    UseFormat(false);
    DrawWedge();
    std::vector<uint8_t> aliased = CopyLuma(64, 48);
    EXPECT_EQ(shadesOnRow(aliased, 20), (std::set<uint8_t>{16, 235}));

    UseFormat(true);
    DrawWedge();
    std::vector<uint8_t> smooth = CopyLuma(64, 48);
    // Away from the edges, the same black and white.
    EXPECT_EQ(smooth[20 * 64 + 2], 16);
    EXPECT_EQ(smooth[20 * 64 + 40], 235);
    // Across the edge, partly covered pixels between the two.
    std::set<uint8_t> shades = shadesOnRow(smooth, 20);
    EXPECT_GE(shades.size(), 3u);
    for (uint8_t shade : shades) {
        EXPECT_GE(shade, 16);
        EXPECT_LE(shade, 235);
    }
}

TEST_F(GxAntiAliasTest, EachSampleKeepsItsOwnDepth) {
    UseFormat(true);
    // A far red quad, then a near green one whose right edge falls between
    // the samples of column 10 (at 3/12 and 9/12 of the pixel): the samples
    // it covers turn green, the others stay red.
    DrawColourQuad(0, 0, 20, 8, GXColor{255, 0, 0, 255}, -0.5f);
    GXSetZMode(TRUE, GX_LEQUAL, TRUE);
    DrawColourQuad(0, 0, 10.5f, 8, GXColor{0, 255, 0, 255}, -0.1f);
    // Behind the red one: hidden in every sample.
    DrawColourQuad(0, 0, 20, 8, GXColor{0, 0, 255, 255}, -0.9f);
    GXFlush();
    std::vector<uint8_t> luma = CopyLuma(32, 8);
    uint8_t red = luma[4 * 32 + 15], green = luma[4 * 32 + 5], edge = luma[4 * 32 + 10];
    EXPECT_NE(red, green);
    EXPECT_GT(edge, std::min(red, green));
    EXPECT_LT(edge, std::max(red, green));
}

// Each sample of a flat quad has the quad's depth exactly: the quad drawn
// again at that depth, split along its other diagonal, passes EQUAL in
// every sample, so no red of the first draw survives the resolve.
TEST_F(GxAntiAliasTest, FlatDepthIsExactInEverySample) {
    UseFormat(true);
    const float x0 = 3.3f, y0 = 2.7f, x1 = 57.6f, y1 = 31.1f, z = -0.75f;
    auto drawQuad = [&](bool otherDiagonal, uint32_t rgba) {
        static const int kSplits[2][6] = {{0, 1, 2, 0, 2, 3}, {1, 2, 3, 1, 3, 0}};
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6);
        for (int i : kSplits[otherDiagonal ? 1 : 0]) {
            GXPosition3f32(i == 0 || i == 3 ? x0 : x1, i < 2 ? y0 : y1, z);
            GXColor1u32(rgba);
        }
        GXEnd();
    };
    GXSetZMode(TRUE, GX_ALWAYS, TRUE);
    drawQuad(false, 0xFF0000FF);
    GXSetZMode(TRUE, GX_EQUAL, TRUE);
    drawQuad(true, 0x00FF00FF);
    GXFlush();
    const std::vector<uint8_t> red = CopyRed(64, 36);
    EXPECT_EQ(std::count_if(red.begin(), red.end(), [](uint8_t r) { return r != 0; }), 0);
}

// A texture copy resolves each pixel to the mean of its samples, and the
// pixel counter counts every pixel with a sample inside (each is shaded
// once): white over black, a pixel reads 0, 85, 170 or 255 by the samples
// covered, and the counter saw exactly the pixels that are not black.
TEST_F(GxAntiAliasTest, TextureCopiesResolveTheSamplesTheCounterCounted) {
    UseFormat(true);
    const uint64_t before = host::gx::Stats().pixels;
    DrawWedge();
    GXFlush();
    const uint64_t counted = host::gx::Stats().pixels - before;
    std::vector<uint8_t> red = CopyRed(64, 48);
    std::set<uint8_t> values(red.begin(), red.end());
    EXPECT_EQ(values, (std::set<uint8_t>{0, 85, 170, 255}));
    const auto lit = static_cast<uint64_t>(
        std::count_if(red.begin(), red.end(), [](uint8_t v) { return v != 0; }));
    EXPECT_EQ(counted, lit);

    // The aliased format copies and counts pixel centres.
    UseFormat(false);
    const uint64_t aliasedBefore = host::gx::Stats().pixels;
    DrawWedge();
    GXFlush();
    red = CopyRed(64, 48);
    values = std::set<uint8_t>(red.begin(), red.end());
    EXPECT_EQ(values, (std::set<uint8_t>{0, 255}));
    EXPECT_EQ(host::gx::Stats().pixels - aliasedBefore,
              static_cast<uint64_t>(std::count(red.begin(), red.end(), 255)));
    EXPECT_LT(host::gx::Stats().pixels - aliasedBefore, counted);
}

// A sliver between two rows of pixel centres covers no centre but the top
// sample of each pixel of its row (at 2/12 of the pixel): drawn and counted
// in the anti-aliased format, nothing at all in the aliased one.
TEST_F(GxAntiAliasTest, SliversBetweenPixelCentresReachTheirSamples) {
    for (bool antiAlias : {true, false}) {
        SCOPED_TRACE(antiAlias);
        UseFormat(antiAlias);
        const uint64_t before = host::gx::Stats().pixels;
        DrawColourQuad(4.0f, 10.05f, 40.0f, 10.45f, GXColor{255, 255, 255, 255});
        GXFlush();
        const std::vector<uint8_t> red = CopyRed(48, 16);
        EXPECT_EQ(host::gx::Stats().pixels - before, antiAlias ? 36u : 0u);
        for (int x = 0; x < 48; ++x) {
            const bool inside = antiAlias && x >= 4 && x < 40;
            EXPECT_EQ(red[10 * 48 + x], inside ? 85 : 0) << x;
            EXPECT_EQ(red[9 * 48 + x], 0) << x;
            EXPECT_EQ(red[11 * 48 + x], 0) << x;
        }
    }
}

// The display copy's resolve, four columns at a time inside the frame
// buffer and one at a time where the copy runs past its right edge, for
// copies starting on even and odd columns: every pixel's luma is that of
// the seven taps over its samples summed here from the sample planes,
// filled with random colours.
TEST_F(GxAntiAliasTest, ResolveWeighsTheSevenSampleTapsInEveryColumn) {
    UseFormat(true);
    DrawColourQuad(0, 0, 8, 8, GXColor{255, 255, 255, 255});  // makes the sample planes
    GXFlush();
    Pixel(0, 0);  // waits for the draw
    gx::Efb& efb = gx::Ctx().efb;
    ASSERT_TRUE(efb.hasSamples());
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<uint8_t>(state >> 24);
    };
    for (int sample = 0; sample < 3; ++sample) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 560; x < 640; ++x) {
                efb.setSampleColour(sample, x, y, gx::Rgba{next(), next(), next(), 255});
            }
        }
    }
    // Sample points whose order by height differs from column to column
    // and row to row, so each tap's plane goes by the pixel's place.
    const uint8_t pattern[12][2] = {{2, 2}, {6, 6}, {10, 10}, {2, 10}, {6, 6},  {10, 2},
                                    {2, 6}, {6, 2}, {10, 10}, {2, 6},  {6, 10}, {10, 2}};
    const GXRenderModeObj& mode = GXNtsc480IntAa;
    GXSetCopyFilter(TRUE, pattern, TRUE, mode.vfilter);
    auto resolved = [&](int x, int y) {
        // Samples by height within the pixel: the two lowest of the line
        // above, the line's three, the two highest of the line below.
        auto ranked = [&](int row, int rank) {
            const uint8_t(*points)[2] = pattern + 3 * ((x & 1) + 2 * (row & 1));
            int order[3] = {0, 1, 2};
            std::stable_sort(order, order + 3,
                             [&](int a, int b) { return points[a][1] < points[b][1]; });
            return efb.sampleColour(order[rank], x, row);
        };
        const gx::Rgba taps[7] = {ranked(y - 1, 1), ranked(y - 1, 2), ranked(y, 0),    ranked(y, 1),
                                  ranked(y, 2),     ranked(y + 1, 0), ranked(y + 1, 1)};
        uint32_t sum[3] = {};
        for (int i = 0; i < 7; ++i) {
            sum[0] += taps[i].r * uint32_t{mode.vfilter[i]};
            sum[1] += taps[i].g * uint32_t{mode.vfilter[i]};
            sum[2] += taps[i].b * uint32_t{mode.vfilter[i]};
        }
        auto out = [](uint32_t v) { return static_cast<uint8_t>(std::min(v >> 6, 255u)); };
        return gx::RgbToYuv(out(sum[0]), out(sum[1]), out(sum[2])).y;
    };
    constexpr int kWidth = 48, kTop = 4, kLines = 8;
    for (int left : {584, 585, 599, 637}) {
        SCOPED_TRACE(left);
        std::vector<uint8_t> xfb(kWidth * 2 * kLines);
        GXSetDispCopySrc(static_cast<uint16_t>(left), kTop, kWidth, kLines);
        GXSetDispCopyDst(kWidth, kLines);
        GXCopyDisp(xfb.data(), FALSE);
        GXFlush();
        // Lines whose neighbours lie inside the source (the first line's
        // upper one is clamped to it).
        for (int line = 1; line < kLines - 1; ++line) {
            for (int x = 0; x < kWidth; ++x) {
                const int column = std::min(left + x, 639);
                ASSERT_EQ(xfb[static_cast<size_t>(line * kWidth + x) * 2],
                          resolved(column, kTop + line))
                    << "column " << left + x << ", line " << line;
            }
        }
    }
}

}  // namespace
