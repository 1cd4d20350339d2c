/*
 * Ties the UI host's life to the menus: the constructor makes the host and its links, load() fills
 * it and starts the root movie, and purge() deletes it. In between, update() polls the remotes
 * before it ticks the UI, and leaves the unplugged state in mControllerUnplugged for render() to
 * draw from. Leaving goes through loseFocus(), which has to answer true before the host is fully
 * shut down. load(), update(), render() and loseFocus() use the host without a null test, so none
 * of them may run after purge().
 */
#include "gameflow/modules/cFEModule.h"

#include "audio/game/audio_stand_ins.h"
#include "audio/game/cAudioInterface.h"
#include "audio/game/cQoxAudio.h"
#include "audio/game/cWiiUsbMicrophone.h"
#include "characters/anim/AnimDataBase.h"
#include "core/system/load_stat.h"
#include "gamedata/backend/ScreensBE.h"
#include "gamedata/characters/CharAssembly.h"
#include "gameflow/game/cKVTAnimBankMan.h"
#include "gameflow/kvt_app.h"
#include "gameflow/modules/cFEHostLinks.h"
#include "gameflow/modules/ui_module_links.h"
#include "render/ngc_graphics_man.h"
#include "rvl/hostpoll.h"
#include "shell/cUnplug.h"
#include "ui/frontend/Localization.h"
#include "ui/host/cVexIntegration.h"
#include "ui/natives/cVexInputIntegration.h"
#include "ui/vex/VexRuntime.h"

const char* const cFEModule::kFixedPreloads[8] = {
    "../cafe/components/stdPopup", "library/home_button_icon", "library/defaultcursor",
    "library/wii_cursor",          "library/wiiremotebutton",  "library/artlibrary",
    "library/autosaveicon",        "background/ScreenBg",
};

namespace {

cUnplug* Unplug() {
    return KVTApp != nullptr ? KVTApp->getUnplug() : nullptr;
}

}  // namespace

void cFEHostLinks::FEPreloadAtLegal() {
    cFEModule::FEPreloadAtLegal();
}

void cFEHostLinks::FEPreloadAtStart() {
    cFEModule::FEPreloadAtStart();
}

cInput* cFEHostLinks::GetInput(int32_t player) {
    return KVTApp != nullptr ? KVTApp->getInput(player) : nullptr;
}

void cFEHostLinks::InitLocale() {
    if (KVTApp != nullptr) {
        KVTApp->initLocale();
    }
}

cFEModule::cFEModule() {
    InstallUiModuleLinks();
    mVexIntegration = new cVexIntegration(false);
    // The host installed its own links; the front end's answer more.
    mLinks = new cFEHostLinks(*mVexIntegration);
    // Has to follow the host's construction twice over: the links keep to that host, and
    // installing them earlier would let the host's own links replace them.
    SetUiHostLinks(mLinks);
    cLocalization::Hooks().callLanguageChange = &CallLanguageChange;
}

cFEModule::~cFEModule() {
    // A module deleted without its purge (a refused switch) still lets go.
    if (mVexIntegration != nullptr) {
        cLocalization::Hooks().callLanguageChange = nullptr;
        delete mVexIntegration;
        mVexIntegration = nullptr;
    }
    // purge() leaves the links alone, so they are deleted here whether or not it ran. After a
    // purge the host pointer is null and the block above is skipped.
    delete mLinks;
}

void cFEModule::load() {
    tLoadStat::printLoadStat("cFEModule::load");
    for (const char* name : kFixedPreloads) {
        mVexIntegration->PreloadVexScreen(name, kPreloadOnce, true);
    }
    const char* initial = cScreensBE::getInitialScreenName();
    // The ninth of the ten packages, after the eight fixed ones and before "main". A missing name
    // is replaced, so the preload never gets a null pointer.
    mVexIntegration->PreloadVexScreen(initial != nullptr ? initial : "", kPreloadOnce, true);
    mVexIntegration->PreloadVexScreen("main", kPreloadOnce, true);
    // One CPU: nothing else runs the UI while the load thread spins here,
    // and each pass lets the disc completions in.
    while (mVexIntegration->RequiresLoadUpdate()) {
        mVexIntegration->UpdateLoads();
        HOSTPoll();
    }
    mVexIntegration->Initialize();
    VexLoadAnimation("main", "_level0");
    // Run here as well as from the legal screen's link; the run-once flag turns the later call
    // into a no-op.
    FEPreloadAtLegal();
    cKVTAnimBankMan::setBanks_FE();
    if (Audio::cQoxAudio* audio = Audio::cAudioInterface::getAudio()) {
        audio->FeLoad();
        audio->FeInit();
    }
    Audio::cWiiUsbMicrophone::init();
    if (Audio::cWiiUsbMicrophone* microphone = Audio::cWiiUsbMicrophone::getInstance()) {
        microphone->Mute(true);
    }
    // The front end binds the first player to the first remote.
    if (cUnplug* unplug = Unplug()) {
        unplug->setLockedController(0, 0);
    }
    tLoadStat::printLoadStat("cFEModule::load END");
}

void cFEModule::FEPreloadAtLegal() {
    // Tested before the reset below, so a repeated call also leaves the load statistics as they
    // are.
    if (sbFEPreloadAtLegalHasRun) {
        return;
    }
    tLoadStat::reset();
    tLoadStat::printLoadStat("--cFEModule::FEPreloadAtLegal--");
    if (KVTApp != nullptr) {
        KVTApp->LoadAtFE();
    }
    tLoadStat::printLoadStat("LoadAtFE");
    sbFEPreloadAtLegalHasRun = true;
}

void cFEModule::FEPreloadAtStart() {
    sbFEPreloadAtStartHasRun = true;
}

void cFEModule::update() {
    ++mUpdates;
    if (cBECAC::mpInstance != nullptr) {
        cBECAC::mpInstance->Update();
    }
    if (Audio::cWiiUsbMicrophone* microphone = Audio::cWiiUsbMicrophone::getInstance()) {
        microphone->update();
    }
    if (cLocalization* localization = Zetl::Singleton<cLocalization>::mSingleton) {
        localization->Update();
    }
    cUnplug* unplug = Unplug();
    if (unplug != nullptr) {
        // Both checks run before isControllerUnplugged() is read below, so the pause follows this
        // frame's state and not the last one's.
        unplug->checkRemoteUnplugged();
        unplug->checkRemotePlugged();
    }
    // Once a switch to another module is pending, loads still queued for the menus are cancelled,
    // on each update until the switch happens.
    if (KVTApp != nullptr && KVTApp->getNextModule() != nullptr) {
        mVexIntegration->CancelAllLoads();
    }
    const bool unplugged = unplug != nullptr && unplug->isControllerUnplugged();
    // Acts on changes only. For the states plugged, unplugged, unplugged, plugged, the sound
    // effects pause at the second update, nothing happens at the third, and they resume at the
    // fourth. Without an unplug monitor the state counts as plugged.
    if (unplugged != mControllerUnplugged) {
        if (unplugged) {
            Audio::AudioStandIns().Call(Audio::eStandInCall::kSfxSystemPause);
            if (cVexInputIntegration* input = mVexIntegration->GetInputIntegration()) {
                input->ReleaseAll();
            }
        } else {
            Audio::AudioStandIns().Call(Audio::eStandInCall::kSfxSystemResume);
        }
        mControllerUnplugged = unplugged;
    }
    // The UI stands still while the unplugged message is up.
    if (!unplugged) {
        mVexIntegration->UpdateLoads();
        mVexIntegration->Update(true);
    }
    // Outside the test above, so the cross-fade and the audio go on while the UI stands still.
    cCrossFadeScreen::update();
    if (Audio::cQoxAudio* audio = Audio::cAudioInterface::getAudio()) {
        audio->Update();
    }
}

bool cFEModule::render() {
    // Returns before the mutex is taken, so this early exit has no lock to give back.
    if (TheGraphicsMan == nullptr || !TheGraphicsMan->IsRenderReady()) {
        return false;
    }
    TheGraphicsMan->MutexRenderLock();
    if (cLocalization* localization = Zetl::Singleton<cLocalization>::mSingleton) {
        localization->Render();
    }
    mVexIntegration->Render(false);
    // The drawing order is the layering: the unplugged message goes over the UI, and the
    // cross-fade below goes over both.
    if (mControllerUnplugged) {
        if (cUnplug* unplug = Unplug()) {
            unplug->render();
        }
    }
    cCrossFadeScreen::render();
    TheGraphicsMan->MutexRenderUnlock();
    // The frame is drawn after the mutex is released, and the textures are cleaned only once that
    // frame has been drawn.
    TheGraphicsMan->DrawFrame();
    mVexIntegration->CleanTextures();
    return true;
}

void cFEModule::handleFlushedInputFrame() {
    mVexIntegration->UpdateInput();
}

void cFEModule::gainFocus() {
    if (KVTApp != nullptr) {
        KVTApp->activateBEOptions();
    }
    SetRemotePointers(true);
}

bool cFEModule::loseFocus() {
    // Until the cross-fade lets go, the host is left running. After that, each further call
    // repeats DeInit() and reports whether it has completed, so a false answer means asking again.
    if (!cCrossFadeScreen::loseFocus()) {
        return false;
    }
    mVexIntegration->DeInit();
    return mVexIntegration->IsDeInitComplete();
}

void cFEModule::purge() {
    // The hook goes before the host it forwards to. Clearing the pointer below keeps the
    // destructor from deleting the host a second time.
    cLocalization::Hooks().callLanguageChange = nullptr;
    delete mVexIntegration;
    mVexIntegration = nullptr;
    if (Audio::cWiiUsbMicrophone* microphone = Audio::cWiiUsbMicrophone::getInstance()) {
        microphone->Mute(true);
    }
    Audio::cWiiUsbMicrophone::purge();
    if (Audio::cQoxAudio* audio = Audio::cAudioInterface::getAudio()) {
        audio->FePurge(true);
        audio->FeDeInit();
    }
    cAnimDataBase::flushChanCache();
    if (KVTApp != nullptr) {
        KVTApp->clearFEModule(this);
    }
    SetRemotePointers(false);
}
