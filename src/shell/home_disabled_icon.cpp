/*
 * Draws the shell's quads by recording their vertices into a deferred element and queueing it with
 * gDeferMan. QueueTexturedQuad uses whatever projection, draw state and texture are current, so
 * its callers set these up first and restore them afterwards.
 */
#include "shell/home_disabled_icon.h"

#include "render/DeferMan.h"
#include "render/RenderElements.h"
#include "render/Shader.h"
#include "render/ngc_graphics_man.h"
#include "rvl/gx.h"
#include "shell/cHomeButton.h"
#include "shell/screen_setup.h"

namespace {

// The renderer's vertex layout of textured, coloured quads: position,
// colour and one texture coordinate.
constexpr int kTexturedQuadFormat = 4;
constexpr float kIconSide = 56.0f;
constexpr float kWideIconScale = 0.75f;
constexpr uint32_t kIconBlend = 5;
constexpr uint32_t kIconClamp = 3;
constexpr uint32_t kIconAlphaSort = 3;
constexpr uint32_t kIconLayer = 24;

}  // namespace

uint8_t AlphaByte(float alpha) {
    const float value = 255.0f * alpha;
    // The negated test also catches NaN, whose conversion to an integer would be undefined. An
    // alpha of 0.5 gives 127.5 and is cut to 127.
    if (!(value > 0.0f)) {
        return 0;
    }
    return value >= 255.0f ? 255 : static_cast<uint8_t>(value);
}

void QueueTexturedQuad(float x0, float y0, float x1, float y1, uint8_t alpha) {
    // The colour rides on the vertices: the element's shader multiplies the
    // texture by it, which is what fades the picture.
    tCLRTEXElement* element = tDeferredElement::New<tCLRTEXElement>();
    // Without an element or an open list the quad is dropped for this frame.
    if (element == nullptr) {
        return;
    }
    gDeferMan.FillHeader(*element, cShaderMan::kCLRTEX, -1);
    if (!element->BeginList()) {
        return;
    }
    tDeferredElement::SetVertexDesc(kTexturedQuadFormat);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    // The corners run round the edge of the quad; another order would make its sides cross.
    const float xs[4] = {x0, x1, x1, x0};
    const float ys[4] = {y0, y0, y1, y1};
    const float us[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    const float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // GXBegin announced four vertices, so exactly four must follow, each as position, colour and
    // texture coordinate in the order of the vertex layout.
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(xs[i], ys[i], 0.0f);
        GXColor4u8(255, 255, 255, alpha);
        GXTexCoord2f32(us[i], vs[i]);
    }
    GXEnd();
    if (element->EndList()) {
        gDeferMan.Queue(*element);
    }
}

void QueueHomeButtonDisabledIcon(float alpha) {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr || !man->IsRenderReady() || HomeButton == nullptr ||
        HomeButton->getHBNA() == -1) {
        return;
    }
    const float w = static_cast<float>(man->GetScreenWidth());
    const float h = static_cast<float>(man->GetScreenHeight());
    const float scale = man->GetTVDisplayFormat()->format == 1 ? kWideIconScale : 1.0f;
    const float width = kIconSide * scale;
    // The height follows the screen: 480 lines give 56, 528 give 61.6.
    const float height = kIconSide * h / 480.0f;
    const t2Vector centre = cHomeButton::GetIconCenterPos();
    const float left = centre.x - 0.5f * width;
    const float top = centre.y - 0.5f * height;

    man->PushDrawState();
    man->PushViewport();
    man->PushView();
    man->IdentityView();
    man->SetViewportWindow(0.0f, 0.0f, w, h, true);
    // Unlike the notice's 0 to 1 projection, this one counts in screen units, as the icon's size
    // and centre do.
    man->SetViewportOrthographic(0.0f, 0.0f, w, h, 0.0f, 1.0f, false, false);
    SetShellScreenDrawState(*man, kIconBlend, kIconLayer);
    sDrawState& state = *man->CurrentDrawState();
    // These fields follow the shell setup because it begins from the default state.
    DS_SET(state, 1, ZWRITE, 0u);
    DS_SET(state, 0, CLAMP, kIconClamp);
    DS_SET(state, 1, ASORT, kIconAlphaSort);
    man->SetTexture(HomeButton->getHBNA(), 0);
    QueueTexturedQuad(left, top, left + width, top + height, AlphaByte(alpha));
    man->PopView();
    man->PopViewport();
    man->PopDrawState();
}
