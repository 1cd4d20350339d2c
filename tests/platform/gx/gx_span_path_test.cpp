// The span path (fragments gathered eight at a time, TEV, sampling,
// interpolation and blending chosen per draw) against the pixel-at-a-time
// reference path, on draws whose state and triangles come from a seed: the
// frame buffer's colour and depth must come out byte for byte the same.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gx/gx_context.h"
#include "gx/pixel_engine.h"
#include "gx/pixel_shader.h"
#include "gx/raster_workers.h"
#include "gx/span_switches.h"
#include "gx/vector_level.h"
#include "gx_fixture.h"

namespace {

class Random {
public:
    explicit Random(uint32_t seed) : state_(seed) {}
    // A counter through an integer hash: every bit varies from seed to seed.
    uint32_t Next() {
        uint32_t z = (state_ += 0x9E3779B9u);
        z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
        z = (z ^ (z >> 13)) * 0xC2B2AE35u;
        return z ^ (z >> 16);
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
    float Between(float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(Next() & 0xFFFF) / 65535.0f;
    }
    template <typename T, size_t N>
    T Pick(const T (&options)[N]) {
        return options[Below(N)];
    }

private:
    uint32_t state_;
};

using Picture = EfbPlanes;

void SetRandomTevStage(Random& r, GXTevStageID stage, bool allowCompare) {
    static const GXTevColorArg kColour[] = {GX_CC_CPREV, GX_CC_APREV, GX_CC_C0,    GX_CC_A1,
                                            GX_CC_TEXC,  GX_CC_TEXA,  GX_CC_RASC,  GX_CC_RASA,
                                            GX_CC_ONE,   GX_CC_HALF,  GX_CC_KONST, GX_CC_ZERO};
    static const GXTevAlphaArg kAlpha[] = {GX_CA_APREV, GX_CA_A0,    GX_CA_TEXA,
                                           GX_CA_RASA,  GX_CA_KONST, GX_CA_ZERO};
    static const GXTevBias kBias[] = {GX_TB_ZERO, GX_TB_ZERO, GX_TB_ADDHALF, GX_TB_SUBHALF};
    static const GXTevScale kScale[] = {GX_CS_SCALE_1, GX_CS_SCALE_2, GX_CS_SCALE_4,
                                        GX_CS_DIVIDE_2};
    static const GXTevRegID kDest[] = {GX_TEVPREV, GX_TEVPREV, GX_TEVREG0, GX_TEVREG1};
    // a and d often zero: the span TEV has versions for a plain b c lerp.
    auto colourOrZero = [&r] { return r.Below(3) == 0 ? GX_CC_ZERO : r.Pick(kColour); };
    auto alphaOrZero = [&r] { return r.Below(3) == 0 ? GX_CA_ZERO : r.Pick(kAlpha); };
    GXSetTevColorIn(stage, colourOrZero(), r.Pick(kColour), r.Pick(kColour), colourOrZero());
    GXSetTevAlphaIn(stage, alphaOrZero(), r.Pick(kAlpha), r.Pick(kAlpha), alphaOrZero());
    const bool compare = allowCompare && r.Below(4) == 0;
    GXSetTevColorOp(stage,
                    compare           ? GX_TEV_COMP_RGB8_GT
                    : r.Below(3) == 0 ? GX_TEV_SUB
                                      : GX_TEV_ADD,
                    compare ? GX_TB_ZERO : r.Pick(kBias), compare ? GX_CS_SCALE_1 : r.Pick(kScale),
                    r.Below(4) != 0, r.Pick(kDest));
    GXSetTevAlphaOp(stage, r.Below(3) == 0 ? GX_TEV_SUB : GX_TEV_ADD, r.Pick(kBias), r.Pick(kScale),
                    r.Below(4) != 0, r.Pick(kDest));
    GXSetTevKColorSel(stage, r.Below(2) ? GX_TEV_KCSEL_K0 : GX_TEV_KCSEL_3_4);
    GXSetTevKAlphaSel(stage, r.Below(2) ? GX_TEV_KASEL_K0_A : GX_TEV_KASEL_1_2);
}

// A product stage: b times c, written to PREV, c being PREV from the
// second stage on (the chains the span TEV keeps in registers); clamped or
// not, so a later stage may read PREV beyond 0-255.
void SetProductTevStage(Random& r, GXTevStageID stage) {
    static const GXTevColorArg kColour[] = {GX_CC_C0,   GX_CC_A1,   GX_CC_TEXC,
                                            GX_CC_TEXA, GX_CC_RASC, GX_CC_RASA,
                                            GX_CC_ONE,  GX_CC_HALF, GX_CC_KONST};
    static const GXTevAlphaArg kAlpha[] = {GX_CA_A0, GX_CA_TEXA, GX_CA_RASA, GX_CA_KONST};
    const bool first = stage == GX_TEVSTAGE0;
    GXSetTevColorIn(stage, GX_CC_ZERO, r.Pick(kColour), first ? r.Pick(kColour) : GX_CC_CPREV,
                    GX_CC_ZERO);
    GXSetTevAlphaIn(stage, GX_CA_ZERO, r.Pick(kAlpha), first ? r.Pick(kAlpha) : GX_CA_APREV,
                    GX_CA_ZERO);
    GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, r.Below(4) != 0, GX_TEVPREV);
    GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, r.Below(4) != 0, GX_TEVPREV);
    GXSetTevKColorSel(stage, r.Below(2) ? GX_TEV_KCSEL_K0 : GX_TEV_KCSEL_3_4);
    GXSetTevKAlphaSel(stage, r.Below(2) ? GX_TEV_KASEL_K0_A : GX_TEV_KASEL_1_2);
}

// Whether the scenes' stages are all product stages.
bool productScenes = false;

// A depth function every scene uses (with the test before texturing and
// depth writes on), or -1 for a random one.
int forcedDepthFunction = -1;

// The same for the test after texturing, in scenes whose alpha test
// rejects some pixels (alpha 32 and above pass).
int forcedLateDepthFunction = -1;
// Whether that test writes depth (1), does not (0), or either (-1).
int forcedLateDepthUpdate = -1;

// Whether the scenes draw in the anti-aliased format (three samples a
// pixel), at the render mode's sample points or, in half the scenes, at
// random ones (some outside their pixel).
bool antiAliasedScenes = false;

// Whether the scenes draw many small triangles (a few pixels across, as
// particles are) instead of a few large ones: rows of a few pixels, which
// the anti-aliased spans gather several rows of a triangle at a time.
bool smallTriangleScenes = false;

// Sets a random state and draws random triangles through it.
void DrawRandomScene(uint32_t seed, bool mipmapped, std::vector<uint8_t>& texels) {
    Random r(seed);
    if (r.Below(2)) {
        Mtx44 perspective;
        C_MTXPerspective(perspective, 60.0f, 4.0f / 3.0f, 1.0f, 1000.0f);
        GXSetProjection(perspective, GX_PERSPECTIVE);
        Mtx view;
        PSMTXTrans(view, -320.0f, -240.0f, -420.0f);
        GXLoadPosMtxImm(view, GX_PNMTX0);
        GXSetCurrentMtx(GX_PNMTX0);
    }
    SetTexturedVertexFormat();
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE,
                  GX_AF_NONE);
    GXSetNumTexGens(1);

    // A texture small enough to be decoded whole, or too large for it; with
    // or without mipmaps and with any filter and wrap. Mipmapped scenes
    // always have levels, of any shape, and stretch the coordinates so the
    // level of detail runs from magnified to past the last level.
    static const GXTexFmt kFormats[] = {GX_TF_RGBA8, GX_TF_RGB565, GX_TF_RGB5A3, GX_TF_I4,
                                        GX_TF_IA8};
    static const GXTexWrapMode kWraps[] = {GX_CLAMP, GX_REPEAT, GX_MIRROR};
    static const uint16_t kSizes[] = {8, 32, 64, 256};
    static const uint16_t kMipSizes[] = {4, 8, 16, 64, 128};
    const uint16_t width = mipmapped ? r.Pick(kMipSizes) : r.Pick(kSizes);
    const uint16_t height = mipmapped ? r.Pick(kMipSizes) : width;
    const GXTexFmt format = r.Pick(kFormats);
    const bool mipmap = mipmapped || r.Below(3) == 0;
    texels.resize(GXGetTexBufferSize(width, height, format, mipmap, 0));
    for (uint8_t& byte : texels) {
        byte = static_cast<uint8_t>(r.Next());
    }
    GXTexObj object;
    GXInitTexObj(&object, texels.data(), width, height, format, r.Pick(kWraps), r.Pick(kWraps),
                 mipmap ? TRUE : FALSE);
    static const GXTexFilter kMin[] = {GX_NEAR, GX_LINEAR, GX_LIN_MIP_LIN, GX_NEAR_MIP_NEAR};
    static const GXTexFilter kMipMin[] = {GX_LIN_MIP_LIN,  GX_LIN_MIP_LIN,   GX_NEAR_MIP_LIN,
                                          GX_LIN_MIP_NEAR, GX_NEAR_MIP_NEAR, GX_LINEAR};
    const GXTexFilter mag = r.Below(2) ? GX_LINEAR : GX_NEAR;
    float minLod = 0.0f, maxLod = 8.0f, lodBias = 0.0f;
    bool biasClamp = false;
    GXTexFilter min = r.Below(2) ? mag : r.Pick(kMin);
    if (mipmapped) {
        min = r.Pick(kMipMin);
        minLod = r.Between(0.0f, 2.0f);
        maxLod = r.Between(minLod, 10.0f);
        lodBias = r.Between(-2.0f, 2.0f);
        biasClamp = r.Below(2) != 0;
    }
    GXInitTexObjLOD(&object, min, mag, minLod, maxLod, lodBias, biasClamp ? TRUE : FALSE,
                    r.Below(2) ? TRUE : FALSE, GX_ANISO_1);
    GXLoadTexObj(&object, GX_TEXMAP0);
    static const float kCoordSpreads[] = {0.5f, 2.5f, 12.0f, 60.0f};
    const float spread = mipmapped ? r.Pick(kCoordSpreads) : 2.5f;

    const int stages = 1 + static_cast<int>(r.Below(3));
    GXSetNumTevStages(static_cast<uint8_t>(stages));
    for (int s = 0; s < stages; ++s) {
        auto stage = static_cast<GXTevStageID>(s);
        GXSetTevOrder(stage, r.Below(4) ? GX_TEXCOORD0 : GX_TEXCOORD_NULL,
                      r.Below(4) ? GX_TEXMAP0 : GX_TEXMAP_NULL, GX_COLOR0A0);
        if (productScenes) {
            SetProductTevStage(r, stage);
        } else {
            SetRandomTevStage(r, stage, seed % 4 == 3);
        }
    }
    if (mipmapped) {
        // The texels reach the frame buffer: the first stage passes them on
        // (alone or times the vertex colour), and the random ones after it
        // may lose them.
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, r.Below(2) ? GX_CC_RASC : GX_CC_ONE,
                        GX_CC_ZERO);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
        GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
        GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
        GXSetNumTevStages(static_cast<uint8_t>(r.Below(2) + 1));
    }
    GXSetTevColor(GX_TEVREG0, GXColor{static_cast<uint8_t>(r.Next()), 90, 200, 150});
    GXSetTevColor(GX_TEVREG1, GXColor{30, static_cast<uint8_t>(r.Next()), 60, 220});
    GXSetTevKColor(GX_KCOLOR0, GXColor{static_cast<uint8_t>(r.Next()), 40, 250, 100});

    static const GXCompare kCompares[] = {GX_NEVER,   GX_LESS,   GX_EQUAL,  GX_LEQUAL,
                                          GX_GREATER, GX_NEQUAL, GX_GEQUAL, GX_ALWAYS};
    GXSetZMode(r.Below(4) ? TRUE : FALSE, r.Below(3) ? GX_LEQUAL : r.Pick(kCompares),
               r.Below(4) ? TRUE : FALSE);
    GXSetZCompLoc(r.Below(2) ? TRUE : FALSE);
    if (forcedDepthFunction >= 0) {
        GXSetZMode(TRUE, static_cast<GXCompare>(forcedDepthFunction), TRUE);
        GXSetZCompLoc(TRUE);
    }
    if (forcedLateDepthFunction >= 0) {
        const bool update =
            forcedLateDepthUpdate >= 0 ? forcedLateDepthUpdate != 0 : r.Below(4) != 0;
        GXSetZMode(TRUE, static_cast<GXCompare>(forcedLateDepthFunction), update ? TRUE : FALSE);
        GXSetZCompLoc(FALSE);
    }
    if (r.Below(3) == 0) {
        GXSetAlphaCompare(r.Pick(kCompares), static_cast<uint8_t>(r.Next()),
                          static_cast<GXAlphaOp>(r.Below(4)), r.Pick(kCompares),
                          static_cast<uint8_t>(r.Next()));
    }
    if (forcedLateDepthFunction >= 0) {
        GXSetAlphaCompare(GX_GEQUAL, 32, GX_AOP_AND, GX_ALWAYS, 0);
    }
    static const GXBlendMode kModes[] = {GX_BM_NONE, GX_BM_BLEND, GX_BM_BLEND, GX_BM_SUBTRACT};
    GXSetBlendMode(r.Pick(kModes), static_cast<GXBlendFactor>(r.Below(8)),
                   static_cast<GXBlendFactor>(r.Below(8)), GX_LO_CLEAR);
    GXSetColorUpdate(r.Below(8) ? TRUE : FALSE);
    GXSetAlphaUpdate(r.Below(5) ? TRUE : FALSE);
    if (r.Below(3) == 0) {
        GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    }
    if (r.Below(3) == 0) {
        static const GXFogType kFogs[] = {GX_FOG_PERSP_LIN, GX_FOG_PERSP_EXP, GX_FOG_ORTHO_LIN,
                                          GX_FOG_PERSP_REVEXP2};
        GXSetFog(r.Pick(kFogs), 10.0f, 300.0f, 1.0f, 500.0f, GXColor{200, 100, 50, 255});
    }
    if (antiAliasedScenes) {
        // From a generator of its own: the scene is the plain one's.
        Random points(seed ^ 0x5A5A5A5Au);
        uint8_t pattern[12][2];
        for (int i = 0; i < 12; ++i) {
            pattern[i][0] = static_cast<uint8_t>(points.Below(16));
            pattern[i][1] = static_cast<uint8_t>(points.Below(16));
        }
        GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
        GXSetCopyFilter(TRUE, points.Below(2) ? GXNtsc480IntAa.sample_pattern : pattern, FALSE,
                        nullptr);
    }
    if (mipmapped && r.Below(2) == 0) {
        // Most random blends over the black frame buffer leave it black:
        // half the mipmapped scenes write their texels plainly.
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
        GXSetColorUpdate(TRUE);
    }

    // Triangles of up to about 150 pixels across, some crossing the screen's
    // edges, overlapping one another so depth and blending see earlier ones.
    // Half the scenes give a triangle's three vertices one colour and one
    // depth (sprites and text, a surface at one depth), where the span path
    // takes its flat shortcuts; the random draws stay the same.
    const float jitter = (seed / 4) % 2 == 1 ? 0.0f : 1.0f;
    const int triangles = smallTriangleScenes ? 400 : 16;
    const float reach = smallTriangleScenes ? 6.0f : 75.0f;
    // Small ones crowd a corner (crossing its edges), so most overlap.
    const float left = smallTriangleScenes ? -8.0f : -40.0f;
    const float right = smallTriangleScenes ? 160.0f : 680.0f;
    const float bottom = smallTriangleScenes ? 120.0f : 520.0f;
    for (int n = 0; n < triangles; ++n) {
        const float cx = r.Between(left, right), cy = r.Between(left, bottom);
        const float depth = r.Between(-0.9f, -0.1f);
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
        uint32_t firstColour = 0;
        for (int v = 0; v < 3; ++v) {
            GXPosition3f32(cx + r.Between(-reach, reach), cy + r.Between(-reach, reach),
                           depth + jitter * r.Between(-0.05f, 0.05f));
            const uint32_t colour = r.Next() << 8 | r.Next() >> 16;
            firstColour = v == 0 ? colour : firstColour;
            GXColor1u32(jitter == 0.0f ? firstColour : colour);
            GXTexCoord2f32(r.Between(0.5f - spread, 0.5f + spread),
                           r.Between(0.5f - spread, 0.5f + spread));
        }
        GXEnd();
    }
    GXFlush();
}

Picture DrawWith(uint32_t seed, bool mipmapped, bool reference, int threads,
                 std::vector<uint8_t>& fifo) {
    gx::ResetContext();
    gx::SetRasterThreads(threads);
    gx::UseReferencePixelPath(reference);
    InitPixelPipe(fifo);
    std::vector<uint8_t> texels;
    DrawRandomScene(seed, mipmapped, texels);
    // Every sample (the pixels alone in the aliased formats), colour with
    // its alpha as stored, and depth; the read waits for the raster threads.
    host::gx::ReadEfbDepth(0, 0);
    Picture picture = ReadEfbPlanes();
    gx::UseReferencePixelPath(false);
    gx::SetRasterThreads(0);
    return picture;
}

// Draws the scenes of `seeds` through both paths and compares them.
void ExpectReferenceBytes(uint32_t firstSeed, uint32_t seeds, bool mipmapped) {
    std::vector<uint8_t> fifo(1u << 20);
    gx::ResetContext();
    InitPixelPipe(fifo);
    host::gx::ReadEfbDepth(0, 0);  // waits for the pipe
    const auto* cleared = reinterpret_cast<const uint8_t*>(gx::Ctx().efb.colourRow(0));
    const std::vector<uint8_t> blank(cleared, cleared + 640 * 480 * 4);
    uint32_t drawn = 0;
    for (uint32_t seed = firstSeed; seed < firstSeed + seeds; ++seed) {
        SCOPED_TRACE(seed);
        Picture reference = DrawWith(seed, mipmapped, true, 0, fifo);
        Picture spans = DrawWith(seed, mipmapped, false, static_cast<int>(seed % 3), fifo);
        ASSERT_EQ(reference.colour.size(), spans.colour.size());
        size_t firstDifference = reference.colour.size();
        for (size_t i = 0; i < reference.colour.size(); ++i) {
            if (reference.colour[i] != spans.colour[i]) {
                firstDifference = i;
                break;
            }
        }
        EXPECT_EQ(firstDifference, reference.colour.size())
            << "pixel " << firstDifference / 4 % 640 << ", " << firstDifference / 4 / 640 % 480
            << (firstDifference >= 640 * 480 * 4 ? " of the samples" : "");
        EXPECT_TRUE(reference.depth == spans.depth);
        // Drawn: a colour or a depth changed (dark colours in the
        // anti-aliased format's 5/6/5 bits can stay black).
        const bool differs = !std::equal(blank.begin(), blank.end(), reference.colour.begin()) ||
                             std::any_of(reference.depth.begin(), reference.depth.end(),
                                         [](uint32_t z) { return z != 0xFFFFFF; });
        drawn += differs ? 1 : 0;
    }
    // At least half the scenes left pixels, so the comparisons saw shaded
    // pixels (the others test that nothing is drawn where nothing should be).
    EXPECT_GE(drawn, seeds / 2);
}

TEST(GxSpanPath, RandomDrawsGiveTheReferencePathsBytes) {
    ExpectReferenceBytes(1, 16, false);
}

// The ways before of the interpolation and the span's alpha verdicts: the
// quotients of coordinates with q 1 checked where the weights sum to
// exactly 1, and every lane's verdict looked up where every alpha passes
// (the plain, mipmapped and anti-aliased scenes; half the scenes are
// orthographic, where q is 1, and most have no alpha test).
TEST(GxSpanPath, WaysBeforeGiveTheReferencePathsBytes) {
    gx::UseCheckedUnitSumsAvx2(true);
    gx::UseEveryAlphaVerdict(true);
    ExpectReferenceBytes(1, 8, false);
    ExpectReferenceBytes(101, 4, true);
    antiAliasedScenes = true;
    ExpectReferenceBytes(1, 6, false);
    antiAliasedScenes = false;
    gx::UseCheckedUnitSumsAvx2(false);
    gx::UseEveryAlphaVerdict(false);
}

// The SSE2 forms of the parts with an AVX2 version, where the processor
// would run that.
TEST(GxSpanPath, BaselineVectorsGiveTheReferencePathsBytes) {
    gx::UseBaselineVectors(true);
    ExpectReferenceBytes(1, 8, false);
    ExpectReferenceBytes(101, 6, true);
    gx::UseBaselineVectors(false);
}

// Programs of products only (up to three stages), which the span TEV runs
// through every stage eight pixels at a time (with one 32-bit multiply and
// from 16-bit halves, the way before), and their SSE2 form.
TEST(GxSpanPath, ProductChainsGiveTheReferencePathsBytes) {
    productScenes = true;
    ExpectReferenceBytes(301, 24, false);
    gx::UseSixteenBitTevLerps(true);
    ExpectReferenceBytes(301, 6, false);
    gx::UseSixteenBitTevLerps(false);
    gx::UseBaselineVectors(true);
    ExpectReferenceBytes(301, 6, false);
    gx::UseBaselineVectors(false);
    productScenes = false;
}

// The early depth test with each function, where the row's pixels are
// tested before its spans are shaded.
TEST(GxSpanPath, EveryEarlyDepthFunctionGivesTheReferencePathsBytes) {
    for (int function = 0; function < 8; ++function) {  // GX_NEVER to GX_ALWAYS
        SCOPED_TRACE(function);
        forcedDepthFunction = function;
        ExpectReferenceBytes(201 + static_cast<uint32_t>(function), 1, false);
    }
    forcedDepthFunction = -1;
}

// The depth test after texturing with each function, behind an alpha test
// that rejects some pixels: only the pixels it passes are depth-tested,
// and only those the depth test passes are blended (random blends, fog,
// write masks and compare stages among the scenes).
TEST(GxSpanPath, EveryLateDepthFunctionGivesTheReferencePathsBytes) {
    for (int function = 0; function < 8; ++function) {  // GX_NEVER to GX_ALWAYS
        SCOPED_TRACE(function);
        forcedLateDepthFunction = function;
        // Over the cleared (farthest) depth only the functions that pass a
        // nearer depth draw: one scene of each of the others.
        ExpectReferenceBytes(401 + 4 * static_cast<uint32_t>(function), (function & 1) ? 4 : 1,
                             false);
    }
    gx::UseBaselineVectors(true);
    forcedLateDepthFunction = 3;  // GX_LEQUAL
    ExpectReferenceBytes(461, 4, false);
    gx::UseBaselineVectors(false);
    forcedLateDepthFunction = -1;
}

// Every level of detail: magnified and minified pixels in one span, one or
// two levels per pixel, levels of different sizes, clamps past the last.
TEST(GxSpanPath, RandomMipmappedDrawsGiveTheReferencePathsBytes) {
    ExpectReferenceBytes(101, 16, true);
}

// The anti-aliased format: coverage, depth and blending per sample, with
// every early depth function and random draws, plain and mipmapped; with
// the short rows of a triangle gathered into one span and each row in its
// own spans (the way before).
TEST(GxSpanPath, AntiAliasedDrawsGiveTheReferencePathsBytes) {
    antiAliasedScenes = true;
    for (const bool byRow : {false, true}) {
        SCOPED_TRACE(byRow ? "spans by row" : "rows gathered");
        gx::UseSampledSpansByRow(byRow);
        ExpectReferenceBytes(1, 12, false);
        ExpectReferenceBytes(101, 8, true);
        gx::UseBaselineVectors(true);
        ExpectReferenceBytes(21, 6, false);
        gx::UseBaselineVectors(false);
        for (int function = 0; function < 8; ++function) {
            SCOPED_TRACE(function);
            forcedDepthFunction = function;
            ExpectReferenceBytes(201 + static_cast<uint32_t>(function), 1, false);
        }
        forcedDepthFunction = -1;
    }
    gx::UseSampledSpansByRow(false);
    antiAliasedScenes = false;
}

// Many small triangles in the anti-aliased format (rows of a few pixels,
// several of a triangle's gathered into one span, a span's rows split
// where it fills), overlapping so each blends over earlier ones: random
// states, every depth test after texturing behind an alpha test (with
// depth writes and without), mipmapped, and the SSE2 forms, in both ways
// of making the spans.
TEST(GxSpanPath, SmallAntiAliasedTrianglesGiveTheReferencePathsBytes) {
    antiAliasedScenes = true;
    smallTriangleScenes = true;
    for (const bool byRow : {false, true}) {
        SCOPED_TRACE(byRow ? "spans by row" : "rows gathered");
        gx::UseSampledSpansByRow(byRow);
        ExpectReferenceBytes(501, 12, false);
        ExpectReferenceBytes(601, 4, true);
        // Every function after texturing, writing depth and not (a test
        // that writes nothing runs before shading).
        for (int function = 0; function < 8; ++function) {
            SCOPED_TRACE(function);
            forcedLateDepthFunction = function;
            for (const int update : {0, 1}) {
                forcedLateDepthUpdate = update;
                ExpectReferenceBytes(701 + static_cast<uint32_t>(2 * function + update), 1, false);
            }
        }
        forcedLateDepthFunction = -1;
        forcedLateDepthUpdate = -1;
        gx::UseBaselineVectors(true);
        ExpectReferenceBytes(521, 4, false);
        gx::UseBaselineVectors(false);
    }
    gx::UseSampledSpansByRow(false);
    smallTriangleScenes = false;
    antiAliasedScenes = false;
}

// The span blend (every factor pair, the colour factors component by
// component) against the general one, in each format and over a spread
// of colours; for RGB565, also with the write's bits kept in the same pass.
TEST(GxSpanPath, SpanBlendMatchesTheGeneralBlend) {
    Random r(7);
    for (uint8_t source = 0; source < 8; ++source) {
        for (uint8_t destination = 0; destination < 8; ++destination) {
            for (uint8_t format : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
                gx::PixelState state;
                state.blendEnable = true;
                state.blendSource = source;
                state.blendDestination = destination;
                state.pixelFormat = format;
                ASSERT_TRUE(gx::SpanBlend(state));
                std::vector<gx::Rgba> sources, blended, expected;
                for (int n = 0; n < 301; ++n) {
                    uint32_t a = r.Next(), b = r.Next();
                    gx::Rgba src{static_cast<uint8_t>(n < 2 ? n * 255 : a),
                                 static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a >> 16),
                                 static_cast<uint8_t>(n < 2 ? n * 255 : a >> 3)};
                    gx::Rgba dst{static_cast<uint8_t>(n < 4 ? (n & 1) * 255 : b),
                                 static_cast<uint8_t>(b >> 8), static_cast<uint8_t>(b >> 16),
                                 static_cast<uint8_t>(b >> 3)};
                    sources.push_back(src);
                    blended.push_back(dst);
                    expected.push_back(gx::Blend(state, src, dst));
                }
                // The span forms (eight at a time in AVX2, four in SSE2),
                // with the odd ones left over.
                for (bool baseline : {false, true}) {
                    gx::UseBaselineVectors(baseline);
                    std::vector<gx::Rgba> span = blended;
                    gx::BlendSpan(state, sources.data(), span.data(),
                                  static_cast<int>(sources.size()));
                    EXPECT_TRUE(span == expected) << int{source} << " " << int{destination} << " "
                                                  << int{format} << " " << baseline;
                    if (format == 2) {
                        // RGB565 written in the same pass: the blend's
                        // pixels with the write's bits.
                        std::vector<gx::Rgba> written = expected;
                        for (size_t i = 0; i < written.size(); ++i) {
                            written[i] = gx::WrittenColour(state, blended[i], expected[i]);
                        }
                        span = blended;
                        gx::BlendSpanRgb565(state, sources.data(), span.data(),
                                            static_cast<int>(sources.size()));
                        EXPECT_TRUE(span == written)
                            << int{source} << " " << int{destination} << " RGB565 " << baseline;
                    }
                }
                gx::UseBaselineVectors(false);
            }
        }
    }
}

}  // namespace
