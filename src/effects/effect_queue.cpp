#include "effects/effect_queue.h"

#include "render/DeferMan.h"
#include "render/RenderElements.h"
#include "render/Shader.h"
#include "render/ngc_graphics_man.h"
#include "rvl/gx.h"

namespace {

// The deferred vertex descriptions the four kinds record with.
constexpr int kFormatColourTexture = 4;
constexpr int kFormatColour = VTXFMT_CLR;
constexpr int kFormatTexture = 16;
constexpr int kFormatTwoTextures = 17;

tListElement* NewElement(eFXVertexKind kind, int& shader, int& format) {
    switch (kind) {
        case eFXVertexKind::kTexture:
            format = kFormatTexture;
            return tDeferredElement::New<tTEXElement>();
        case eFXVertexKind::kColourTexture:
            format = kFormatColourTexture;
            shader = cShaderMan::kCLRTEX;
            return tDeferredElement::New<tCLRTEXElement>();
        case eFXVertexKind::kColour:
            format = kFormatColour;
            shader = cShaderMan::kCLR;
            return tDeferredElement::New<tCLRElement>();
        case eFXVertexKind::kTwoTextures:
            format = kFormatTwoTextures;
            return tDeferredElement::New<tBelinElement>();
    }
    return nullptr;
}

}  // namespace

uint8_t FXColourByte(float channel) {
    const float scaled = 255.0f * channel;
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

void SetFXRect(tFXVertex (&quad)[4], float left, float top, float right, float bottom, float uMax,
               float vMax) {
    const float xs[4] = {left, right, right, left};
    const float ys[4] = {top, top, bottom, bottom};
    const float us[4] = {0.0f, uMax, uMax, 0.0f};
    const float vs[4] = {0.0f, 0.0f, vMax, vMax};
    for (int v = 0; v < 4; ++v) {
        quad[v].x = xs[v];
        quad[v].y = ys[v];
        quad[v].uv[0][0] = us[v];
        quad[v].uv[0][1] = vs[v];
    }
}

tListElement* QueueFXQuads(eFXVertexKind kind, int shader, const tFXVertex* vertices, int count) {
    if (TheGraphicsMan == nullptr || vertices == nullptr || count <= 0 || count % 4 != 0 ||
        count > 0xFFFF) {
        return nullptr;
    }
    int format = 0;
    tListElement* element = NewElement(kind, shader, format);
    if (element == nullptr) {
        return nullptr;
    }
    gDeferMan.FillHeader(*element, shader);
    if (!element->BeginList()) {
        return nullptr;
    }
    tDeferredElement::SetVertexDesc(format);
    GXBegin(GX_QUADS, GX_VTXFMT0, static_cast<uint16_t>(count));
    for (int i = 0; i < count; ++i) {
        const tFXVertex& v = vertices[i];
        GXPosition3f32(v.x, v.y, v.z);
        if (kind == eFXVertexKind::kColour || kind == eFXVertexKind::kColourTexture) {
            GXColor4u8(v.colour[0], v.colour[1], v.colour[2], v.colour[3]);
        }
        if (kind != eFXVertexKind::kColour) {
            GXTexCoord2f32(v.uv[0][0], v.uv[0][1]);
        }
        if (kind == eFXVertexKind::kTwoTextures) {
            GXTexCoord2f32(v.uv[1][0], v.uv[1][1]);
        }
    }
    GXEnd();
    if (!element->EndList()) {
        return nullptr;
    }
    gDeferMan.Queue(*element);
    return element;
}
