#include "gameflow/render/game_renderer.h"
#include "effects/cGammaCorrection.h"
#include "effects/effect_queue.h"

#include "characters/rider/PopulationMan.h"
#include "gameflow/game/cGame.h"
#include "gameflow/game/game_standins.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/LoadScreens.h"
#include "gameflow/loadscreen/cLoadIndicator.h"
#include "hud/HUDMan.h"
#include "hud/MovingHud.h"
#include "render/DeferMan.h"
#include "render/DrawState.h"
#include "render/RenderElements.h"
#include "render/Shader.h"
#include "render/c2DRender.h"
#include "render/drawing_hold.h"
#include "shell/cUnplug.h"
#include "shell/screen_setup.h"
#include "world/cBucketMan.h"
#include "world/cObjectIndicatorMan.h"
#include "world/camera/QoxCamera.h"
#include "world/stream/cHullMan.h"
#include "world/stream/cMultiParticleMan.h"

namespace {

constexpr float kAspect = 1.3333334f;
constexpr uint32_t kSceneLayer = 3;
constexpr uint32_t kScreenLayer = 17;
// The anti-aliasing grab and its drawing take a layer of their own, after
// every layer the views fill (the world, the dancers' passes, particles,
// bloom and tint end at 9) and before the HUD's: the grab holds the whole
// scene, and its drawing follows the grab, its quad drawn over the models
// rather than sorted among them. No grab clears the frame it copies: the
// HUD and the screens drawn after it in the same frame land on the stage
// it grabbed.
constexpr uint32_t kCaptureLayer = 11;
// Within that layer the grab sorts before its drawing, whatever draw states
// the two were given.
constexpr uint32_t kAlphaSorted = 3;
constexpr uint32_t kGrabSortKey = 1;
constexpr uint32_t kShowSortKey = 0;
constexpr uint32_t kScreenBlend = 1;
constexpr uint32_t kAlphaBlend = 5;
constexpr int kFullColour = 255;
constexpr unsigned kAlphaReference = 13;
constexpr uint32_t kClampBoth = 3;
constexpr float kScreenSpaceWidth = 640.0f;
constexpr float kScreenSpaceHeight = 480.0f;

// The fade's alpha as a register byte, truncated.
int FadeAlpha(float alpha) {
    return alpha >= 255.0f ? 255 : (alpha > 0.0f ? static_cast<int>(alpha) : 0);
}

void SetLayer(cNGCGraphicsMan& man, uint32_t layer) {
    DS_SET(*man.CurrentDrawState(), 2, LAYER, layer);
}

void SortInCaptureLayer(cNGCGraphicsMan& man, uint32_t key) {
    sDrawState& state = *man.CurrentDrawState();
    DS_SET(state, 2, LAYER, kCaptureLayer);
    DS_SET(state, 1, ASORT, kAlphaSorted);
    DS_SET(state, 2, ALPHASORTKEY, key);
}

// The grab over the whole screen, blended with `alpha` (0-255) in place of
// its texels' alpha.
void QueueFadingQuad(cNGCGraphicsMan& man, float width, float height, float alpha) {
    DS_SET(*man.CurrentDrawState(), 1, ABLEND, kAlphaBlend);
    tFXVertex quad[4];
    SetFXRect(quad, 0.0f, 0.0f, width, height);
    if (tListElement* element =
            QueueFXQuads(eFXVertexKind::kTexture, gShaderMan.mTEXMulConstA, quad, 4)) {
        static_cast<tTEXElement*>(element)->SetConstantColour(kFullColour, kFullColour, kFullColour,
                                                              FadeAlpha(alpha));
    }
}

cGame* Game() {
    return cGame::Current();
}

iGameRenderer gOwnRenderer;
iGameRenderer* gRenderer = &gOwnRenderer;

}  // namespace

iGameRenderer& GameRenderer() {
    return *gRenderer;
}

void SetGameRenderer(iGameRenderer* renderer) {
    gRenderer = renderer != nullptr ? renderer : &gOwnRenderer;
}

bool iGameRenderer::IsRenderReady() {
    return TheGraphicsMan != nullptr && TheGraphicsMan->IsRenderReady();
}

void iGameRenderer::EnableAA(bool on) {
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->EnableAA(on);
    }
}

void iGameRenderer::UpdateGamma() {
    // The frame's call asks for no change.
    cGammaCorrection::Update(kGammaDefault, false);
}

void iGameRenderer::SetViewCount(int32_t count) {
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->mViewCount = count;
    }
}

void iGameRenderer::SetupView(int32_t view, const tRect& window, const QoxCamera* camera) {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr) {
        return;
    }
    man->mCurrentView = view;
    man->SetViewportWindow(window, false);
    if (camera == nullptr) {
        man->IdentityView();
        return;
    }
    man->SetView(camera->getViewMatrix());
    man->SetViewportPerspective(camera->getFOV(), camera->getNearClip(), camera->getFarClip(),
                                kAspect);
}

t4Matrix iGameRenderer::NetMatrix() {
    return TheGraphicsMan != nullptr ? TheGraphicsMan->GetNetMatrix() : t4Matrix(t4mat::Identity);
}

int32_t iGameRenderer::ClipBoundBox(const t4Vector& min, const t4Vector& max, const t4Matrix& net) {
    return TheGraphicsMan != nullptr ? TheGraphicsMan->ClipBoundBox(min, max, net) : 2;
}

t4Vector iGameRenderer::EyePosition() {
    if (TheGraphicsMan == nullptr || TheGraphicsMan->GetView() == nullptr) {
        return t4Vector(0.0f, 0.0f, 0.0f, 1.0f);
    }
    t4Matrix inverse = *TheGraphicsMan->GetView();
    inverse.invert();
    return inverse.getOffset();
}

void iGameRenderer::ClipAndSkin() {
    if (Population::cPopulationMan::m_populationMan != nullptr) {
        Population::cPopulationMan::m_populationMan->clipAndSkin();
    }
}

void iGameRenderer::BeginScene() {
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->SetPixelTest(GM_ZTEST_LEQUAL, GM_ATEST_GREATER, kAlphaReference);
        SetLayer(*TheGraphicsMan, kSceneLayer);
    }
}

void iGameRenderer::RenderBucket(int32_t bucket) {
    if (bucket < gBucketMan.m_numBuckets) {
        gBucketMan.renderBucket(bucket);
    }
}

void iGameRenderer::RenderIndicatorsAndParticles() {
    if (cGame* game = Game()) {
        if (game->m_objectIndicators != nullptr) {
            game->m_objectIndicators->render();
        }
        if (game->m_particles != nullptr) {
            game->m_particles->render();
        }
    }
    if (TheGraphicsMan != nullptr) {
        SetLayer(*TheGraphicsMan, kSceneLayer);
    }
}

void iGameRenderer::RenderHud() {
    if (cGame* game = Game(); game != nullptr && game->m_hud != nullptr) {
        game->m_hud->Render();
    }
}

void iGameRenderer::RenderModel(const tInstanceRecord* instance, int32_t flags) {
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->RenderModel(instance, nullptr, nullptr, flags);
    }
}

void iGameRenderer::RenderLoadingHulls() {
    cHullMan::renderLoading(0);
}

void iGameRenderer::SampleDancers() {
    cMovingHud::sampleDancers();
}

void iGameRenderer::CaptureScreen(const tScreenGrabHandle& grab) {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr || grab.id == -1) {
        return;
    }
    auto* element = tDeferredElement::New<tAdvancedScreenCaptureElement>();
    if (element == nullptr) {
        return;
    }
    man->PushDrawState();
    man->SetTexture(grab.id, 0);
    SortInCaptureLayer(*man, kGrabSortKey);
    gDeferMan.FillHeader(*element, cShaderMan::kTEX, -1);
    element->mWidth = man->GetTextureWidth(grab.id);
    element->mHeight = man->GetTextureHeight(grab.id);
    // The copy leaves the frame as it is: the frame it grabs is shown too,
    // the stage with the HUD and the screens drawn over it after the copy,
    // and a frame the fade draws the grab over keeps its picture under it.
    // A frame the grab stands in for starts cleared by the display copy.
    element->mClear = 0;
    gDeferMan.Queue(*element);
    man->PopDrawState();
}

void iGameRenderer::HoldDrawing(bool held) {
    ::HoldDrawing(eDrawingHolder::kInGameGrab, held);
}

void iGameRenderer::ShowCapture(const tScreenGrabHandle& grab, eCaptureShown shown, bool fade,
                                float alpha) {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr || grab.id == -1 || G2D == nullptr) {
        return;
    }
    const auto width = static_cast<float>(man->GetTextureWidth(grab.id));
    const auto height = static_cast<float>(man->GetTextureHeight(grab.id));
    man->PushViewport();
    man->PushView();
    man->PushDrawState();
    SetShellScreenDrawState(*man, kScreenBlend, kCaptureLayer);
    DS_SET(*man->CurrentDrawState(), 0, CLAMP, kClampBoth);
    SortInCaptureLayer(*man, kShowSortKey);
    man->IdentityView();
    man->SetViewportOrthographic(0.0f, 0.0f, width, height, 0.0f, 1.0f, false, false);
    man->SetTexture(grab.id, 0);
    const tRect screen{0.0f, 0.0f, width, height};
    const tRect uv{0.0f, 0.0f, 1.0f, 1.0f};
    if (shown == eCaptureShown::kInsteadOfViews) {
        // The grab is the picture.
        G2D->drawRect(screen, uv, tARGB{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f, 0.0f, 0);
        if (fade) {
            G2D->drawRect(screen, uv, tARGB{alpha / 255.0f, 1.0f, 1.0f, 1.0f}, 0.0f, 0.0f, 0);
        }
    } else {
        // Over its own frame the grab is only the fading quad, which lets
        // the frame's colour through as the alpha falls: an opaque quad
        // under it would hide the frame and with it the fade. The alpha is
        // the register's alone; the grab's texels carry the intensity in
        // their alpha too, which would fade the dark of the stage first.
        QueueFadingQuad(*man, width, height, alpha);
    }
    man->PopDrawState();
    man->PopView();
    man->PopViewport();
}

void iGameRenderer::RenderUnplugScreens() {
    cUnplug* unplug = KVTApp != nullptr ? KVTApp->getUnplug() : nullptr;
    if (unplug == nullptr) {
        return;
    }
    if (unplug->isControllerUnplugged()) {
        unplug->render();
    } else if (unplug->isMicrophoneNeeded()) {
        unplug->renderMicrophoneNeeded();
    }
}

void iGameRenderer::ScreenSpacePass() {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr) {
        return;
    }
    man->SetViewportWindow(0.0f, 0.0f, static_cast<float>(man->GetScreenWidth()),
                           static_cast<float>(man->GetScreenHeight()), false);
    cHullMan::render();
    man->SetViewportOrthographic(0.0f, 0.0f, kScreenSpaceWidth, kScreenSpaceHeight, 0.0f, 1.0f,
                                 false, false);
    man->IdentityView();
    SetShellScreenDrawState(*man, kScreenBlend, kScreenLayer);
}

void iGameRenderer::RenderOverlay() {
    GameStandIns().RenderOverlay();
}

void iGameRenderer::RenderTransition(cCrossFadeScreen& screen) {
    screen.cCrossFadeScreen::render();
}

void iGameRenderer::RenderLoadIndicator() {
    if (cLoadIndicator* indicator = KVTApp != nullptr ? KVTApp->getLoadIndicator() : nullptr) {
        indicator->render();
    }
}

void iGameRenderer::DrawFrame() {
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->DrawFrame();
    }
}

void iGameRenderer::CleanOverlayTextures() {
    GameStandIns().CleanOverlayTextures();
}
