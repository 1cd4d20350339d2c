#include "gameflow/fe_standin_module.h"

#include "audio/game/cAudioInterface.h"
#include "audio/game/cQoxAudio.h"
#include "core/system/load_stat.h"
#include "gameflow/kvt_app.h"
#include "render/ngc_graphics_man.h"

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
    tLoadStat::printLoadStat("FrontEnd");
    mLoaded = true;
}

void cFEStandInModule::update() {
    ++mUpdates;
    if (Audio::cQoxAudio* audio = Audio::cAudioInterface::getAudio()) {
        audio->Update();
    }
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
    TheGraphicsMan->DrawFrame();
    return true;
}
