#include "gameflow/modules/cOverlayModule.h"

#include "gamedata/backend/ScreensBE.h"
#include "gameflow/game/cGame.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/game_standins.h"
#include "gameflow/kvt_app.h"
#include "gameflow/modules/cFEHostLinks.h"
#include "gameflow/modules/ui_module_links.h"
#include "rvl/hostpoll.h"
#include "shell/cUnplug.h"
#include "ui/frontend/Localization.h"
#include "ui/natives/action_script_calls.h"
#include "ui/natives/cVexInputIntegration.h"
#include "ui/natives/fe_audio_links.h"
#include "ui/vex/VexRuntime.h"

const char* const cOverlayModule::kPreloads[kPreloadCount] = {
    "../cafe/components/stdPopup", "library/defaultcursor", "library/wii_cursor",
    "library/wiiremotebutton",     "library/artlibrary",    "library/autosaveicon",
    "background/ScreenBg",         "mainoverlay",
};

namespace {

constexpr const char* kGotoScreen = "_level0._root.gblGotoScreen";
constexpr const char* kPurgeScreen = "_level0._root.gblPurgeScreen";
constexpr const char* kReleaseHud = "ROZEVE.releaseHUD";

void SwitchAntiAliasing(bool on, bool fade, bool noCapture) {
    if (cGame* game = cGame::Current()) {
        game->switchInGameAntiAliasing(on, fade, noCapture);
    }
}

bool ControllerUnplugged() {
    const cUnplug* unplug = KVTApp != nullptr ? KVTApp->getUnplug() : nullptr;
    return unplug != nullptr && unplug->isControllerUnplugged();
}

}  // namespace

cOverlayModule::cOverlayModule() {
    InstallUiModuleLinks();
    mVexIntegration = new cVexIntegration(true);
    // The screens read the remotes through the application, as in the
    // front end.
    mLinks = new cFEHostLinks(*mVexIntegration);
    SetUiHostLinks(mLinks);
    for (const char* name : kPreloads) {
        mVexIntegration->PreloadVexScreen(name, kPreloadPacked, true);
    }
    load();
    CompleteLoads();
    // The runtime takes the root movie at its next tick and runs its first
    // frame at the one after, which defines the functions the game calls:
    // two ticks without input here, since a load screen may be shown before
    // the game's first update.
    for (int tick = 0; tick < 2; ++tick) {
        mVexIntegration->Update(false);
        CompleteLoads();
    }
}

void cOverlayModule::CompleteLoads() {
    // One CPU: the game's load waits here, and each pass lets the disc
    // completions in.
    while (mVexIntegration->RequiresLoadUpdate()) {
        mVexIntegration->UpdateLoads();
        HOSTPoll();
    }
}

cOverlayModule::~cOverlayModule() {
    // The HUD movie drops what it holds of the game before the runtime goes.
    if (mVexIntegration->IsInitialized()) {
        VexCallFunction(kReleaseHud, nullptr, 0, nullptr, 0);
    }
    mVexIntegration->DeInit();
    delete mVexIntegration;
    delete mLinks;
}

void cOverlayModule::load() {
    mVexIntegration->Initialize();
    VexLoadAnimation("mainoverlay", "_level0");
}

bool cOverlayModule::isActive() const {
    return mVexIntegration->IsInitialized();
}

void cOverlayModule::DisplayScreen(const char* screen, eVexDisplayMode mode, bool background,
                                   bool music) {
    SwitchAntiAliasing(true, true, background);
    cScreensBE::Data.requiresBackground = background;
    mOverlayShown = true;
    SetRemotePointers(true);
    mVexIntegration->SetScreenCompleteStatus(0);
    mVexIntegration->SetDisplayMode(mode);
    if (music) {
        FEAudioLinks().MusicPlay();
    }
    if (screen != nullptr && mVexIntegration->IsInitialized()) {
        VexCallFunction(kGotoScreen, nullptr, 0, nullptr, 1, screen);
    }
}

void cOverlayModule::SetOverlayExitModeAndPurge(kOverlayExitMode mode) {
    // Going to a load or leaving the game keeps the picture as it is for the
    // transition that follows.
    if (mode != kOverlayExitNone && mode != kOverlayExitGame && mode != kOverlayExitToLoading) {
        SwitchAntiAliasing(false, true, false);
    }
    mExitMode = mode;
    mPurgeRequested = true;
}

void cOverlayModule::Resume() {
    mPurgeRequested = true;
}

void cOverlayModule::update() {
    if (cLocalization* localization = Zetl::Singleton<cLocalization>::mSingleton) {
        localization->Update();
    }
    if (!mPurgeRequested) {
        mVexIntegration->UpdateLoads();
        if (ControllerUnplugged()) {
            if (cVexInputIntegration* input = mVexIntegration->GetInputIntegration()) {
                input->ReleaseAll();
            }
        }
        // The overlay keeps ticking while a remote is unplugged: the pause
        // it caused is one of its screens.
        mVexIntegration->Update(true);
        return;
    }
    if (mVexIntegration->RequiresLoadUpdate()) {
        // No input may reach the half-loaded screen; the level stays pushed.
        mVexIntegration->CancelAllLoads();
        if (cVexInputIntegration* input = mVexIntegration->GetInputIntegration()) {
            input->PushInputState();
        }
    }
    purge();
    mVexIntegration->SetDisplayMode(eVexDisplayMode{0});
    switch (mExitMode) {
        case kOverlayExitReturnToGame:
        case kOverlayExitToLoading:
            if (mListener != nullptr) {
                mListener->overlayExited();
            }
            break;
        case kOverlayExitRestart:
            cGameFlowMan::get()->restart();
            break;
        case kOverlayExitGame:
            // The player leaves the game: nothing queued behind it plays.
            cGameFlowMan::get()->exitToFrontEnd();
            break;
        default:
            break;
    }
    mExitMode = kOverlayExitNone;
}

void cOverlayModule::purge() {
    if (mVexIntegration->IsInitialized()) {
        VexCallFunction(kPurgeScreen, nullptr, 0, nullptr, 0);
    }
    FEAudioLinks().MusicStop();
    mOverlayShown = false;
    SetRemotePointers(false);
    mPurgeRequested = false;
}

bool cOverlayModule::render() {
    // Only the depth is cleared: the game's picture stays under the UI.
    mVexIntegration->Render(true);
    return true;
}

void cOverlayModule::handleFlushedInputFrame() {
    mVexIntegration->UpdateInput();
}

void cOverlayModule::CleanTextures() {
    mVexIntegration->CleanTextures();
}
