/*
 * Passes the characters' drawing requests on to the graphics manager, or to another renderer when
 * one is installed. The default object keeps no state and looks the manager up on each call, so it
 * can be used before the manager exists: drawing and state edits are then skipped and queries
 * return fixed answers. Callers must pair PushDrawState with PopDrawState around a body.
 */
#include "characters/rider/rider_render.h"

#include "characters/model/AnimModel.h"
#include "render/DrawState.h"
#include "render/RenderToggles.h"
#include "render/Shader.h"
#include "render/ngc_graphics_man.h"

namespace {

class cGraphicsManRiderRenderer final : public iRiderRenderer {
public:
    void DrawCharModel(const tAnimModelRenderPart& part, int32_t shader, float intensity,
                       const t4Vector& tint) override {
        if (TheGraphicsMan != nullptr) {
            TheGraphicsMan->DrawCharModel(&part, shader, false, intensity, tint);
        }
    }
    void DrawCharShadowModel(const tAnimModelRenderPart& part, float strength) override {
        if (TheGraphicsMan != nullptr) {
            TheGraphicsMan->DrawCharShadowModel(&part, strength);
        }
    }
    void PushDrawState(const tRiderDrawState& fields) override {
        cNGCGraphicsMan* man = TheGraphicsMan;
        if (man == nullptr) {
            return;
        }
        // The push must come before the edits, so that the matching pop undoes them, and the
        // current state is fetched after it so that the edits reach the pushed one.
        man->PushDrawState();
        sDrawState& state = *man->CurrentDrawState();
        DS_SET(state, 2, LAYER, static_cast<uint32_t>(fields.layer));
        man->SetCullingEnabled(fields.culling);
        DS_SET(state, 1, ASORT, static_cast<uint32_t>(fields.alphaSort));
        DS_SET(state, 2, ALPHASORTKEY, static_cast<uint32_t>(fields.alphaSortKey));
        // Zero is a blend value that gets written; a negative number is what leaves the field
        // alone.
        if (fields.alphaBlend >= 0) {
            DS_SET(state, 1, ABLEND, static_cast<uint32_t>(fields.alphaBlend));
        }
    }
    void PopDrawState() override {
        if (TheGraphicsMan != nullptr) {
            TheGraphicsMan->PopDrawState();
        }
    }
    int32_t ClipBoundBox(const t4Vector& min, const t4Vector& max) override {
        cNGCGraphicsMan* man = TheGraphicsMan;
        if (man == nullptr) {
            // Reports the box as outside the view, since there is nothing to draw with.
            return 1;
        }
        return man->ClipBoundBox(min, max, man->GetNetMatrix());
    }
    int32_t ShaderIndex(eRiderShader shader) override {
        switch (shader) {
            case kRiderShaderTrainer:
                return gShaderMan.mTrainer;
            case kRiderShaderReflection:
                return gShaderMan.mPlayerQOXReflection;
            case kRiderShaderPlayer:
                // The player's shader shares the return after the switch, which also catches
                // values outside the enumeration.
                break;
        }
        return gShaderMan.mPlayerQOX;
    }
    void ReflectionTint(float rgb[3]) override {
        using Core = cGraphicsManCore<cNGCGraphicsMan>;
        for (int c = 0; c < 3; ++c) {
            // Relies on red, green and blue being consecutive settings starting at kReflectRed.
            // Without a manager the tint is black.
            rgb[c] = TheGraphicsMan != nullptr
                         ? TheGraphicsMan->mRenderSettings[Core::kReflectRed + c][0]
                         : 0.0f;
        }
    }
    bool CharacterReflectionsDisabled() override {
        return cRenderToggles::m_DisableCharactersReflection != 0;
    }
    // Overwrites the current state in place without a push, so a later pop does not bring back
    // what was there unless a push came before.
    void ResetDrawState() override {
        if (TheGraphicsMan != nullptr && TheGraphicsMan->CurrentDrawState() != nullptr) {
            *TheGraphicsMan->CurrentDrawState() = sDrawState::s_defaultDrawState;
        }
    }
};

cGraphicsManRiderRenderer gGraphicsManRenderer;
iRiderRenderer* gRenderer = nullptr;

}  // namespace

// The choice is made on each call, so a reference kept from earlier does not follow a later
// SetRiderRenderer.
iRiderRenderer& RiderRenderer() {
    return gRenderer != nullptr ? *gRenderer : gGraphicsManRenderer;
}

void SetRiderRenderer(iRiderRenderer* renderer) {
    gRenderer = renderer;
}
