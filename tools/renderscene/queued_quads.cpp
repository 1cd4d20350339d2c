/*
 * Records screen rectangles as small display lists and hands them to the deferred queue. The
 * styled functions push a draw state, write the style into it, queue the quad and pop;
 * QueueTexturedQuadAsSet skips the style and uses whatever state is current. An element that
 * cannot be allocated or recorded is dropped silently, and the state is still popped.
 */
#include "queued_quads.h"

#include "render/DeferMan.h"
#include "render/Shader.h"
#include "render/ngc_graphics_man.h"
#include "rvl/gx.h"

namespace renderscene {

namespace {

// Positions, colour 0 and texture coordinates 0, all direct; the shader is
// the one its header names.
class tTexturedQuad : public tListElement {
public:
    // A display list holds bare vertex data, so the descriptor set here must be the one used while
    // recording, 7 in both places; otherwise the vertices would be misread.
    void Render() override {
        SetVertexDesc(7);
        gDeferMan.PerVertexColorModeSet(2);
        gShaderMan.LoadShader(mShader, false);
        tListElement::Render();
    }
};

// Writes to the state on top of the stack, so callers push first. The style's depth is not applied
// here: only QueueColourQuad reads it, and textured quads stay at z 0.
void ApplyStyle(cNGCGraphicsMan& man, const QuadStyle& style) {
    sDrawState& state = *man.CurrentDrawState();
    DS_SET(state, 2, LAYER, style.layer);
    DS_SET(state, 1, ASORT, style.asort);
    DS_SET(state, 2, ALPHASORTKEY, style.alphaSortKey);
    DS_SET(state, 1, ABLEND, style.blend);
    DS_SET(state, 1, ATEST, style.alphaTest);
    DS_SET(state, 0, CLAMP, style.clamp);
    man.SetTexture(style.textureId, 0);
}

}  // namespace

void QueueTexturedQuad(const QuadStyle& style, int shader, float x, float y, float w, float h,
                       float repeatS) {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.PushDrawState();
    ApplyStyle(man, style);
    QueueTexturedQuadAsSet(shader, x, y, w, h, 0.0f, repeatS, 255, 255, 255, 255);
    man.PopDrawState();
}

void QueueTexturedQuadAsSet(int shader, float x, float y, float w, float h, float s0, float s1,
                            uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    tTexturedQuad* quad = tDeferredElement::New<tTexturedQuad>();
    if (quad == nullptr) {
        return;
    }
    gDeferMan.FillHeader(*quad, shader);
    if (!quad->BeginList()) {
        return;
    }
    tDeferredElement::SetVertexDesc(7);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    // The corners go round the rectangle: x = 40 and w = 560 give 40, 600, 600, 40.
    const float xs[4] = {x, x + w, x + w, x};
    const float ys[4] = {y, y, y + h, y + h};
    const float ss[4] = {s0, s1, s1, s0};
    const float ts[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int v = 0; v < 4; ++v) {
        GXPosition3f32(xs[v], ys[v], 0.0f);
        GXColor4u8(r, g, b, a);
        GXTexCoord2f32(ss[v], ts[v]);
    }
    GXEnd();
    // Only a list that closed properly is queued.
    if (quad->EndList()) {
        gDeferMan.Queue(*quad);
    }
}

// Maps one unit to one pixel; scenes that place quads in pixels call it before queuing them.
void UseScreenProjection() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    const auto w = static_cast<float>(man.GetScreenWidth());
    const auto h = static_cast<float>(man.GetScreenHeight());
    man.SetViewportOrthographic(0.0f, 0.0f, w, h, 0.0f, 1.0f, false, false);
    man.SetViewportWindow(0.0f, 0.0f, w, h, true);
    man.IdentityView();
}

void QueueColourQuad(const QuadStyle& style, float x, float y, float w, float h, uint8_t r,
                     uint8_t g, uint8_t b, uint8_t a) {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.PushDrawState();
    ApplyStyle(man, style);
    tCLRElement* element = tDeferredElement::New<tCLRElement>();
    if (element != nullptr) {
        gDeferMan.FillHeader(*element, cShaderMan::kCLR);
        // Failures nest instead of returning early, so the pop below is reached on every path.
        if (element->BeginList()) {
            tDeferredElement::SetVertexDesc(VTXFMT_CLR);
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            const float xs[4] = {x, x + w, x + w, x};
            const float ys[4] = {y, y, y + h, y + h};
            for (int v = 0; v < 4; ++v) {
                GXPosition3f32(xs[v], ys[v], style.depth);
                GXColor4u8(r, g, b, a);
            }
            GXEnd();
            if (element->EndList()) {
                gDeferMan.Queue(*element);
            }
        }
    }
    man.PopDrawState();
}

}  // namespace renderscene
