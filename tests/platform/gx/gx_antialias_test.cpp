// The anti-aliased format: three samples per pixel at the copy filter's
// sample positions, each with its own coverage and depth, resolved by the
// display copy's seven taps over samples of three lines.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "gx/efb_copy.h"
#include "gx/efb_copy_lines.h"
#include "gx/gx_context.h"
#include "gx/pixel_shader.h"
#include "gx/texture_decoder.h"
#include "gx/vector_level.h"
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
    // The anti-aliased format with its sample planes made (by a first
    // draw, waited for), to be filled by the test.
    gx::Efb& SampledFrameBuffer() {
        UseFormat(true);
        DrawColourQuad(0, 0, 8, 8, GXColor{255, 255, 255, 255});
        GXFlush();
        Pixel(0, 0);  // waits for the draw
        return gx::Ctx().efb;
    }
    // Every sample of the top left 64 × 40 once the draws are done: its
    // colour, then its alpha or its depth's low two bytes.
    enum class SampleTail { Alpha, Depth };
    std::vector<uint8_t> SampleBytes(SampleTail tail) {
        Pixel(0, 0);  // waits for the draws
        const gx::Efb& efb = gx::Ctx().efb;
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(efb.hasSamples());
        if (!efb.hasSamples()) {
            return bytes;
        }
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 64; ++x) {
                for (int sample = 0; sample < gx::Efb::kSamples; ++sample) {
                    const gx::Rgba c = efb.sampleColour(sample, x, y);
                    bytes.insert(bytes.end(), {c.r, c.g, c.b});
                    if (tail == SampleTail::Alpha) {
                        bytes.push_back(c.a);
                    } else {
                        const uint32_t z = efb.sampleDepth(sample, x, y);
                        bytes.insert(bytes.end(),
                                     {static_cast<uint8_t>(z), static_cast<uint8_t>(z >> 8)});
                    }
                }
            }
        }
        return bytes;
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

// An early test that passes every sample and writes no depth (the state of
// full-screen passes) takes the rows straight on: colours, sample planes
// and depths come out as with the test run sample by sample, over a frame
// of two depths and for edges that cover some samples of a pixel.
TEST_F(GxAntiAliasTest, AnAlwaysPassingTestWritesWhatTheSampleTestWrites) {
    std::vector<uint8_t> drawn[2];
    for (const bool general : {true, false}) {
        gx::UseGeneralSampledRows(general);
        UseFormat(true);
        GXSetZMode(TRUE, GX_LEQUAL, TRUE);
        DrawColourQuad(0, 0, 64, 40, GXColor{200, 30, 30, 255}, -0.5f);
        DrawColourQuad(10.3f, 5.6f, 40.7f, 30.2f, GXColor{30, 200, 30, 255}, -0.2f);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
        GXSetZMode(TRUE, GX_ALWAYS, FALSE);
        DrawWedge();
        DrawColourQuad(5.25f, 3.75f, 50.5f, 33.4f, GXColor{40, 60, 250, 128}, -0.9f);
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
        GXFlush();
        drawn[general ? 0 : 1] = SampleBytes(SampleTail::Depth);
    }
    gx::UseGeneralSampledRows(false);
    EXPECT_TRUE(drawn[0] == drawn[1]);
    // The blue pass blended over both quads, whatever their depths.
    const gx::Rgba inside = gx::Ctx().efb.sampleColour(0, 20, 15);
    EXPECT_GT(inside.b, 100);
}

// Spans whose three samples are all covered blend each sample plane's row
// in place: every plane comes out as through the copies of the old colours
// and the choice pixel by pixel, for a blend, a replacing draw, writes
// with an update mask off, an alpha test and fog (which keep to the
// general path), over quads whose edges cut some samples of a pixel.
TEST_F(GxAntiAliasTest, FullSampleSpansWriteWhatTheGeneralWritesWrite) {
    std::vector<uint8_t> drawn[2];
    for (const bool general : {true, false}) {
        gx::UseGeneralSampledWrites(general);
        UseFormat(true);
        GXSetZMode(FALSE, GX_ALWAYS, FALSE);
        DrawColourQuad(0.3f, 0.6f, 63.4f, 39.2f, GXColor{200, 90, 30, 255}, -0.5f);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
        GXSetZMode(TRUE, GX_ALWAYS, FALSE);
        DrawWedge();
        DrawColourQuad(2.25f, 1.75f, 61.5f, 37.4f, GXColor{40, 160, 250, 100}, -0.4f);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
        DrawColourQuad(8.5f, 4.2f, 50.5f, 30.6f, GXColor{30, 20, 10, 200}, -0.3f);
        GXSetColorUpdate(FALSE);
        DrawColourQuad(5.0f, 5.0f, 40.0f, 20.0f, GXColor{255, 255, 255, 255}, -0.3f);
        GXSetColorUpdate(TRUE);
        GXSetAlphaCompare(GX_GREATER, 120, GX_AOP_AND, GX_ALWAYS, 0);
        DrawColourQuad(12.5f, 8.3f, 30.5f, 38.6f, GXColor{250, 250, 0, 100}, -0.2f);
        DrawColourQuad(32.5f, 8.3f, 60.5f, 38.6f, GXColor{0, 250, 250, 160}, -0.2f);
        GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
        GXSetFog(GX_FOG_ORTHO_LIN, 0.0f, 1.0f, 0.1f, 100.0f, GXColor{90, 0, 200, 255});
        DrawColourQuad(20.5f, 2.5f, 44.5f, 12.5f, GXColor{10, 200, 10, 255}, -0.6f);
        GXSetFog(GX_FOG_NONE, 0.0f, 1.0f, 0.1f, 100.0f, GXColor{0, 0, 0, 0});
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
        DrawColourQuad(44.75f, 24.25f, 63.0f, 39.0f, GXColor{90, 45, 180, 255}, -0.1f);
        GXFlush();
        drawn[general ? 0 : 1] = SampleBytes(SampleTail::Alpha);
    }
    gx::UseGeneralSampledWrites(false);
    EXPECT_TRUE(drawn[0] == drawn[1]);
    // The blend reached every plane: the blue quad shows over the orange.
    const gx::Efb& efb = gx::Ctx().efb;
    for (int sample = 0; sample < gx::Efb::kSamples; ++sample) {
        EXPECT_GT(efb.sampleColour(sample, 10, 36).b, 80) << sample;
    }
}

// Rows whose samples' depths nobody reads (no depth test, or one that
// passes everything and writes nothing) make their pixels' weights at
// once: colours shaded from them and every sample plane come out as with
// the edge functions kept and weighed afterwards, for triangles of three
// colours with edges through some samples of a pixel, under each state.
TEST_F(GxAntiAliasTest, RowsWeighedAtOnceShadeAsWeighedAfterwards) {
    const auto drawShaded = [](float x0, float y0, float x1, float y1, float z) {
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
        GXPosition3f32(x0, y0, z);
        GXColor1u32(0xF0200080u);
        GXPosition3f32(x1, y0 + 3.3f, z);
        GXColor1u32(0x20F040C0u);
        GXPosition3f32(x0 + 7.6f, y1, z);
        GXColor1u32(0x3050F0FFu);
        GXEnd();
    };
    std::vector<uint8_t> drawn[2];
    for (const bool general : {true, false}) {
        gx::UseGeneralRowWeights(general);
        UseFormat(true);
        GXSetZMode(FALSE, GX_ALWAYS, FALSE);
        drawShaded(0.4f, 0.7f, 63.2f, 39.5f, -0.5f);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
        GXSetZMode(TRUE, GX_ALWAYS, FALSE);
        drawShaded(50.7f, 2.2f, 3.1f, 36.8f, -0.3f);
        GXSetZMode(TRUE, GX_LEQUAL, TRUE);
        drawShaded(12.5f, 30.9f, 60.1f, 4.4f, -0.2f);
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
        GXFlush();
        drawn[general ? 0 : 1] = SampleBytes(SampleTail::Depth);
    }
    gx::UseGeneralRowWeights(false);
    EXPECT_TRUE(drawn[0] == drawn[1]);
    // The colours vary across the first triangle (the weights reach them).
    const gx::Efb& efb = gx::Ctx().efb;
    std::set<uint32_t> reds;
    for (int x = 2; x < 40; ++x) {
        reds.insert(efb.sampleColour(0, x, 3).r);
    }
    EXPECT_GT(reds.size(), 4u);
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
    gx::Efb& efb = SampledFrameBuffer();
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

// Random numbers for the resolve's tables of cases: the fixture's Lcg, in
// the types the tables take.
class ResolveRandom {
public:
    explicit ResolveRandom(uint32_t seed) : lcg_{seed} {}
    // From 0 to `below` - 1.
    int Below(int below) { return static_cast<int>(lcg_.Below(static_cast<uint32_t>(below))); }
    gx::Rgba Colour() {
        const auto byte = [this] { return static_cast<uint8_t>(lcg_.Next()); };
        return gx::Rgba{byte(), byte(), byte(), byte()};
    }

private:
    Lcg lcg_;
};

// The filter's weights (six bits each): none, all at their largest (the
// sums far past 255), the render modes' usual ones, random.
std::vector<std::array<uint8_t, 7>> ResolveWeights(ResolveRandom& random) {
    std::vector<std::array<uint8_t, 7>> tables = {
        {0, 0, 0, 0, 0, 0, 0},    {63, 63, 63, 63, 63, 63, 63}, {0, 0, 21, 22, 21, 0, 0},
        {8, 8, 10, 12, 10, 8, 8}, {63, 0, 0, 0, 0, 0, 63},      {0, 0, 0, 0, 0, 0, 1}};
    for (int i = 0; i < 10; ++i) {
        std::array<uint8_t, 7> weights{};
        for (uint8_t& w : weights) {
            w = static_cast<uint8_t>(random.Below(4) == 0 ? 0 : random.Below(64));
        }
        tables.push_back(weights);
    }
    return tables;
}

// The column loops of the resolve, four (SSE2) and eight (AVX2) columns at
// a time, on fourteen random planes (each tap's two, by the column's
// parity): every column they resolve is the taps' weighed sum over 64, cut
// to 255, and they write no column past the last whole four or eight.
TEST_F(GxAntiAliasTest, ResolveLoopsGiveTheWeighedSumOfTheTapsInEveryColumn) {
    gx::UseBaselineVectors(false);
    const bool avx2 = gx::UseAvx2();
    ResolveRandom random(2024);
    std::vector<gx::Rgba> planes(14 * size_t{gx::Efb::kWidth});
    for (gx::Rgba& p : planes) {
        p = random.Colour();
    }
    gx::ResolveTaps taps;
    for (int i = 0; i < 7; ++i) {
        for (int parity = 0; parity < 2; ++parity) {
            taps.planes[i][parity] = planes.data() + (2 * i + parity) * size_t{gx::Efb::kWidth};
        }
    }
    const gx::Rgba untouched{1, 2, 3, 4};
    for (const auto& weights : ResolveWeights(random)) {
        std::copy(weights.begin(), weights.end(), taps.weights);
        for (int trial = 0; trial < 40; ++trial) {
            // Odd and even left edges, the line's end at or before the
            // frame buffer's right edge, loops started further along.
            const int left = trial < 4 ? trial * 211 % 640 : random.Below(gx::Efb::kWidth);
            const auto end = static_cast<uint32_t>(
                trial % 5 == 0 ? gx::Efb::kWidth - left : random.Below(gx::Efb::kWidth - left + 1));
            const auto first =
                static_cast<uint32_t>(trial % 3 == 0 ? 0 : random.Below(9)) % (end + 1);
            SCOPED_TRACE(::testing::Message()
                         << "weights " << int{weights[0]} << " " << int{weights[3]} << " "
                         << int{weights[6]} << ", left " << left << ", first " << first << ", end "
                         << end);
            std::vector<gx::Rgba> expected(end);
            for (uint32_t x = 0; x < end; ++x) {
                const int column = left + static_cast<int>(x);
                uint32_t sum[4] = {};
                for (int i = 0; i < 7; ++i) {
                    const gx::Rgba p = taps.planes[i][column & 1][column];
                    sum[0] += p.r * uint32_t{weights[i]};
                    sum[1] += p.g * uint32_t{weights[i]};
                    sum[2] += p.b * uint32_t{weights[i]};
                }
                const auto cut = [](uint32_t v) {
                    return static_cast<uint8_t>(std::min(v / 64, 255u));
                };
                expected[x] = gx::Rgba{cut(sum[0]), cut(sum[1]), cut(sum[2]), 255};
            }
            struct Loop {
                const char* name;
                uint32_t step;
                uint32_t (*run)(const gx::ResolveTaps&, int, uint32_t, uint32_t, gx::Rgba*);
            };
            for (const Loop& loop :
                 {Loop{"SSE2", 4, gx::ResolveFours}, Loop{"AVX2", 8, gx::ResolveEightsAvx2}}) {
                if (loop.step == 8 && !avx2) {
                    continue;
                }
                SCOPED_TRACE(loop.name);
                std::vector<gx::Rgba> out(gx::Efb::kWidth + 8, untouched);
                const uint32_t done = loop.run(taps, left, first, end, out.data());
                ASSERT_EQ(done, first + (end - first) / loop.step * loop.step);
                for (uint32_t x = 0; x < out.size(); ++x) {
                    const gx::Rgba want = x >= first && x < done ? expected[x] : untouched;
                    ASSERT_TRUE(out[x].r == want.r && out[x].g == want.g && out[x].b == want.b &&
                                out[x].a == want.a)
                        << "column " << x << ": " << int{out[x].r} << " " << int{out[x].g} << " "
                        << int{out[x].b} << " " << int{out[x].a} << ", want " << int{want.r} << " "
                        << int{want.g} << " " << int{want.b};
                }
            }
        }
    }
}

// Whole display copies of the anti-aliased format over random samples,
// random sample patterns and weights, with the AVX2 resolve and with the
// SSE2 one: both write the bytes of the per-pixel definition (the seven
// taps over the samples ranked by height, lines clamped or not at the
// source's edges, columns past the frame buffer's right edge repeating its
// last one, gamma, then the pairs' BT.601 conversion).
TEST_F(GxAntiAliasTest, DisplayCopiesResolveAsThePerPixelDefinitionOnBothVectorPaths) {
    gx::Efb& efb = SampledFrameBuffer();
    ASSERT_TRUE(efb.hasSamples());
    ResolveRandom random(77);
    for (int sample = 0; sample < gx::Efb::kSamples; ++sample) {
        for (int y = 0; y < gx::Efb::kHeight; ++y) {
            for (int x = 0; x < gx::Efb::kWidth; ++x) {
                efb.setSampleColour(sample, x, y, random.Colour());
            }
        }
    }
    const std::vector<std::array<uint8_t, 7>> tables = ResolveWeights(random);
    for (int trial = 0; trial < 24; ++trial) {
        uint8_t pattern[12][2];
        for (auto& point : pattern) {
            point[0] = static_cast<uint8_t>(random.Below(16));
            // Few heights, so that ties keep the samples' own order.
            point[1] =
                static_cast<uint8_t>(trial % 2 == 0 ? random.Below(16) : random.Below(3) * 5);
        }
        const auto& weights = tables[static_cast<size_t>(trial) % tables.size()];
        const auto left = static_cast<uint16_t>(trial % 4 == 0 ? 640 - 1 - random.Below(40)
                                                               : random.Below(gx::Efb::kWidth));
        // Widths that are no multiple of eight, some past the right edge.
        const auto width = static_cast<uint16_t>(
            trial % 4 == 0 ? 41 + random.Below(60) : 1 + random.Below(gx::Efb::kWidth - left + 20));
        const auto top = static_cast<uint16_t>(random.Below(gx::Efb::kHeight - 40));
        const auto height = static_cast<uint16_t>(2 + random.Below(30));
        const int clamp = trial % 4;
        const auto gamma = static_cast<uint8_t>(random.Below(3));
        SCOPED_TRACE(::testing::Message()
                     << "trial " << trial << ": " << width << " x " << height << " at " << left
                     << ", " << top << ", clamp " << clamp << ", gamma " << int{gamma});
        GXSetCopyFilter(TRUE, pattern, TRUE, weights.data());
        GXSetCopyClamp(static_cast<GXFBClamp>(clamp));
        GXSetDispCopyGamma(static_cast<GXGamma>(gamma));

        // The definition, pixel by pixel.
        const auto row = [&](int y) {
            if (y < top && (clamp & GX_CLAMP_TOP) != 0)
                y = top;
            if (y > top + height - 1 && (clamp & GX_CLAMP_BOTTOM) != 0)
                y = top + height - 1;
            return std::clamp(y, 0, gx::Efb::kHeight - 1);
        };
        const auto ranked = [&](int x, int y, int rank) {
            const uint8_t(*points)[2] = pattern + 3 * ((x & 1) + 2 * (y & 1));
            int order[3] = {0, 1, 2};
            std::stable_sort(order, order + 3,
                             [&](int a, int b) { return points[a][1] < points[b][1]; });
            return efb.sampleColour(order[rank], x, y);
        };
        const auto corrected = [&](uint32_t sum) {
            const auto v = static_cast<uint8_t>(std::min(sum / 64, 255u));
            if (gamma == 0) {
                return v;
            }
            const float exponent = gamma == 1 ? 1.0f / 1.7f : 1.0f / 2.2f;
            const float out = std::pow(static_cast<float>(v) / 255.0f, exponent) * 255.0f + 0.5f;
            return static_cast<uint8_t>(std::clamp(out, 0.0f, 255.0f));
        };
        const auto resolved = [&](int x, int y) {
            const int column = std::min(x, gx::Efb::kWidth - 1);
            const gx::Rgba taps[7] = {ranked(column, row(y - 1), 1), ranked(column, row(y - 1), 2),
                                      ranked(column, row(y), 0),     ranked(column, row(y), 1),
                                      ranked(column, row(y), 2),     ranked(column, row(y + 1), 0),
                                      ranked(column, row(y + 1), 1)};
            uint32_t sum[3] = {};
            for (int i = 0; i < 7; ++i) {
                sum[0] += taps[i].r * uint32_t{weights[i]};
                sum[1] += taps[i].g * uint32_t{weights[i]};
                sum[2] += taps[i].b * uint32_t{weights[i]};
            }
            return gx::RgbToYuv(corrected(sum[0]), corrected(sum[1]), corrected(sum[2]));
        };
        const uint32_t pairs = (width + 1u) / 2;
        const size_t stride = size_t{pairs} * 4;
        std::vector<uint8_t> expected(stride * height);
        for (int line = 0; line < height; ++line) {
            for (uint32_t n = 0; n < pairs; ++n) {
                const int x0 = left + static_cast<int>(2 * n);
                const gx::Yuv p0 = resolved(x0, top + line);
                const gx::Yuv p1 = 2 * n + 1 < width ? resolved(x0 + 1, top + line) : p0;
                uint8_t* out = expected.data() + line * stride + 4 * n;
                out[0] = p0.y;
                out[1] = static_cast<uint8_t>((p0.u + p1.u + 1) / 2);
                out[2] = p1.y;
                out[3] = static_cast<uint8_t>((p0.v + p1.v + 1) / 2);
            }
        }

        for (bool baseline : {false, true}) {
            SCOPED_TRACE(baseline ? "SSE2" : "AVX2 where the processor has it");
            gx::UseBaselineVectors(baseline);
            std::vector<uint8_t> xfb(expected.size(), 0xA5);
            GXSetDispCopySrc(left, top, width, height);
            GXSetDispCopyDst(static_cast<uint16_t>(2 * pairs), height);
            GXCopyDisp(xfb.data(), FALSE);
            GXFlush();
            gx::UseBaselineVectors(false);
            for (size_t i = 0; i < xfb.size(); ++i) {
                ASSERT_EQ(xfb[i], expected[i])
                    << "line " << i / stride << ", column " << i % stride / 2 << ", byte " << i % 4;
            }
        }
    }
    GXSetCopyClamp(static_cast<GXFBClamp>(GX_CLAMP_TOP | GX_CLAMP_BOTTOM));
    GXSetDispCopyGamma(GX_GM_1_0);
}

}  // namespace
