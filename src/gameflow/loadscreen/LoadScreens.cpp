/*
 * Implements the screens shown between modules. Fade screens keep a fade amount that update moves
 * and drawFade turns into a black overlay. Cross-fade screens hold no picture of their own; they
 * drive the application's transition manager from update, render and loseFocus. loseFocus is a
 * question asked repeatedly: false means the screen must stay, and the asking itself starts the
 * fade or the transition. The game and front-end screens reuse the cross-fade drawing but, on
 * leaving, only tell the manager that loading is complete.
 */
#include "gameflow/loadscreen/LoadScreens.h"

#include "effects/cScreenTint.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/cLoadIndicator.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "render/ImmediateTypes.h"
#include "render/RenderToggles.h"
#include "render/c2DRender.h"
#include "render/ngc_graphics_man.h"
#include "shell/screen_setup.h"

namespace {

constexpr uint32_t kFadeLayer = 22;
constexpr uint32_t kFadeBlend = 5;
constexpr uint32_t kSplashColour = 128;

cLoadIndicator* Indicator() {
    return KVTApp != nullptr ? KVTApp->getLoadIndicator() : nullptr;
}

cLoadScreenTransMan* TransMan() {
    return KVTApp != nullptr ? KVTApp->getLoadScreenTransMan() : nullptr;
}

void ClearToBlack() {
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->SetScreenClearColour(tRGB{0.0f, 0.0f, 0.0f});
    }
}

void InitLoadScreenTextures() {
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->InitTextures(0);
    }
}

void FlushLoadScreen() {
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->FlushRenderer();
    }
}

// The next module is loaded: the transition's load phase ends.
bool EndLoadPhase(eTransManLoadType type) {
    // Answers true even with no transition, so a load screen never holds up the next module.
    cLoadScreenTransMan* trans = TransMan();
    if (trans != nullptr && trans->hasTransition()) {
        trans->LoadComplete(type);
    }
    return true;
}

bool RenderCrossFade(cCrossFadeScreen& screen) {
    if (TheGraphicsMan == nullptr || !TheGraphicsMan->IsRenderReady()) {
        return false;
    }
    // The qualified name bypasses virtual dispatch. A plain render() would reach the derived
    // screen's override, which calls this function again without end.
    screen.cCrossFadeScreen::render();
    TheGraphicsMan->DrawFrame();
    return true;
}

}  // namespace

void SwitchScreenEffectsOff() {
    cDepthFog::m_Enable = 0;
    cScreenTint::m_Enable = 0;
}

// ---------------------------------------------------------------------------

void cFadeScreen::gainFocus() {
    if (cLoadIndicator* indicator = Indicator()) {
        indicator->setIconColour(tARGB{1.0f, 1.0f, 1.0f, 1.0f});
        indicator->activate(kLoadIndicatorLoading);
    }
}

bool cFadeScreen::loseFocus() {
    // Setting the flag turns the direction of update, so the fade to black starts with the first
    // request to leave. The fade starts out full, so a screen left before its first update may go
    // at once.
    mLosingFocus = true;
    if (cLoadIndicator* indicator = Indicator()) {
        indicator->deactivate(kLoadIndicatorLoading);
    }
    return mFade >= kFadeLength;
}

void cFadeScreen::update() {
    if (mLosingFocus) {
        // One step is a sixtieth of a second, so the full 0.2 takes about twelve updates. The
        // upper end is not capped here; drawFade clamps the alpha instead.
        mFade += kFadeStep;
    } else {
        mFade -= kFadeStep;
        if (mFade < 0.0f) {
            mFade = 0.0f;
        }
    }
}

bool cFadeScreen::drawFade() {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (mFade <= 0.0f || man == nullptr || G2D == nullptr) {
        return false;
    }
    // A fade of 0.1 out of 0.2 gives alpha 0.5. The clamp also makes the exact comparison with 1.0
    // at the end dependable once the fade has run past its length.
    float alpha = mFade / kFadeLength;
    alpha = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    man->PushDrawState();
    man->PushViewport();
    man->PushView();
    SetShellScreenDrawState(*man, kFadeBlend, kFadeLayer);
    man->SetTexture(-1, 0);
    man->IdentityView();
    // The projection starts at -1 and spans 2 units each way, matching the rectangle's
    // coordinates, so the fade does not depend on the screen's size. The states are popped in the
    // reverse order of the pushes.
    man->SetViewportOrthographic(-1.0f, -1.0f, 2.0f, 2.0f, 0.0f, 1.0f, false, false);
    G2D->drawRect(t2Vector{-1.0f, -1.0f}, t2Vector{1.0f, 1.0f}, tARGB{alpha, 0.0f, 0.0f, 0.0f},
                  0.0f);
    man->PopView();
    man->PopViewport();
    man->PopDrawState();
    return alpha == 1.0f;
}

bool cLoadScreen::loseFocus() {
    // Until the timer reads 100 the base is not called, so the screen does not start fading out
    // and the load indicator stays on.
    if (KVTApp == nullptr || KVTApp->getLoadTimer().percent != 100.0f) {
        return false;
    }
    return cFadeScreen::loseFocus();
}

void cLoadScreen::update() {
    cFadeScreen::update();
}

void cLoadScreen::drawSplash(int texture) {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr) {
        return;
    }
    man->SetTexture(texture, 0);
    tVkVertex v[4];
    // The corners run top-left to bottom-right in strip order, two triangles sharing an edge.
    // Texture coordinates equal positions, so the whole picture fills the square under whatever
    // projection the caller has set.
    const float xs[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float ys[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        v[i].pos = t4Vector(xs[i], ys[i], 0.0f, 1.0f);
        v[i].uv[0] = xs[i];
        v[i].uv[1] = ys[i];
        v[i].uv[2] = 0.0f;
        v[i].uv[3] = 0.0f;
        for (uint32_t& channel : v[i].colour) {
            channel = kSplashColour;
        }
    }
    man->RenderTriStrip(4, v, false, false);
}

// ---------------------------------------------------------------------------

bool cCrossFadeScreen::loseFocus() {
    cLoadScreenTransMan* trans = TransMan();
    if (trans == nullptr || !trans->hasTransition()) {
        return true;
    }
    // While the transition's pictures are still loading, the screen stays and is asked again.
    if (!trans->IsAnimationReady()) {
        return false;
    }
    // The transition must start once only, though this method runs again until the grab is ready.
    // Nothing clears the flag, so it holds for the life of the object.
    if (!mTransitionStarted) {
        trans->StartTransition();
        mTransitionStarted = true;
    }
    return trans->getGrabState() == cLoadScreenTransMan::kGrabReady;
}

void cCrossFadeScreen::update() {
    if (cLoadScreenTransMan* trans = TransMan()) {
        trans->Update();
    }
}

bool cCrossFadeScreen::render() {
    if (cLoadScreenTransMan* trans = TransMan()) {
        trans->Render();
    }
    return true;
}

// ---------------------------------------------------------------------------

void cGameLoadScreen::load() {
    InitLoadScreenTextures();
}

void cGameLoadScreen::purge() {
    FlushLoadScreen();
}

void cGameLoadScreen::gainFocus() {
    if (KVTApp != nullptr) {
        KVTApp->startGameLoad();
    }
    cDepthFog::m_Enable = 0;
    ClearToBlack();
    // Antialiasing is switched off only for the game load; the front-end load leaves it as it is.
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->EnableAA(false);
    }
}

bool cGameLoadScreen::loseFocus() {
    return EndLoadPhase(kTransLoadGame);
}

bool cGameLoadScreen::render() {
    return RenderCrossFade(*this);
}

void cFELoadScreen::load() {
    InitLoadScreenTextures();
}

void cFELoadScreen::purge() {
    FlushLoadScreen();
}

void cFELoadScreen::gainFocus() {
    if (KVTApp != nullptr) {
        KVTApp->startFELoad();
    }
    cDepthFog::m_Enable = 0;
    ClearToBlack();
}

bool cFELoadScreen::loseFocus() {
    return EndLoadPhase(kTransLoadFrontEnd);
}

bool cFELoadScreen::render() {
    return RenderCrossFade(*this);
}
