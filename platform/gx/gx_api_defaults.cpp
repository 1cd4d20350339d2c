// The state GXInit leaves: every documented default in one place.

#include "gx/gx_context.h"
#include "rvl/gx.h"

// Brings the graphics state to a fixed starting point by calling the ordinary GX setters, so the
// CPU-side copies and the command stream change together. GXInit runs it once the new FIFO is in
// place and recording is off, then flushes. The combiner shadow lives outside the Context and has
// to be cleared here first. After that come vertex formats, matrices, view, channels, texture
// coordinates, combiner stages, pixel state and copy settings.
void ResetTevShadow();

void GXSetDefaultState() {
    const gx::ApiCall tick;
    // GXSetTevColorIn sends its word before GXSetTevColorOp has filled in the operation, so
    // without this reset the first write would carry an operation from before GXInit.
    ResetTevShadow();
    GXClearVtxDesc();
    for (uint32_t f = 0; f < GX_MAX_VTXFMT; ++f) {
        auto format = static_cast<GXVtxFmt>(f);
        GXSetVtxAttrFmt(format, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(format, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(format, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxAttrFmt(format, GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0);
        for (uint32_t t = 0; t < 8; ++t) {
            GXSetVtxAttrFmt(format, static_cast<GXAttr>(GX_VA_TEX0 + t), GX_TEX_ST, GX_F32, 0);
        }
    }
    Mtx identity;
    PSMTXIdentity(identity);
    // Matrix ids count rows, and a matrix has three, so the ten slots take ids 0, 3, 6 up to 27.
    for (uint32_t slot = 0; slot < 10; ++slot) {
        GXLoadPosMtxImm(identity, slot * 3);
        GXLoadNrmMtxImm(identity, slot * 3);
    }
    for (uint32_t t = 0; t < 10; ++t) {
        GXLoadTexMtxImm(identity, GX_TEXMTX0 + t * 3, GX_MTX3x4);
    }
    // Ids from GX_PTTEXMTX0 on go to the separate post-transform memory, so these loads leave the
    // matrices above alone.
    for (uint32_t t = 0; t < 20; ++t) {
        GXLoadTexMtxImm(identity, GX_PTTEXMTX0 + t * 3, GX_MTX3x4);
    }
    GXSetCurrentMtx(GX_PNMTX0);
    Mtx44 ortho;
    // The arguments run top, bottom, left, right, near, far: y grows downwards and one unit is one
    // pixel of the viewport set below.
    C_MTXOrtho(ortho, 0.0f, 480.0f, 0.0f, 640.0f, 0.0f, 1.0f);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    GXSetViewport(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f);
    GXSetScissor(0, 0, 640, 480);
    GXSetScissorBoxOffset(0, 0);
    GXSetCullMode(GX_CULL_BACK);

    GXSetNumChans(0);
    const GXColor black{0, 0, 0, 255};
    const GXColor white{255, 255, 255, 255};
    GXSetChanCtrl(GX_COLOR0A0, FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE,
                  GX_AF_NONE);
    GXSetChanCtrl(GX_COLOR1A1, FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE,
                  GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, black);
    GXSetChanAmbColor(GX_COLOR1A1, black);
    GXSetChanMatColor(GX_COLOR0A0, white);
    GXSetChanMatColor(GX_COLOR1A1, white);

    GXSetNumTexGens(1);
    for (uint32_t t = 0; t < 8; ++t) {
        // All eight are prepared though one is active, so a caller can raise the count and get
        // plain pass-through coordinates.
        GXSetTexCoordGen2(static_cast<GXTexCoordID>(t), GX_TG_MTX2x4,
                          static_cast<GXTexGenSrc>(GX_TG_TEX0 + t), GX_IDENTITY, FALSE,
                          GX_PTIDENTITY);
    }

    // Stages pass the rasterised colour (stage 0) or the previous result on;
    // konst selections are the constant 1.
    GXSetNumTevStages(1);
    for (uint32_t s = 0; s < GX_MAX_TEVSTAGE; ++s) {
        auto stage = static_cast<GXTevStageID>(s);
        GXSetTevOrder(stage, s < 8 ? static_cast<GXTexCoordID>(s) : GX_TEXCOORD_NULL,
                      s < 8 ? static_cast<GXTexMapID>(s) : GX_TEXMAP_NULL, GX_COLOR0A0);
        // With a, b and c zero the blend term vanishes and the output is d alone.
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO,
                        s == 0 ? GX_CC_RASC : GX_CC_CPREV);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO,
                        s == 0 ? GX_CA_RASA : GX_CA_APREV);
        GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
        GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
        GXSetTevKColorSel(stage, GX_TEV_KCSEL_1);
        GXSetTevKAlphaSel(stage, GX_TEV_KASEL_1);
    }
    for (uint32_t r = 0; r < 4; ++r) {
        GXSetTevColor(static_cast<GXTevRegID>(r), white);
        GXSetTevKColor(static_cast<GXTevKColorID>(r), white);
    }

    GXSetZMode(TRUE, GX_LEQUAL, TRUE);
    GXSetZCompLoc(TRUE);
    // Blend, colour update, alpha update and dither share one register word; these four calls fill
    // it field by field.
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetColorUpdate(TRUE);
    GXSetAlphaUpdate(TRUE);
    GXSetDither(TRUE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetFog(GX_FOG_NONE, 0.0f, 1.0f, 0.1f, 1.0f, black);
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);

    // 0xFFFFFF is the largest 24-bit depth, so after a clear GX_LEQUAL lets any depth through.
    GXSetCopyClear(black, 0xFFFFFF);
    GXSetDispCopySrc(0, 0, 640, 480);
    GXSetDispCopyDst(640, 480);
    GXSetDispCopyYScale(1.0f);
    GXSetDispCopyGamma(GX_GM_1_0);
    GXSetCopyClamp(static_cast<GXFBClamp>(GX_CLAMP_TOP | GX_CLAMP_BOTTOM));
    GXSetCopyFilter(FALSE, nullptr, FALSE, nullptr);
    GXSetTexCopySrc(0, 0, 640, 480);
    GXSetTexCopyDst(640, 480, GX_TF_RGBA8, FALSE);
}
