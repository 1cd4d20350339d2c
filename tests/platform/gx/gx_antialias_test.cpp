// The anti-aliased format: three samples per pixel at the copy filter's
// sample positions, each with its own coverage and depth, resolved by the
// display copy's seven taps over samples of three lines.

#include <set>
#include <vector>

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

}  // namespace
