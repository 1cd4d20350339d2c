// The HUD's graphics seam over the real graphics manager and deferred queue.

#include <algorithm>

#include "core/math/Matrix4.h"
#include "hud/hud_services.h"
#include "render/DeferMan.h"
#include "render/ImmediateTypes.h"
#include "render/RenderElements.h"
#include "render/Shader.h"
#include "render/ngc_graphics_man.h"
#include "rvl/gx.h"

namespace {

// Picks the vertex description for the text lists. The vertex loop must write what that
// description expects, in order: position, colour, texture coordinate.
constexpr int kFmtCLRTEX = 4;
// Quads per GXBegin: the vertex count field holds 16 bits.
constexpr int kQuadsPerBatch = 0xFFFF / 4;

// Passes the HUD's calls on to TheGraphicsMan. Texture and format queries have fallback answers
// while there is no manager; the pass and drawing calls use it directly, so it must exist before
// BeginHudPass.
class cHudGraphicsGX final : public iHudGraphics {
public:
    // The -1 given without a manager is an id RemoveTexture ignores, so a caller may hand it back
    // unchecked.
    int AddTexture(const KilnShape::Shape* shape, const char* name) override {
        if (TheGraphicsMan == nullptr) {
            return -1;
        }
        return TheGraphicsMan->AddTexture(shape, name, GM_TEXLOCK_NONE, true, -1);
    }
    void RemoveTexture(int id) override {
        if (TheGraphicsMan != nullptr && id >= 0) {
            TheGraphicsMan->RemoveTexture(id);
        }
    }
    // A width of 0 means there is no manager, so check it before dividing by it.
    unsigned GetTextureWidth(int id) override {
        return TheGraphicsMan != nullptr ? TheGraphicsMan->GetTextureWidth(id) : 0;
    }
    unsigned GetTextureHeight(int id) override {
        return TheGraphicsMan != nullptr ? TheGraphicsMan->GetTextureHeight(id) : 0;
    }
    // Without a manager the answer is 0, the 4:3 format, which gives the karaoke lane its 640
    // widths.
    int GetTVDisplayFormat() override {
        return TheGraphicsMan != nullptr ? TheGraphicsMan->GetTVDisplayFormat()->format : 0;
    }

    void BeginHudPass(float width) override {
        cNGCGraphicsMan& man = *TheGraphicsMan;
        man.PushViewport();
        man.PushView();
        // The push comes before the reset to defaults, so the caller's draw state is kept for
        // EndHudPass to bring back.
        man.PushDrawState();
        *man.CurrentDrawState() = sDrawState::s_defaultDrawState;
        man.SetViewportOrthographic(0.0f, 0.0f, width, 480.0f, 0.0f, 1.0f, false, false);
        man.SetView(t4mat::Identity);
        sDrawState& state = *man.CurrentDrawState();
        DS_SET(state, 2, LAYER, 16u);
        DS_SET(state, 1, ABLEND, 5u);
        DS_SET(state, 1, ZWRITE, 1u);
        man.SetPixelTest(GM_ZTEST_ALWAYS, GM_ATEST_OFF, 0);
    }
    // Undoes the three pushes of BeginHudPass, so each begin needs exactly one end.
    void EndHudPass() override {
        cNGCGraphicsMan& man = *TheGraphicsMan;
        man.PopView();
        man.PopViewport();
        man.PopDrawState();
    }

    sDrawState& DrawState() override { return *TheGraphicsMan->CurrentDrawState(); }
    void SetPixelTest(eGMDepthTestMode depth, eGMAlphaTestMode alpha, unsigned reference) override {
        TheGraphicsMan->SetPixelTest(depth, alpha, reference);
    }
    void SetTexture(int id, unsigned slot) override { TheGraphicsMan->SetTexture(id, slot); }
    void RenderTriStrip(int count, const tVkVertex* vertices) override {
        TheGraphicsMan->RenderTriStrip(count, vertices, false, false);
    }

    void QueueTextQuads(int texture, const tHudTextVertex* corners, int quads) override {
        cNGCGraphicsMan& man = *TheGraphicsMan;
        sDrawState& state = *man.CurrentDrawState();
        DS_SET(state, 0, CLAMP, 3u);
        man.SetTexture(texture, 0);
        tCLRTEXElement* element = tDeferredElement::New<tCLRTEXElement>();
        // Without an element or an opened list the text is dropped, but control still reaches the
        // clamp reset below.
        if (element != nullptr) {
            gDeferMan.FillHeader(*element, cShaderMan::kCLRTEX, -1);
            if (element->BeginList()) {
                tDeferredElement::SetVertexDesc(kFmtCLRTEX);
                // For 20000 quads the first batch is 16383 quads (65532 vertices) and the second
                // 3617 (14468 vertices). A batch of 16384 would need 65536 vertices, which wraps
                // to 0 in 16 bits.
                for (int start = 0; start < quads; start += kQuadsPerBatch) {
                    const int batch = std::min(kQuadsPerBatch, quads - start);
                    GXBegin(GX_QUADS, GX_VTXFMT0, static_cast<uint16_t>(4 * batch));
                    // Indexes the whole corner array, so a second batch starts at corner 65532.
                    for (int i = 4 * start; i < 4 * (start + batch); ++i) {
                        const tHudTextVertex& c = corners[i];
                        GXPosition3f32(c.x, c.y, c.z);
                        GXColor4u8(c.r, c.g, c.b, c.a);
                        GXTexCoord2f32(c.u, c.v);
                    }
                    GXEnd();
                }
                // Only a list that closed successfully is queued.
                if (element->EndList()) {
                    gDeferMan.Queue(*element);
                }
            }
        }
        DS_SET(state, 0, CLAMP, 0u);
    }
};

cHudGraphicsGX gGraphicsGX;

}  // namespace

iHudGraphics& HudGraphicsOverRenderer() {
    return gGraphicsGX;
}
