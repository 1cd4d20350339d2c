// Flat-coloured passes without textures (overlays, fades, a depth written
// by a quad): each triangle is shaded once and its colour blended over its
// rows. The frame buffer's colour and depth must be the reference path's
// and the span path's of before, byte for byte, whatever the TEV, the
// alpha test, the blend, the write masks and the depth mode.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "gx/gx_context.h"
#include "gx/pixel_shader.h"
#include "gx/raster_workers.h"
#include "gx_fixture.h"

namespace {

using FlatPicture = EfbPlanes;

// A TEV stage of random arguments that are not textures: rasterised
// colour, registers, konst colours and fixed values.
void SetFlatTevStage(Lcg& r, GXTevStageID stage) {
    static const GXTevColorArg kColour[] = {GX_CC_CPREV, GX_CC_APREV, GX_CC_C0,   GX_CC_A1,
                                            GX_CC_RASC,  GX_CC_RASA,  GX_CC_ONE,  GX_CC_HALF,
                                            GX_CC_KONST, GX_CC_ZERO,  GX_CC_RASC, GX_CC_KONST};
    static const GXTevAlphaArg kAlpha[] = {GX_CA_APREV, GX_CA_A0,   GX_CA_RASA,
                                           GX_CA_KONST, GX_CA_ZERO, GX_CA_RASA};
    static const GXTevBias kBias[] = {GX_TB_ZERO, GX_TB_ZERO, GX_TB_ADDHALF, GX_TB_SUBHALF};
    static const GXTevScale kScale[] = {GX_CS_SCALE_1, GX_CS_SCALE_2, GX_CS_SCALE_4,
                                        GX_CS_DIVIDE_2};
    static const GXTevRegID kDest[] = {GX_TEVPREV, GX_TEVPREV, GX_TEVREG0};
    auto colour = [&] { return kColour[r.Below(std::size(kColour))]; };
    auto alpha = [&] { return kAlpha[r.Below(std::size(kAlpha))]; };
    GXSetTevOrder(stage, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevColorIn(stage, colour(), colour(), colour(), colour());
    GXSetTevAlphaIn(stage, alpha(), alpha(), alpha(), alpha());
    GXSetTevColorOp(stage, r.Below(3) == 0 ? GX_TEV_SUB : GX_TEV_ADD, kBias[r.Below(4)],
                    kScale[r.Below(4)], r.Below(4) != 0, kDest[r.Below(3)]);
    GXSetTevAlphaOp(stage, r.Below(3) == 0 ? GX_TEV_SUB : GX_TEV_ADD, kBias[r.Below(4)],
                    kScale[r.Below(4)], r.Below(4) != 0, kDest[r.Below(3)]);
    GXSetTevKColorSel(stage, r.Below(2) ? GX_TEV_KCSEL_K0 : GX_TEV_KCSEL_3_4);
    GXSetTevKAlphaSel(stage, r.Below(2) ? GX_TEV_KASEL_K0_A : GX_TEV_KASEL_1_2);
}

// The state and triangles of `seed`: mostly one colour and one depth a
// triangle (some with a colour or a depth that varies, which go span by
// span), early depth off, always passing (with and without its write),
// less-or-equal, or after the TEV.
void DrawFlatScene(uint32_t seed) {
    Lcg r{seed * 2654435761u + 1};
    SetColourPassThrough();
    const int stages = 1 + static_cast<int>(r.Below(3));
    GXSetNumTevStages(static_cast<uint8_t>(stages));
    for (int s = 0; s < stages; ++s) {
        SetFlatTevStage(r, static_cast<GXTevStageID>(s));
    }
    GXSetTevColor(GX_TEVREG0, GXColor{static_cast<uint8_t>(r.Next()), 90, 200, 150});
    GXSetTevColor(GX_TEVREG1, GXColor{30, static_cast<uint8_t>(r.Next()), 60, 220});
    GXSetTevKColor(GX_KCOLOR0, GXColor{static_cast<uint8_t>(r.Next()), 40, 250, 100});
    switch (r.Below(6)) {
        case 0:
            GXSetZMode(FALSE, GX_ALWAYS, TRUE);
            break;
        case 1:
        case 2:
            GXSetZMode(TRUE, GX_ALWAYS, TRUE);
            break;
        case 3:
            GXSetZMode(TRUE, GX_ALWAYS, FALSE);
            break;
        case 4:
            GXSetZMode(TRUE, GX_LEQUAL, TRUE);
            break;
        default:
            GXSetZMode(TRUE, GX_ALWAYS, TRUE);
            GXSetZCompLoc(FALSE);
            break;
    }
    if (r.Below(3) == 0) {
        static const GXCompare kCompares[] = {GX_NEVER,   GX_LESS,   GX_EQUAL,  GX_LEQUAL,
                                              GX_GREATER, GX_NEQUAL, GX_GEQUAL, GX_ALWAYS};
        GXSetAlphaCompare(kCompares[r.Below(8)], static_cast<uint8_t>(r.Next()),
                          static_cast<GXAlphaOp>(r.Below(4)), kCompares[r.Below(8)],
                          static_cast<uint8_t>(r.Next()));
    }
    static const GXBlendMode kModes[] = {GX_BM_NONE, GX_BM_BLEND, GX_BM_BLEND, GX_BM_SUBTRACT};
    GXSetBlendMode(kModes[r.Below(4)], static_cast<GXBlendFactor>(r.Below(8)),
                   static_cast<GXBlendFactor>(r.Below(8)), GX_LO_CLEAR);
    GXSetColorUpdate(r.Below(8) ? TRUE : FALSE);
    GXSetAlphaUpdate(r.Below(5) ? TRUE : FALSE);
    if (r.Below(3) == 0) {
        GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    }
    // Large triangles, some crossing the screen's edges, over one another.
    for (int n = 0; n < 12; ++n) {
        const float cx = r.Between(-40.0f, 680.0f), cy = r.Between(-40.0f, 520.0f);
        const float depth = r.Between(-0.9f, -0.1f);
        const bool flatColour = r.Below(5) != 0, flatDepth = r.Below(5) != 0;
        const uint32_t first = r.Next() << 8 | r.Next() >> 16;
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
        for (int v = 0; v < 3; ++v) {
            GXPosition3f32(cx + r.Between(-200.0f, 200.0f), cy + r.Between(-200.0f, 200.0f),
                           flatDepth ? depth : depth + r.Between(-0.05f, 0.05f));
            GXColor1u32(flatColour ? first : r.Next() << 8 | r.Next() >> 16);
        }
        GXEnd();
    }
    GXFlush();
}

enum class Path { Reference, Spans, FlatSpans };

FlatPicture DrawFlatWith(uint32_t seed, Path path, std::vector<uint8_t>& fifo) {
    gx::ResetContext();
    gx::SetRasterThreads(static_cast<int>(seed % 3));
    gx::UseReferencePixelPath(path == Path::Reference);
    gx::UseShadedFlatSpans(path == Path::Spans);
    InitPixelPipe(fifo);
    DrawFlatScene(seed);
    host::gx::ReadEfbDepth(0, 0);  // waits for the raster threads
    FlatPicture picture = ReadEfbPlanes();
    gx::UseReferencePixelPath(false);
    gx::UseShadedFlatSpans(false);
    gx::SetRasterThreads(0);
    return picture;
}

TEST(GxFlatPass, FlatTrianglesGiveTheReferenceAndSpanPathsBytes) {
    std::vector<uint8_t> fifo(1u << 20);
    int drawn = 0;
    for (uint32_t seed = 1; seed <= 48; ++seed) {
        SCOPED_TRACE(seed);
        const FlatPicture reference = DrawFlatWith(seed, Path::Reference, fifo);
        const FlatPicture spans = DrawFlatWith(seed, Path::Spans, fifo);
        const FlatPicture flat = DrawFlatWith(seed, Path::FlatSpans, fifo);
        const auto mismatch =
            std::mismatch(reference.colour.begin(), reference.colour.end(), flat.colour.begin());
        EXPECT_TRUE(mismatch.first == reference.colour.end())
            << "pixel " << (mismatch.first - reference.colour.begin()) / 4 % 640 << ", "
            << (mismatch.first - reference.colour.begin()) / 4 / 640;
        EXPECT_TRUE(reference.depth == flat.depth);
        EXPECT_TRUE(spans.colour == flat.colour);
        EXPECT_TRUE(spans.depth == flat.depth);
        drawn +=
            std::any_of(flat.colour.begin(), flat.colour.end(), [](uint8_t b) { return b != 0; }) ||
            std::any_of(flat.depth.begin(), flat.depth.end(),
                        [](uint32_t z) { return z != 0xFFFFFF; });
    }
    // Most scenes left colours or depths (the others show nothing drawn
    // where nothing should be).
    EXPECT_GE(drawn, 24);
}

}  // namespace
