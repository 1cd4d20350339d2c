// The message boxes: drawn at the origin of the embedded frame buffer and
// copied into the external frame buffer over the frozen picture.

#include "core/shell/gx_colour.h"
#include "core/shell/ngc_exception.h"
#include "core/shell/shell_links.h"
#include "rvl/gx.h"
#include "rvl/mtx.h"
#include "rvl/os.h"
#include "rvl/vi.h"

namespace {

constexpr float kBoxWidth = 480.0f;
constexpr float kBoxWidthWide = 352.0f;
// On a 16:9 television the text is drawn into a screen this much wider on
// each side, so that it is squeezed back to the right proportions.
constexpr float kWideTextMargin = 107.0f;
constexpr float kTextScale = 1.25f;
constexpr float kFarZ = 30000.0f;
constexpr float kIconHalfSize = 28.0f;
constexpr float kIconDrop = 73.0f;

struct BoxColour {
    float a, r, g, b;
};
constexpr BoxColour kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr BoxColour kInset{1.0f, 0.188f, 0.482f, 0.612f};
constexpr BoxColour kPanel{1.0f, 0.059f, 0.259f, 0.380f};
constexpr BoxColour kFrame{1.0f, 0.078f, 0.345f, 0.462f};
constexpr BoxColour kBlack{1.0f, 0.0f, 0.0f, 0.0f};

void SetScreenProjection(float left, float right, float height) {
    Mtx44 projection;
    C_MTXOrtho(projection, 0.0f, height, left, right, 0.0f, kFarZ);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
}

// One colour channel from the vertex colour, no texture, one stage passing
// the colour; blending by source alpha; no depth test, culling or alpha test.
void LoadColourState() {
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE,
                  GX_AF_NONE);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    GXSetZMode(FALSE, GX_ALWAYS, FALSE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetCullMode(GX_CULL_NONE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
}

void DrawQuad(float x0, float y0, float x1, float y1, const BoxColour& colour) {
    const uint8_t r = shell::ColourByte(colour.r);
    const uint8_t g = shell::ColourByte(colour.g);
    const uint8_t b = shell::ColourByte(colour.b);
    const uint8_t a = shell::ColourByte(colour.a);
    GXBegin(GX_QUADS, GX_VTXFMT4, 4);
    GXPosition3f32(x0, y0, 0.0f);
    GXColor4u8(r, g, b, a);
    GXPosition3f32(x1, y0, 0.0f);
    GXColor4u8(r, g, b, a);
    GXPosition3f32(x1, y1, 0.0f);
    GXColor4u8(r, g, b, a);
    GXPosition3f32(x0, y1, 0.0f);
    GXColor4u8(r, g, b, a);
    GXEnd();
}

float BoxWidth() {
    return shell::GetLinks().graphics->GetTVDisplayFormat() == 1 ? kBoxWidthWide : kBoxWidth;
}

}  // namespace

void cNGCException::displayNGCError(eExceptionMessage message) {
    shell::IGraphicsLink& graphics = *shell::GetLinks().graphics;
    mMessage = message;
    while (!graphics.IsRenderIdle())
        VIWaitForRetrace();
    // The box holds the picture: the frame synchronisation must neither
    // count missed retraces nor present frames meanwhile.
    graphics.SetVICheckEnabled(false);
    RM_enableMessageBox(message);
    PresentFrameBuffer();

    // Clear the corner of the embedded frame buffer the box was drawn into.
    const uint32_t width = graphics.GetScreenWidth();
    const uint32_t height = graphics.GetScreenHeight();
    SetScreenProjection(0.0f, static_cast<float>(width), static_cast<float>(height));
    LoadColourState();
    GXSetScissorBoxOffset(0, 0);
    GXSetScissor(0, 0, width / 2, height / 2);
    DrawQuad(0.0f, 0.0f, static_cast<float>(width / 2), static_cast<float>(height / 2), kBlack);
    GXSetScissor(0, 0, width, height);
    GXFlush();
    VIWaitForRetrace();
    PresentFrameBuffer();
}

void cNGCException::PresentFrameBuffer() {
    shell::IGraphicsLink& graphics = *shell::GetLinks().graphics;
    const GXRenderModeObj* mode = graphics.GetRenderMode();
    void* frameBuffer = mode != nullptr && mode->aa ? graphics.GetAAFrameBuffer()
                                                    : graphics.GetCurrentFrameBuffer();
    if (frameBuffer == nullptr)
        return;
    VISetNextFrameBuffer(frameBuffer);
    VIFlush();
}

void cNGCException::RM_enableMessageBox(eExceptionMessage message) {
    shell::IGraphicsLink& graphics = *shell::GetLinks().graphics;
    const float width = static_cast<float>(graphics.GetScreenWidth());
    const float height = static_cast<float>(graphics.GetScreenHeight());
    const float boxWidth = BoxWidth();
    const float x0 = (width - boxWidth) * 0.5f;
    const float y0 = (height - kBoxHeight) * 0.5f;
    const float x1 = x0 + boxWidth;
    const float y1 = y0 + kBoxHeight;

    SetScreenProjection(0.0f, width, height);
    GXSetViewport(0.0f, 0.0f, width, height, 0.0f, 1.0f);
    GXSetScissor(0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    LoadColourState();
    // The box is drawn at the origin of the embedded frame buffer and copied
    // to its place on screen.
    GXSetScissorBoxOffset(static_cast<int32_t>(x0), static_cast<int32_t>(y0));

    DrawQuad(x0, y0, x1, y1, kWhite);
    DrawQuad(x0 + 7, y0 + 4, x1 - 7, y1 - 4, kInset);
    DrawQuad(x0 + 30, y0 + 24, x1 - 30, y1 - 24, kPanel);
    DrawQuad(x0 + 22, y0 + 18, x0 + 30, y1 - 24, kFrame);
    DrawQuad(x0 + 22, y0 + 18, x1 - 30, y0 + 24, kFrame);
    DrawQuad(x1 - 30, y0 + 24, x1 - 22, y1 - 18, kFrame);
    DrawQuad(x0 + 30, y1 - 24, x1 - 22, y1 - 18, kFrame);

    const float margin = graphics.GetTVDisplayFormat() == 1 ? kWideTextMargin : 0.0f;
    SetScreenProjection(-margin, width + margin, height);
    int row = kExceptionRowEnglish;
    if (mLanguageRow >= 0 && mLanguageRow < kExceptionLanguageRows)
        row = mLanguageRow;
    if (message >= 0 && message < kExceptionMessageColumns) {
        mFont.DrawTextCenter(x0 + boxWidth * 0.5f, y0 + 104.0f, kExceptionString[row][message],
                             tARGB(1.0f, 1.0f, 1.0f, 1.0f), kTextScale);
    }
    if (mIconShowing)
        DrawIcon(width, height);

    VMGL_popUp(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(boxWidth),
               static_cast<int>(kBoxHeight));
}

void cNGCException::DrawIcon(float width, float height) {
    const GXTexObj* icon = shell::GetLinks().homeButton->GetHBNA();
    if (icon == nullptr)
        return;
    const float cx = width / 2.0f;
    const float cy = height / 2.0f + kIconDrop;
    const float halfWidth = kIconHalfSize;
    const float halfHeight = kIconHalfSize * height / 480.0f;
    const uint8_t alpha = shell::ColourByte(mIconAlpha);

    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
    GXLoadTexObj(icon, GX_TEXMAP0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXBegin(GX_QUADS, GX_VTXFMT4, 4);
    GXPosition3f32(cx - halfWidth, cy - halfHeight, 0.0f);
    GXColor4u8(255, 255, 255, alpha);
    GXTexCoord2f32(0.0f, 0.0f);
    GXPosition3f32(cx + halfWidth, cy - halfHeight, 0.0f);
    GXColor4u8(255, 255, 255, alpha);
    GXTexCoord2f32(1.0f, 0.0f);
    GXPosition3f32(cx + halfWidth, cy + halfHeight, 0.0f);
    GXColor4u8(255, 255, 255, alpha);
    GXTexCoord2f32(1.0f, 1.0f);
    GXPosition3f32(cx - halfWidth, cy + halfHeight, 0.0f);
    GXColor4u8(255, 255, 255, alpha);
    GXTexCoord2f32(0.0f, 1.0f);
    GXEnd();
}

void cNGCException::VMGL_popUp(int x, int y, int w, int h) {
    // The external frame buffer is written in whole 16-pixel spans.
    const int lowered = x >= 0 ? x % 16 : 0;
    VMGLINIT_copyEfbToXfb(x - lowered, y, w + lowered, h);
}

void cNGCException::VMGLINIT_copyEfbToXfb(int x, int y, int w, int h) {
    shell::IGraphicsLink& graphics = *shell::GetLinks().graphics;
    const int width = static_cast<int>(graphics.GetScreenWidth());
    const int height = static_cast<int>(graphics.GetScreenHeight());
    auto* frameBuffer = static_cast<uint8_t*>(graphics.GetCurrentFrameBuffer());
    // The rectangle never reaches outside the frame buffer.
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    if (w > width - x)
        w = width - x;
    if (h > height - y)
        h = height - y;

    GXPixModeSync();
    if (frameBuffer != nullptr && w > 0 && h > 0) {
        GXSetDispCopySrc(0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h));
        GXSetDispCopyDst(static_cast<uint16_t>(width), static_cast<uint16_t>(h));
        if (const GXRenderModeObj* mode = graphics.GetRenderMode())
            GXSetCopyFilter(mode->aa, mode->sample_pattern, TRUE, mode->vfilter);
        GXSetDispCopyYScale(1.0f);
        GXCopyDisp(frameBuffer + (static_cast<size_t>(x) + static_cast<size_t>(y) * width) * 2,
                   TRUE);
        GXFlush();
    }
    GXSetDispCopySrc(0, 0, static_cast<uint16_t>(width), static_cast<uint16_t>(height));
    GXSetDispCopyDst(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
    VISetBlack(FALSE);
    VIFlush();
}

void cNGCException::closeNGCError() {
    if (mMessage == kExceptionNone)
        return;
    const shell::Links& links = shell::GetLinks();
    links.graphics->ResetDeferredRender();
    links.graphics->LoadShader(0, true);
    GXFlush();
    links.graphics->SetVICheckEnabled(true);
    GXFlush();
    links.system->YieldMilliseconds(15);
    GXFlush();
}
