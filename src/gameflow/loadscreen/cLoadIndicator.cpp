/*
 * Drives a looping icon from a fade state machine and draws it as two turning copies of one
 * texture over a tinted backing. activate and deactivate change only the mask of requesters and
 * the mode; update then moves the alpha one step per call and settles the mode, and render reads
 * the results without changing them. The texture is registered by the constructor if the graphics
 * manager exists by then; otherwise load has to be called again once it does.
 */
#include "gameflow/loadscreen/cLoadIndicator.h"

#include <cmath>
#include <numbers>

#include "core/system/system_timer.h"
#include "render/ngc_graphics_man.h"
#include "render/shape/Shape.h"
#include "render/shape/ShapeFile.h"
#include "shell/screen_setup.h"

namespace {

constexpr uint32_t kIconBlend = 5;
constexpr uint32_t kIndicatorLayer = 23;
constexpr float kCentreX = 574.25f;
constexpr float kCentreY = 425.0f;
constexpr float kBackingHalfSize = 20.35f;
constexpr float kIconHalfSize = 9.25f;
constexpr float kPulseRate = 8.0f;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kSecondTurn = std::numbers::pi_v<float> / 4.0f;

void SetAlphaSortKey(cNGCGraphicsMan& man, uint32_t key) {
    DS_SET(*man.CurrentDrawState(), 2, ALPHASORTKEY, key);
}

}  // namespace

cLoadIndicator::cLoadIndicator() {
    load();
}

cLoadIndicator::~cLoadIndicator() {
    purge();
}

void cLoadIndicator::load() {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr || mTexture != -1) {
        return;
    }
    man->InitTextures(0);
    const KilnShape::ShapeFile icons(kLoadingIcon, static_cast<int>(kLoadingIcon_size));
    if (icons.GetEntryCount() <= 0) {
        return;
    }
    int offset = 0;
    int size = 0;
    const char* name = nullptr;
    icons.GetEntry(0, offset, size, name);
    const KilnShape::Shape shape = KilnShape::Shape::InImage(kLoadingIcon + offset, size);
    mTexture = man->AddTexture(&shape, "loadicon", GM_TEXLOCK_NONE, false, -1);
}

void cLoadIndicator::purge() {
    if (mTexture != -1 && TheGraphicsMan != nullptr) {
        TheGraphicsMan->RemoveTexture(mTexture);
    }
    // The handle is cleared even when the graphics manager is already gone, so a later load can
    // register the icon again.
    mTexture = -1;
}

void cLoadIndicator::activate(eLoadIndicatorState state) {
    mActiveStates |= state;
    // The alpha is left as it is, so reactivating halfway through a fade-out climbs back from the
    // current value instead of jumping.
    if (mMode == kOff || mMode == kFadingOut) {
        mMode = kFadingIn;
    }
}

void cLoadIndicator::deactivate(eLoadIndicatorState state) {
    mActiveStates &= ~static_cast<uint32_t>(state);
    if (mActiveStates == 0 && (mMode == kFadingIn || mMode == kShown)) {
        mMode = kFadingOut;
    }
}

void cLoadIndicator::setfadetime(float seconds) {
    // The step is the share of the fade done by one update: 0.5 seconds gives 1 / 30, the same as
    // the default, and a step of 1 finishes in one update.
    mFadeStep = seconds > 0.0f ? 1.0f / (60.0f * seconds) : 1.0f;
}

void cLoadIndicator::update() {
    if (mMode == kOff) {
        return;
    }
    mTime = static_cast<float>(TIMER_gettick()) / kTicksPerTimeUnit;
    if (mMode == kFadingIn) {
        mAlpha += mFadeStep;
        if (mAlpha >= 1.0f) {
            mAlpha = 1.0f;
            mMode = kShown;
        }
    } else if (mMode == kFadingOut) {
        mAlpha -= mFadeStep;
        if (mAlpha <= 0.0f) {
            mAlpha = 0.0f;
            mMode = kOff;
        }
    }
}

void cLoadIndicator::render() {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (mMode == kOff || mAlpha == 0.0f || man == nullptr) {
        return;
    }
    man->PushDrawState();
    man->PushViewport();
    man->PushView();
    SetShellScreenDrawState(*man, kIconBlend, kIndicatorLayer);
    man->IdentityView();
    man->SetViewportWindow(0.0f, 0.0f, static_cast<float>(man->GetScreenWidth()),
                           static_cast<float>(man->GetScreenHeight()), true);
    // The centre and half sizes are in this 640 by 480 space, so the icon keeps its relative place
    // whatever the real screen size.
    man->SetViewportOrthographic(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f, false, false);
    man->SetTexture(mTexture, 0);

    const t4Vector centre{kCentreX, kCentreY, 0.0f, 1.0f};
    const t2Vector uv0{0.0f, 0.0f};
    const t2Vector uv1{1.0f, 1.0f};
    tARGB backing = mBackingColour;
    backing.a = mAlpha;
    SetAlphaSortKey(*man, 1);
    man->DrawSprite(centre, t2Vector{kBackingHalfSize, kBackingHalfSize}, uv0, uv1, backing);

    // The two copies pulse against each other while they turn.
    const float s = 0.5f * (1.0f + std::sin(std::fmod(kPulseRate * mTime, kTwoPi)));
    tARGB icon = mIconColour;
    icon.a = mAlpha;
    SetAlphaSortKey(*man, 0);
    // As s runs from 0 to 1 the first copy grows from 9.25 to 18.5 while the second shrinks from
    // 18.5 to 9.25, so their half sizes add up to 27.75 at every moment.
    const float first = kIconHalfSize + kIconHalfSize * s;
    const float second = 2.0f * kIconHalfSize - kIconHalfSize * s;
    man->DrawRotatedSprite(centre, t2Vector{first, first}, uv0, uv1, icon, mTime, 1);
    man->DrawRotatedSprite(centre, t2Vector{second, second}, uv0, uv1, icon, mTime + kSecondTurn,
                           1);
    man->PopView();
    man->PopViewport();
    man->PopDrawState();
}
