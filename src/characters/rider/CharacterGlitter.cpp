#include "characters/rider/CharacterGlitter.h"

#include <algorithm>

#include "characters/rider/Rider.h"
#include "characters/rider/RiderAnimModel.h"
#include "effects/cVisualEffectsMan.h"
#include "effects/effect_queue.h"
#include "effects/parameter_effects.h"
#include "render/DeferMan.h"
#include "render/RenderElements.h"
#include "render/RenderToggles.h"
#include "render/Shader.h"
#include "rvl/gx.h"

namespace {

// The glitter switch of the scene effects; on while no manager exists.
bool GlitterEnabled() {
    const cVisualEffectsMan* effects = visualEffectsMan();
    if (effects == nullptr || effects->mCharacterGlitterParams == nullptr) {
        return true;
    }
    return static_cast<const cCharacterGlitterParams*>(effects->mCharacterGlitterParams)->m_Enable;
}

// The common fields of the processing passes on layer 1.
void ProcessingState(cNGCGraphicsMan& man, int texture, uint32_t blend, int32_t key) {
    man.SetTexture(texture, 0);
    sDrawState& state = *man.CurrentDrawState();
    DS_SET(state, 1, ZWRITE, 0u);
    man.SetPixelTest(GM_ZTEST_LEQUAL, GM_ATEST_OFF, 20);
    DS_SET(state, 1, ABLEND, blend);
    DS_SET(state, 0, CLAMP, 3u);
    DS_SET(state, 2, LAYER, 1u);
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 2, ALPHASORTKEY, static_cast<uint32_t>(std::max(key, 0)));
}

// Queues a copy of the frame's rectangle into the texture, cleared to black
// afterwards.
void QueueCopy(cNGCGraphicsMan& man, int texture, int32_t key, int32_t x, int32_t y, int32_t w,
               int32_t h, bool halve) {
    if (w <= 0 || h <= 0) {
        return;
    }
    man.PushDrawState();
    man.SetTexture(texture, 0);
    sDrawState& state = *man.CurrentDrawState();
    DS_SET(state, 0, CLAMP, 3u);
    DS_SET(state, 2, LAYER, 1u);
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 2, ALPHASORTKEY, static_cast<uint32_t>(std::max(key, 0)));
    if (auto* element = tDeferredElement::New<tAdvancedScreenCaptureElement>()) {
        gDeferMan.FillHeader(*element, cShaderMan::kTEX, -1);
        element->mSourceX = static_cast<uint32_t>(x);
        element->mSourceY = static_cast<uint32_t>(y);
        element->mWidth = static_cast<uint32_t>(w);
        element->mHeight = static_cast<uint32_t>(h);
        element->mHalve = halve ? 1 : 0;
        element->mClear = 1;
        element->mKeepFilter = 1;
        element->mClearColour = tRGB{0, 0, 0};
        gDeferMan.Queue(*element);
    }
    man.PopDrawState();
}

}  // namespace

cCharacterGlitter::cCharacterGlitter() {
    if (cNGCGraphicsMan* man = TheGraphicsMan) {
        man->CreateScreenGrabTexture(m_grab, man->GetScreenWidth() / 2, man->GetScreenHeight() / 2,
                                     -1, static_cast<eGMTexelFormat>(kGrabFormat), nullptr);
    }
}

cCharacterGlitter::~cCharacterGlitter() {
    if (m_grab.id != -1 && TheGraphicsMan != nullptr) {
        TheGraphicsMan->RemoveScreenGrabTexture(m_grab);
    }
}

void cCharacterGlitter::linkToRider(cRider* rider) {
    m_rider = rider;
    if (rider != nullptr) {
        rider->m_glitterFX = this;
    }
    reset();
}

void cCharacterGlitter::processedQuadBounds(float& w, float& h, float& uMax, float& vMax) const {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    w = static_cast<float>(m_right - m_left);
    h = static_cast<float>(m_bottom - m_top);
    const auto tw = static_cast<float>(man.GetTextureWidth(m_grab.id));
    const auto th = static_cast<float>(man.GetTextureHeight(m_grab.id));
    uMax = tw > 0.0f ? 0.5f * w / tw : 0.0f;
    vMax = th > 0.0f ? 0.5f * h / th : 0.0f;
}

void cCharacterGlitter::render() {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr || m_rider == nullptr || !GlitterEnabled() ||
        cRenderToggles::m_DisableCharacterGlitter != 0 || !(m_strikeWeight > kWeightThreshold)) {
        return;
    }
    cRiderAnimModel* model = m_rider->m_model;
    if (model == nullptr || model->m_flags[1] == 0 || !m_rider->m_visible ||
        model->m_model == nullptr || m_grab.id == -1) {
        return;
    }
    t2Vector min;
    t2Vector max;
    float depth = 0.0f;
    if (!model->m_model->getModelScreenBRect(min, max, &depth)) {
        return;
    }
    const auto W = static_cast<int32_t>(man->GetScreenWidth());
    const auto H = static_cast<int32_t>(man->GetScreenHeight());
    m_left = std::max((static_cast<int32_t>(min.x) - 1) & ~1, 0);
    m_top = std::max((static_cast<int32_t>(min.y) - 1) & ~1, 0);
    m_right = std::min((static_cast<int32_t>(max.x) + 1) & ~1, W);
    m_bottom = std::min((static_cast<int32_t>(max.y) + 1) & ~1, H);
    int32_t key = kBaseKey - kKeyPerPeep * m_rider->getPeepIndex();

    // The glittering parts into the pre-pass area.
    man->PushDrawState();
    sDrawState& state = *man->CurrentDrawState();
    DS_SET(state, 1, ABLEND, 1u);
    DS_SET(state, 2, LAYER, 1u);
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 2, ALPHASORTKEY, static_cast<uint32_t>(std::max(key, 0)));
    DS_SET(state, 1, ZWRITE, 0u);
    man->SetPixelTest(GM_ZTEST_LEQUAL, GM_ATEST_OFF, 20);
    model->renderNormal(gShaderMan.mPlayerQOXGlittering);
    man->PopDrawState();
    key -= kGlitterPassKeys;

    QueueCopy(*man, m_grab.id, key, m_left, m_top, std::min(m_right + kCopyMargin, W) - m_left,
              std::min(m_bottom + kCopyMargin, H) - m_top, true);
    key -= 1;
    if (cCharacterGlitterParams::m_PreviewStage < 1) {
        man->BlitTexture(m_grab.id, 1.0f, 0.0f, 0.0f, static_cast<eGMDrawLayer>(kPreviewLayer));
        return;
    }

    man->PushViewport();
    man->PushView();
    man->SetViewportWindow(0.0f, 0.0f, static_cast<float>(W), static_cast<float>(H), false);
    man->SetViewportOrthographic(0.0f, 0.0f, static_cast<float>(W), static_cast<float>(H), 0.0f,
                                 1.0f, false, false);
    man->IdentityView();
    RenderCenter(key);
    RenderStreak(key, -1, 1);
    RenderStreak(key, 1, 1);
    RenderStreak(key, -1, -1);
    RenderStreak(key, 1, -1);
    QueueCopy(*man, m_grab.id, key, 0, 0, static_cast<int32_t>(man->GetTextureWidth(m_grab.id)),
              static_cast<int32_t>(man->GetTextureHeight(m_grab.id)), false);
    key -= 1;
    if (cCharacterGlitterParams::m_PreviewStage < 2) {
        man->BlitTexture(m_grab.id, 1.0f, 0.0f, 0.0f, static_cast<eGMDrawLayer>(kPreviewLayer));
    } else {
        RenderComposite(1.0f + depth);
    }
    man->PopView();
    man->PopViewport();
}

void cCharacterGlitter::RenderCenter(int32_t& key) {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    float w, h, uMax, vMax;
    processedQuadBounds(w, h, uMax, vMax);
    man.PushDrawState();
    ProcessingState(man, m_grab.id, 1u, key);
    tFXVertex quad[4];
    SetFXRect(quad, 0.0f, 0.0f, w * 0.5f, h * 0.5f, uMax, vMax);
    if (tListElement* element =
            QueueFXQuads(eFXVertexKind::kTexture, gShaderMan.mTEXMulx4, quad, 4)) {
        static_cast<tTEXElement*>(element)->SetConstantColour(255, 255, 255, 255);
    }
    man.PopDrawState();
    key -= 1;
}

void cCharacterGlitter::RenderStreak(int32_t& key, int32_t dx, int32_t dy) {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    float w, h, uMax, vMax;
    processedQuadBounds(w, h, uMax, vMax);
    const auto tw = static_cast<float>(man.GetTextureWidth(m_grab.id));
    const auto th = static_cast<float>(man.GetTextureHeight(m_grab.id));
    const float stepU = tw > 0.0f ? static_cast<float>(dx) / tw : 0.0f;
    const float stepV = th > 0.0f ? static_cast<float>(dy) / th : 0.0f;
    man.PushDrawState();
    ProcessingState(man, m_grab.id, 2u, key);
    if (auto* element = tDeferredElement::New<tStreakKernelElement>()) {
        gDeferMan.FillHeader(*element, gShaderMan.mBlurKernel, -1);
        element->mCount = kStreakTaps;
        std::copy(std::begin(kStreakWeights), std::end(kStreakWeights),
                  std::begin(element->mWeights));
        if (element->BeginList()) {
            const float xs[4] = {0.0f, w * 0.5f, w * 0.5f, 0.0f};
            const float ys[4] = {0.0f, 0.0f, h * 0.5f, h * 0.5f};
            const float us[4] = {0.0f, uMax, uMax, 0.0f};
            const float vs[4] = {0.0f, 0.0f, vMax, vMax};
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            for (int v = 0; v < 4; ++v) {
                GXPosition3f32(xs[v], ys[v], 0.0f);
                for (int tap = kStreakTaps; tap >= 1; --tap) {
                    const auto k = static_cast<float>(tap);
                    GXTexCoord2f32(us[v] + k * stepU, vs[v] + k * stepV);
                }
            }
            GXEnd();
            if (element->EndList()) {
                gDeferMan.Queue(*element);
            }
        }
    }
    man.PopDrawState();
    key -= 1;
}

void cCharacterGlitter::RenderComposite(float z) {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    float w, h, uMax, vMax;
    processedQuadBounds(w, h, uMax, vMax);
    man.PushDrawState();
    man.SetTexture(m_grab.id, 0);
    sDrawState& state = *man.CurrentDrawState();
    // Set: the composite leaves the depth buffer alone.
    DS_SET(state, 1, ZWRITE, 1u);
    man.SetPixelTest(GM_ZTEST_LEQUAL, GM_ATEST_OFF, 20);
    DS_SET(state, 1, ABLEND, 2u);
    DS_SET(state, 0, CLAMP, 3u);
    DS_SET(state, 2, LAYER, kCompositeLayer);
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 2, ALPHASORTKEY, kCompositeKey);
    const float scaled = m_strikeWeight * static_cast<float>(cCharacterGlitterParams::m_Intensity);
    // Truncated to a whole number and kept to its low byte; a weight out of
    // range gives black rather than an undefined conversion.
    const int32_t whole =
        scaled > -2147483520.0f && scaled < 2147483520.0f ? static_cast<int32_t>(scaled) : 0;
    const int32_t i = whole & 255;
    tFXVertex quad[4];
    const auto left = static_cast<float>(m_left);
    const auto right = static_cast<float>(m_right);
    const auto top = static_cast<float>(m_top);
    const auto bottom = static_cast<float>(m_bottom);
    SetFXRect(quad, left, top, right, bottom, uMax, vMax);
    for (tFXVertex& vertex : quad) {
        vertex.z = z;
    }
    if (tListElement* element =
            QueueFXQuads(eFXVertexKind::kTexture, gShaderMan.mTEXMul, quad, 4)) {
        static_cast<tTEXElement*>(element)->SetConstantColour(i, i, i, 255);
    }
    man.PopDrawState();
}
