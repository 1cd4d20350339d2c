// The movie renderer's YUV-to-RGB conversion, issued as the plain GX calls it
// makes: three I8 planes, four TEV stages with konst selections, a signed
// register and subtract ops.

#include "gx_fixture.h"

namespace {

struct YuvCase {
    uint8_t y, u, v;
    GXColor expected;
};

class GxYuvTest : public GxTest, public ::testing::WithParamInterface<YuvCase> {};

void Stage(GXTevStageID s, GXTexCoordID coord, GXTexMapID map) {
    GXSetTevOrder(s, coord, map, GX_COLOR_NULL);
}

TEST_P(GxYuvTest, ConvertsPlanesThroughTheTevSequence) {
    const YuvCase& c = GetParam();
    // 16 × 8 luma and 8 × 4 chroma planes, each a single value.
    std::vector<uint8_t> yPlane(16 * 8, c.y), uPlane(8 * 4, c.u), vPlane(8 * 4, c.v);

    // Clear the screen with an opaque black quad through the colour path.
    UseColourPipeline();
    DrawColourQuad(0, 0, 640, 480, GXColor{0, 0, 0, 255});

    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT6, GX_VA_POS, GX_POS_XYZ, GX_S16, 0);
    GXSetVtxAttrFmt(GX_VTXFMT6, GX_VA_TEX0, GX_TEX_ST, GX_U16, 0);
    GXSetNumChans(0);
    GXSetNumTexGens(2);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, FALSE, GX_PTIDENTITY);
    GXSetNumTevStages(4);
    Stage(GX_TEVSTAGE0, GX_TEXCOORD1, GX_TEXMAP1);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_C0);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, FALSE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_A0);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, FALSE, GX_TEVPREV);
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
    Stage(GX_TEVSTAGE1, GX_TEXCOORD1, GX_TEXMAP2);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, FALSE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_APREV);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, FALSE, GX_TEVPREV);
    GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K1);
    GXSetTevKAlphaSel(GX_TEVSTAGE1, GX_TEV_KASEL_K1_A);
    Stage(GX_TEVSTAGE2, GX_TEXCOORD0, GX_TEXMAP0);
    GXSetTevColorIn(GX_TEVSTAGE2, GX_CC_ZERO, GX_CC_TEXC, GX_CC_ONE, GX_CC_CPREV);
    GXSetTevColorOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE2, GX_CA_TEXA, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevAlphaOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    Stage(GX_TEVSTAGE3, GX_TEXCOORD_NULL, GX_TEXMAP_NULL);
    GXSetTevColorIn(GX_TEVSTAGE3, GX_CC_APREV, GX_CC_CPREV, GX_CC_KONST, GX_CC_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE3, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE3, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    GXSetTevAlphaOp(GX_TEVSTAGE3, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    GXSetTevKColorSel(GX_TEVSTAGE3, GX_TEV_KCSEL_K2);
    GXSetTevColorS10(GX_TEVREG0, GXColorS10{-90, 0, -114, 135});
    GXSetTevKColor(GX_KCOLOR0, GXColor{0, 0, 226, 88});
    GXSetTevKColor(GX_KCOLOR1, GXColor{179, 0, 0, 182});
    GXSetTevKColor(GX_KCOLOR2, GXColor{255, 0, 255, 128});

    GXTexObj textures[3];
    GXInitTexObj(&textures[0], yPlane.data(), 16, 8, GX_TF_I8, GX_CLAMP, GX_CLAMP, FALSE);
    GXInitTexObj(&textures[1], uPlane.data(), 8, 4, GX_TF_I8, GX_CLAMP, GX_CLAMP, FALSE);
    GXInitTexObj(&textures[2], vPlane.data(), 8, 4, GX_TF_I8, GX_CLAMP, GX_CLAMP, FALSE);
    for (int i = 0; i < 3; ++i) {
        GXInitTexObjLOD(&textures[i], GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, FALSE, FALSE, GX_ANISO_1);
        GXLoadTexObj(&textures[i], static_cast<GXTexMapID>(i));
    }
    GXBegin(GX_QUADS, GX_VTXFMT6, 4);
    GXPosition3s16(10, 10, 0);
    GXTexCoord2u16(0, 0);
    GXPosition3s16(42, 10, 0);
    GXTexCoord2u16(1, 0);
    GXPosition3s16(42, 26, 0);
    GXTexCoord2u16(1, 1);
    GXPosition3s16(10, 26, 0);
    GXTexCoord2u16(0, 1);
    GXEnd();
    GXFlush();

    GXColor inside = Pixel(20, 15);
    EXPECT_EQ(inside.r, c.expected.r);
    EXPECT_EQ(inside.g, c.expected.g);
    EXPECT_EQ(inside.b, c.expected.b);
    GXColor outside = Pixel(100, 100);  // the clearing quad
    EXPECT_EQ(outside.r, 0);
    EXPECT_EQ(outside.g, 0);
    EXPECT_EQ(outside.b, 0);
}

INSTANTIATE_TEST_SUITE_P(Planes, GxYuvTest,
                         ::testing::Values(YuvCase{128, 128, 128, {128, 127, 127, 255}},
                                           YuvCase{0, 128, 128, {0, 0, 0, 255}},
                                           YuvCase{255, 128, 128, {255, 254, 254, 255}},
                                           // Pure red-ish: V high raises red, lowers green.
                                           YuvCase{128, 128, 255, {255, 36, 127, 255}}));

}  // namespace
