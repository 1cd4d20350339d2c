/*
 * Runs the strap notice as a state machine: Init loads the picture and resets the state, then one
 * Show call per frame advances fade-in, wait and fade-out until it returns true. The phases share
 * mRestartTimer, which a phase sets as it ends so that the next one zeroes its timer on its first
 * call. The phases count the dt they are given, while the Home icon runs beside them on the OS
 * tick clock.
 */
#include "shell/cWiiStrap.h"

#include <cstdio>

#include "core/files/VKFileSystem.h"
#include "core/files/big/BigFile.h"
#include "dance/pad/PadCache.h"
#include "render/ngc_graphics_man.h"
#include "rvl/hostreport.h"
#include "rvl/os.h"
#include "rvl/sc.h"
#include "rvl/wpad.h"
#include "shell/cHomeButton.h"
#include "shell/home_disabled_icon.h"
#include "shell/remote_buttons.h"
#include "shell/screen_setup.h"
#include "shell/shape_texture.h"

bool cWiiStrap::mWasWiiStrapMessageShown = false;

namespace {

constexpr const char* kArchive = "data/strap/strapUS.big";
constexpr int kLoadFlags = 0x4100;
constexpr uint32_t kNoticeBlend = 15;
constexpr uint32_t kNoticeAlphaSort = 3;
constexpr uint32_t kNoticeLayer = 14;

// The result becomes part of the picture's file name, so the spelling has to match the archive;
// every other console language gets the English picture.
const char* LanguageName(uint32_t language) {
    switch (language) {
        case SC_LANG_GERMAN:
            return "german";
        case SC_LANG_FRENCH:
            return "french";
        case SC_LANG_SPANISH:
            return "spanish";
        case SC_LANG_ITALIAN:
            return "italian";
        case SC_LANG_DUTCH:
            return "dutch";
        default:
            return "english";
    }
}

}  // namespace

cWiiStrap::~cWiiStrap() {
    if (mTextureId != -1 && TheGraphicsMan != nullptr) {
        TheGraphicsMan->RemoveTexture(mTextureId);
    }
}

void cWiiStrap::Init() {
    while (WPADGetStatus() != WPAD_STATUS_READY) {
    }
    // The menu stays off until the last FadeOut call turns it on again, so the sequence has to be
    // run to its end.
    if (HomeButton != nullptr) {
        HomeButton->setHomeButtonEnabled(false);
    }
    LoadTextures();
    mRestartTimer = true;
    mWaiting = true;
    mState = kFadingIn;
    mIconPhase = 0;
}

void cWiiStrap::PictureName(char* out, int size) {
    // Display format 1 picks the wide picture: German then gives big:strapA_us_german_ws.gsh, and
    // without a graphics manager the name has no _ws.
    const bool wide =
        TheGraphicsMan != nullptr && TheGraphicsMan->GetTVDisplayFormat()->format == 1;
    std::snprintf(out, static_cast<size_t>(size), "big:strapA_us_%s%s.gsh",
                  LanguageName(SCGetLanguage()), wide ? "_ws" : "");
}

void cWiiStrap::LoadTextures() {
    cBigFile archive;
    if (!archive.open(kArchive, 0)) {
        HOSTReportProblem("%s is not on the disc; the strap notice shows no picture", kArchive);
    }
    char name[64];
    PictureName(name, sizeof name);
    // The null archive sends the load through the file system, so the big file is closed only
    // after the load has returned. A failed load leaves -1, with which Render draws nothing while
    // the timers still run.
    mTextureId = LoadShapeTexture(name, name, nullptr, kLoadFlags);
    archive.close();
}

// Runs one phase per call, so a new state first acts on the next frame. Once done, further calls
// keep returning true without drawing.
bool cWiiStrap::Show(float dt) {
    switch (mState) {
        case kFadingIn:
            if (FadeIn(dt)) {
                mState = kWaiting;
            }
            break;
        case kWaiting:
            if (Pause(dt)) {
                mState = kFadingOut;
            }
            break;
        case kFadingOut:
            if (FadeOut(dt)) {
                mState = kDone;
                return true;
            }
            break;
        case kDone:
            return true;
        default:
            break;
    }
    return false;
}

bool cWiiStrap::FadeIn(float dt) {
    if (mRestartTimer) {
        mRestartTimer = false;
        mFadeTimer = 0.0f;
    }
    if (mFadeTimer < mFadeDuration) {
        // Alpha is taken before the timer advances, so the first frame is fully transparent. With
        // dt = 0.02 the sixth call finds the timer at 100 ms and draws alpha 0.2.
        mNoticeAlpha = mFadeTimer / mFadeDuration;
        Render(mNoticeAlpha);
        mFadeTimer += 1000.0f * dt;
        return false;
    }
    Render(mNoticeAlpha);
    mRestartTimer = true;
    mFadeTimer = 0.0f;
    return true;
}

bool cWiiStrap::Pause(float dt) {
    if (mRestartTimer) {
        mRestartTimer = false;
        mWaitTimer = 0.0f;
    }
    // The wait ends one call after mWaiting was cleared, so the frame that sees the press still
    // draws as a waiting frame.
    if (!mWaiting) {
        Render(mNoticeAlpha);
        // An icon still up skips to its own fade-out, restarted at this tick; those 250 ms fit
        // into the 500 ms of FadeOut, which keeps advancing it.
        if (mIconShowing) {
            RenderHomeButtonDisabled(mIconAlpha);
            mIconPhaseStart = OSGetTick();
            mIconPhase = 2;
        }
        mRestartTimer = true;
        mWaitTimer = 0.0f;
        return true;
    }
    mWaitTimer += 1000.0f * dt;
    if (mWaitTimer >= mWaitLimit) {
        mWaiting = false;
    }
    for (int32_t channel = 0; channel < WPAD_MAX_CHANNELS; ++channel) {
        uint32_t held = 0;
        // This tests held buttons, not new presses: one held down since before the first second
        // counts as soon as that second is over.
        if (!RemoteHeldButtons(PadCache, channel, &held) || (held & kButtonMask) == 0 ||
            mWaitTimer < kEarliestPressMilliseconds) {
            continue;
        }
        // Home wins over other buttons on the same remote, but another remote can still end the
        // wait in this loop. While the icon is up, a held Home does not restart it.
        if ((held & WPAD_BUTTON_HOME) == 0) {
            mWaiting = false;
        } else if (!mIconShowing) {
            mIconShowing = true;
            mIconPhase = 0;
            mIconPhaseStart = OSGetTick();
            mIconAlpha = 0.0f;
        }
    }
    Render(mNoticeAlpha);
    if (mIconShowing) {
        ShowHomeButtonDisabled();
    }
    return false;
}

bool cWiiStrap::FadeOut(float dt) {
    if (mRestartTimer) {
        mRestartTimer = false;
        mFadeTimer = 0.0f;
    }
    if (mFadeTimer < mFadeDuration) {
        // The mirror of FadeIn: 125 ms into the fade the alpha is 1 - 125 / 500 = 0.75.
        mNoticeAlpha = 1.0f - mFadeTimer / mFadeDuration;
        Render(mNoticeAlpha);
        mFadeTimer += 1000.0f * dt;
        if (mIconShowing) {
            ShowHomeButtonDisabled();
        }
        return false;
    }
    mRestartTimer = true;
    mFadeTimer = 0.0f;
    if (HomeButton != nullptr) {
        HomeButton->setHomeButtonEnabled(true);
    }
    return true;
}

float cWiiStrap::IconElapsedMilliseconds() const {
    // Unsigned subtraction survives a wrap of the tick counter: from 0xFFFFFFF0 to 0x10 it gives
    // 32 ticks.
    const uint32_t ticks = static_cast<uint32_t>(OSGetTick()) - mIconPhaseStart;
    return static_cast<float>(OSTicksToMilliseconds(static_cast<OSTime>(ticks)));
}

// Phase 0 fades the icon in, 1 holds it and 2 fades it out, each timed from its own
// mIconPhaseStart. Alpha is pinned to 1 or 0 where a fade ends, because a late frame overshoots
// the 250 ms.
bool cWiiStrap::ShowHomeButtonDisabled() {
    const float elapsed = IconElapsedMilliseconds();
    switch (mIconPhase) {
        case 0:
            mIconAlpha = elapsed / kIconFadeMilliseconds;
            if (elapsed >= kIconFadeMilliseconds) {
                mIconPhase = 1;
                mIconPhaseStart = OSGetTick();
                mIconAlpha = 1.0f;
            }
            break;
        case 1:
            if (elapsed >= kIconHoldMilliseconds) {
                mIconPhase = 2;
                mIconPhaseStart = OSGetTick();
            }
            break;
        case 2:
            mIconAlpha = 1.0f - elapsed / kIconFadeMilliseconds;
            if (elapsed >= kIconFadeMilliseconds) {
                mIconShowing = false;
                mIconAlpha = 0.0f;
                mIconPhase = 0;
                RenderHomeButtonDisabled(0.0f);
                return true;
            }
            break;
        default:
            break;
    }
    RenderHomeButtonDisabled(mIconAlpha);
    return false;
}

void cWiiStrap::Render(float alpha) {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr || !man->IsRenderReady() || mTextureId == -1) {
        return;
    }
    man->PushDrawState();
    man->PushViewport();
    man->PushView();
    SetShellScreenDrawState(*man, kNoticeBlend, kNoticeLayer);
    // Set after SetShellScreenDrawState, which starts from the default state and would undo it.
    DS_SET(*man->CurrentDrawState(), 1, ASORT, kNoticeAlphaSort);
    man->SetTexture(mTextureId, 0);
    man->IdentityView();
    man->SetViewportWindow(0.0f, 0.0f, static_cast<float>(man->GetScreenWidth()),
                           static_cast<float>(man->GetScreenHeight()), true);
    // A projection from 0 to 1 lets the unit quad fill the window at any screen size.
    man->SetViewportOrthographic(0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, false, false);
    QueueTexturedQuad(0.0f, 0.0f, 1.0f, 1.0f, AlphaByte(alpha));
    man->PopView();
    man->PopViewport();
    man->PopDrawState();
}

void cWiiStrap::RenderHomeButtonDisabled(float alpha) {
    QueueHomeButtonDisabledIcon(alpha);
}
