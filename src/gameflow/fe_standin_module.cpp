#include "gameflow/fe_standin_module.h"

#include "audio/game/cAudioInterface.h"
#include "audio/game/cQoxAudio.h"
#include "audio/game/cQoxMusic.h"
#include "core/shell/screens/cUnplug.h"
#include "core/system/load_stat.h"
#include "gameflow/game/cKVTAnimBankMan.h"
#include "gameflow/kvt_app.h"
#include "render/ngc_graphics_man.h"
#include "rvl/os.h"

void cFEStandInModule::load() {
    // The front end's preload.
    if (KVTApp != nullptr) {
        KVTApp->LoadAtFE();
    }
    // The front end's sounds load with it and stop with its purge.
    if (Audio::cQoxAudio* audio = Audio::cAudioInterface::getAudio()) {
        audio->FeLoad();
        audio->FeInit();
    }
    // The animation banks stay loaded from here to the shutdown.
    cKVTAnimBankMan::setBanks_FE();
    tLoadStat::printLoadStat("FrontEnd");
    // The front end binds the first player to the first remote.
    if (cUnplug* unplug = KVTApp != nullptr ? KVTApp->getUnplug() : nullptr) {
        unplug->setLockedController(0, 0);
    }
    mEnteredAt = OSGetTime();
    mLoaded = true;
}

void cFEStandInModule::update() {
    ++mUpdates;
    cCrossFadeScreen::update();
    if (cUnplug* unplug = KVTApp != nullptr ? KVTApp->getUnplug() : nullptr) {
        unplug->checkRemoteUnplugged();
        unplug->checkRemotePlugged();
    }
    Audio::cQoxAudio* audio = Audio::cAudioInterface::getAudio();
    if (audio == nullptr) {
        return;
    }
    // The song list previews its first song as the player lands on it: one
    // second after entering, for fifteen seconds.
    Audio::cQoxMusic* music = Audio::cAudioInterface::getQoxMusic();
    const OSTime elapsed = OSGetTime() - mEnteredAt;
    if (music != nullptr && mPreview == ePreview::kWaiting && elapsed >= OSSecondsToTicks(1)) {
        audio->SetPreviewFade(true);
        music->PreviewStart(kPreviewSongId);
        mPreview = ePreview::kPlaying;
    } else if (music != nullptr && mPreview == ePreview::kPlaying &&
               elapsed >= OSSecondsToTicks(1 + kPreviewSeconds)) {
        music->PreviewEnd();
        mPreview = ePreview::kEnded;
    }
    audio->Update();
}

void cFEStandInModule::purge() {
    if (Audio::cQoxAudio* audio = Audio::cAudioInterface::getAudio()) {
        audio->FePurge(true);
        audio->FeDeInit();
    }
}

bool cFEStandInModule::render() {
    if (TheGraphicsMan == nullptr || !TheGraphicsMan->IsRenderReady()) {
        return false;
    }
    TheGraphicsMan->SetClearColour(GXColor{200, 120, 24, 255});
    // While the first player's remote is away the unplugged screen shows
    // instead of the front end.
    if (cUnplug* unplug = KVTApp != nullptr ? KVTApp->getUnplug() : nullptr) {
        if (unplug->render()) {
            TheGraphicsMan->SetClearColour(GXColor{0, 0, 0, 255});
        }
    }
    cCrossFadeScreen::render();
    TheGraphicsMan->DrawFrame();
    return true;
}
