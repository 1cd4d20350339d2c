// A draw takes the state as it is when it starts, however little changed
// since the draw before (a draw whose state is all as the one before goes
// on with that one's), and the covered pixels are counted the same whether
// the triangles are shaded on the processor's thread or by raster threads
// counting their own rows.

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "gx/raster_workers.h"
#include "gx/rasterizer.h"
#include "gx_fixture.h"
#include "rvl/mtx.h"

namespace {

// TEV stage 0 writes konst colour 0 (alpha from konst 0 too).
void SetKonstOutput(GXColor konst) {
    GXSetTevKColor(GX_KCOLOR0, konst);
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
    // The three zero inputs add nothing, so the konst input alone decides the result and the
    // quad's vertex colour never shows.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
}

// Red and green trade places between these two, and blue stays 10. White is the vertex colour of
// the quads, so it appears only when a stage reads the rasterised colour.
constexpr GXColor kRed{200, 10, 10, 255};
constexpr GXColor kGreen{10, 200, 10, 255};
constexpr GXColor kWhite{255, 255, 255, 255};

struct StateChange {
    const char* name;
    std::function<void()> change;  // between the two draws
    GXColor second;                // what the second quad shows
    // Counted pixels are not the same as changed ones: a quad rejected by alpha compare, or drawn
    // with colour update off, still counts its 100 and leaves black.
    uint64_t secondPixels;         // and the pixels it covers
};

// The parameter is the number of raster threads.
class GxDrawStateTest : public GxTest, public ::testing::WithParamInterface<int> {};

TEST_P(GxDrawStateTest, TheSecondDrawTakesWhatChangedSinceTheFirst) {
    gx::SetRasterThreads(GetParam());
    const StateChange cases[] = {
        {"nothing", [] {}, kRed, 100},
        {"konst colour", [] { GXSetTevKColor(GX_KCOLOR0, kGreen); }, kGreen, 100},
        {"konst colour written again as it was", [] { GXSetTevKColor(GX_KCOLOR0, kRed); }, kRed,
         100},
        {"matrices and the vertex format loaded again",
         [] {
             Mtx identity;
             PSMTXIdentity(identity);
             GXLoadPosMtxImm(identity, GX_PNMTX0);
             GXSetCurrentMtx(GX_PNMTX0);
             // Clearing drops every attribute, so position and colour both have to be enabled
             // again before the next quad is sent.
             GXClearVtxDesc();
             GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
             GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
             GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
         },
         kRed, 100},
        {"konst colour and back",
         [] {
             // Two register writes pass between the draws, yet the value ends equal to the first
             // draw's, so the second quad must be red.
             GXSetTevKColor(GX_KCOLOR0, kGreen);
             GXSetTevKColor(GX_KCOLOR0, kRed);
         },
         kRed, 100},
        {"colour input",
         [] {
             // Konst 0 stays red here, so a draw that missed the new input selection would show
             // red instead of green.
             GXSetTevColor(GX_TEVREG0, kGreen);
             GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0);
         },
         GXColor{10, 200, 10, 255}, 100},
        {"register read",
         [] { GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC); },
         kWhite, 100},
        {"alpha compare rejects", [] { GXSetAlphaCompare(GX_NEVER, 0, GX_AOP_AND, GX_NEVER, 0); },
         GXColor{0, 0, 0, 0}, 100},
        {"scissor leaves it out", [] { GXSetScissor(0, 0, 40, 480); }, GXColor{0, 0, 0, 0}, 0},
        {"colour update off", [] { GXSetColorUpdate(FALSE); }, GXColor{0, 0, 0, 0}, 100},
    };
    for (const StateChange& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(GetParam()) + " raster threads");
        // Each case starts from a fresh context, so a scissor or alpha compare set by the one
        // before cannot leak in. The pipe and pipeline have to be set up again after it.
        gx::ResetContext();
        InitPixelPipe(fifo_);
        UseColourPipeline();
        SetKonstOutput(kRed);
        // Only the difference from this count is compared, which keeps earlier cases' pixels out.
        const uint64_t before = host::gx::Stats().pixels;
        DrawColourQuad(10, 10, 20, 20, kWhite);
        // No flush separates the two draws, so the change travels between them in the same run of
        // commands.
        c.change();
        DrawColourQuad(50, 10, 60, 20, kWhite);
        GXFlush();
        const GXColor first = Pixel(15, 15);
        const GXColor second = Pixel(55, 15);
        // The first quad must keep its colour: a change that reached back to it would show here.
        EXPECT_EQ(first.r, kRed.r);
        EXPECT_EQ(first.g, kRed.g);
        EXPECT_EQ(second.r, c.second.r);
        EXPECT_EQ(second.g, c.second.g);
        EXPECT_EQ(second.b, c.second.b);
        // Each quad is 10 by 10, so most cases expect 200; the scissor ends at x 40, left of the
        // second quad's 50, and expects 100.
        EXPECT_EQ(host::gx::Stats().pixels - before, 100 + c.secondPixels);
    }
    // The checks above do not return early, so this restore is reached even after a failed one.
    gx::SetRasterThreads(0);
}

INSTANTIATE_TEST_SUITE_P(Threads, GxDrawStateTest, ::testing::Values(1, 3));

// Each raster thread counts the rows of its bands: together they count every
// row once, rows above the screen too.
TEST(GxBandCounts, TheThreadsCountsAddUpToTheTriangles) {
    // The fixed seed repeats the same triangles from run to run. Coordinates down to -60 pass the
    // bounds' -40, so some triangles are cut at the top and left.
    std::mt19937 random(82);
    std::uniform_real_distribution<float> coordinate(-60.0f, 200.0f);
    // Sets 0 and 2 are equal; sets 1 and 3 mirror them in the first coordinate, 2 becoming 10 and
    // 6 staying.
    const uint8_t pattern[4][3][2] = {{{2, 2}, {10, 6}, {6, 10}},
                                      {{10, 2}, {2, 6}, {6, 10}},
                                      {{2, 2}, {10, 6}, {6, 10}},
                                      {{10, 2}, {2, 6}, {6, 10}}};
    for (int n = 0; n < 300; ++n) {
        gx::ScreenVertex v[3];
        for (gx::ScreenVertex& vertex : v) {
            vertex.x = coordinate(random);
            vertex.y = coordinate(random);
        }
        // Starting at -40 keeps negative rows in the count. They are the delicate ones when rows
        // are dealt to bands: a plain signed remainder of row -1 by 3 is -1, which matches no
        // band.
        gx::RasterBounds bounds{-40, -40, 300, 300};
        for (const bool samples : {false, true}) {
            gx::TriangleSetup t;
            // A triangle refused by the setup has nothing to count. The setup is made anew for
            // each mode, since it takes the sampling flag too.
            if (!gx::SetUpTriangle(v[0], v[1], v[2], bounds, t, samples)) {
                continue;
            }
            // Without band arguments the count covers the whole triangle, the reference for the
            // sums below.
            const uint64_t whole =
                samples ? gx::CountSampledCoverage(t, pattern) : gx::CountCoverage(t);
            for (int count : {1, 2, 3, 4, 7}) {
                for (int shift : {0, 3}) {
                    uint64_t sum = 0;
                    // A row missed by every band makes the sum too small, and one claimed twice
                    // makes it too large.
                    for (int band = 0; band < count; ++band) {
                        sum += samples ? gx::CountSampledCoverage(t, pattern, shift, count, band)
                                       : gx::CountCoverage(t, shift, count, band);
                    }
                    ASSERT_EQ(sum, whole) << "triangle " << n << (samples ? " sampled" : "") << ", "
                                          << count << " bands of " << (1 << shift);
                }
            }
        }
    }
}

}  // namespace
