#include "scene_canvas.h"

#include <numbers>
#include <utility>

#include "host/gx.h"
#include "rvl/mtx.h"

namespace gxscene {

namespace {

constexpr size_t kFifoBytes = 1u << 20;

}  // namespace

SceneCanvas::SceneCanvas() : fifo_(kFifoBytes) {
    GXInit(fifo_.data(), static_cast<uint32_t>(fifo_.size()));
    GXSetViewport(0.0f, 0.0f, static_cast<float>(kSceneWidth), static_cast<float>(kSceneHeight),
                  0.0f, 1.0f);
    GXSetScissor(0, 0, kSceneWidth, kSceneHeight);
    GXSetCullMode(GX_CULL_NONE);
    UsePixelProjection();
}

void SceneCanvas::Clear(GXColor colour) {
    // A display copy with clear is the game's way to clear the frame buffer;
    // the copied picture itself is not used.
    clearCopy_.assign(size_t{kSceneWidth} * kSceneHeight * 2, 0);
    GXSetCopyClear(colour, 0xFFFFFF);
    GXSetDispCopySrc(0, 0, kSceneWidth, kSceneHeight);
    GXSetDispCopyDst(kSceneWidth, kSceneHeight);
    GXCopyDisp(clearCopy_.data(), TRUE);
    GXPixModeSync();
}

const uint8_t* SceneCanvas::Keep(std::vector<uint8_t> bytes) {
    kept_.push_back(std::move(bytes));
    return kept_.back().data();
}

void SceneCanvas::UsePixelProjection() {
    Mtx44 ortho;
    C_MTXOrtho(ortho, 0.0f, static_cast<float>(kSceneHeight), 0.0f, static_cast<float>(kSceneWidth),
               0.0f, 1.0f);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
}

void SceneCanvas::UsePerspective(float fovYDegrees, float nearZ, float farZ) {
    Mtx44 perspective;
    C_MTXPerspective(perspective, fovYDegrees,
                     static_cast<float>(kSceneWidth) / static_cast<float>(kSceneHeight), nearZ,
                     farZ);
    GXSetProjection(perspective, GX_PERSPECTIVE);
}

uint8_t* SceneCanvas::UseXfbPicture() {
    xfb_.assign(size_t{kSceneWidth} * kSceneHeight * 2, 0);
    return xfb_.data();
}

host::video::Picture SceneCanvas::ReadPicture() {
    GXFlush();
    if (!xfb_.empty()) {
        host::video::Picture picture;
        picture.width = kSceneWidth;
        picture.height = kSceneHeight;
        picture.rgb.resize(size_t{kSceneWidth} * kSceneHeight * 3);
        host::gx::XfbToRgb(xfb_.data(), kSceneWidth, kSceneHeight, picture.rgb.data());
        return picture;
    }
    std::vector<uint8_t> rgba = host::gx::ReadEfb(0, 0, kSceneWidth, kSceneHeight);
    host::video::Picture picture;
    picture.width = kSceneWidth;
    picture.height = kSceneHeight;
    picture.rgb.reserve(rgba.size() / 4 * 3);
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        picture.rgb.insert(picture.rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    }
    return picture;
}

void LoadTranslation(float x, float y, float z, uint32_t slot) {
    Mtx position;
    PSMTXTrans(position, x, y, z);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(position, slot);
    GXLoadNrmMtxImm(identity, slot);
}

void UseVertexColours(bool texCoord) {
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE,
                  GX_AF_NONE);
    GXSetNumTexGens(texCoord ? 1 : 0);
    if (texCoord) {
        GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, FALSE,
                          GX_PTIDENTITY);
    }
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    if (texCoord) {
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    }
}

void UseColourStage() {
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
}

void UseModulateStage() {
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
}

float Sine(float radians) {
    const float pi = std::numbers::pi_v<float>;
    float x = radians;
    while (x > pi) {
        x -= 2.0f * pi;
    }
    while (x < -pi) {
        x += 2.0f * pi;
    }
    // The odd Taylor terms up to x^17: within 1e-7 over [-pi, pi].
    const float x2 = x * x;
    float sum = 1.0f;
    for (int n = 17; n >= 3; n -= 2) {
        sum = 1.0f - x2 / static_cast<float>(n * (n - 1)) * sum;
    }
    return x * sum;
}

float Cosine(float radians) {
    return Sine(radians + std::numbers::pi_v<float> / 2.0f);
}

}  // namespace gxscene
