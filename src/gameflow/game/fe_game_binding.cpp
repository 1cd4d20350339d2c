#include "gameflow/game/fe_game_binding.h"

#include "gameflow/events/cTrialMan.h"
#include "gameflow/game/cGame.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/cMissionControl.h"
#include "gameflow/game/cMissionLoadScreenHelper.h"
#include "gameflow/game/game_standins.h"
#include "gameflow/game/iGameEvent.h"
#include "gameflow/game/kBE_StagesName.h"
#include "gameflow/mediators/cCharacterMediator.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/LoadScreens.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "ui/host/cVexIntegration.h"

namespace {

iGameEvent* CurrentEvent() {
    return cGameFlowMan::get()->getCurrentEvent();
}

}  // namespace

void cFEGameBinding::SetNextModuleGameLoadScreen() {
    if (KVTApp != nullptr) {
        KVTApp->setNextModule(new cGameLoadScreen());
    }
}

void cFEGameBinding::ResetLoadScreen() {
    cMissionLoadScreenHelper::resetLoadScreen();
}

cVKString cFEGameBinding::GetLoadScreen(int32_t type) {
    const char* movie = cMissionLoadScreenHelper::getLoadScreen(static_cast<eLoadScreenType>(type));
    return cVKString(movie != nullptr ? movie : "");
}

int32_t cFEGameBinding::GetLoadScreenTransitionType() {
    return cMissionLoadScreenHelper::getLoadScreenTransitionType();
}

void cFEGameBinding::ReadyLoadScreenAnimation(int32_t type, bool fromGame) {
    if (cLoadScreenTransMan* transitions =
            KVTApp != nullptr ? KVTApp->getLoadScreenTransMan() : nullptr) {
        transitions->ReadyAnimation(type, fromGame);
    }
}

void cFEGameBinding::TakeLoadScreenGrab() {
    if (cLoadScreenTransMan* transitions =
            KVTApp != nullptr ? KVTApp->getLoadScreenTransMan() : nullptr) {
        transitions->TakeScreenGrab();
    }
}

void cFEGameBinding::SetScreenCompleteStatus(int32_t status) {
    // The load-screen helper polls the game's overlay services, which keep
    // the UI host's word until the overlay module answers for it.
    if (cVexIntegration* host = VexHost()) {
        host->SetScreenCompleteStatus(status);
    }
    GameStandIns().SetScreenCompleteStatus(status);
}

int32_t cFEGameBinding::GetScreenCompleteStatus() {
    return GameStandIns().ScreenCompleteStatus();
}

bool cFEGameBinding::HasCurrentEvent() {
    return CurrentEvent() != nullptr;
}

int32_t cFEGameBinding::CurrentEventGameType() {
    const iGameEvent* event = CurrentEvent();
    return event != nullptr ? static_cast<int32_t>(event->getGameType()) : -1;
}

int32_t cFEGameBinding::CurrentEventDanceStyle() {
    const iGameEvent* event = CurrentEvent();
    return event != nullptr ? event->m_danceStyle : -1;
}

void cFEGameBinding::SetCurrentEventSkillLevel(int32_t slot, int32_t level) {
    if (iGameEvent* event = CurrentEvent()) {
        event->setSkillLevel(slot, static_cast<ePlayerSkillLevel>(level));
    }
}

void cFEGameBinding::ChangeCurrentEventDanceStyle(int32_t style) {
    // The gesture classifiers of the new style are loaded and installed at
    // once.
    if (iGameEvent* event = CurrentEvent()) {
        event->m_danceStyle = style;
        if (auto* characters = dynamic_cast<cCharacterMediator*>(event->m_pCharacterMediator)) {
            characters->loadSvmBanks();
            characters->processSvmBanks();
        }
    }
}

bool cFEGameBinding::HasRunningGame() {
    return cGame::Current() != nullptr;
}

void cFEGameBinding::OnUnpauseFocus(bool flag) {
    if (cGame* game = cGame::Current()) {
        game->onUnpauseFocus(flag);
    }
}

int32_t cFEGameBinding::GetPauseController() {
    const cGame* game = cGame::Current();
    return game != nullptr ? game->m_pauseMenuController : 0;
}

void cFEGameBinding::SetInitialScreenTarget(int32_t screen) {
    if (cMissionControl* mission = cMissionControl::TheMissionControl) {
        mission->setInitialScreenTarget(screen);
    }
}

const char* cFEGameBinding::StageName(int32_t index) {
    return ::StageName(static_cast<eStage>(index));
}

// The trial and the choreography editor the "Game" natives launch. The
// practice, tutorial, show and sabotage managers keep the natives' idle
// answers until they exist.
class cFEModeBinding final : public iFEModeManagers {
public:
    void PrepareTrial(tTrialFlow& flow) override { cTrialMan::prepareTrial(flow); }
    void SetupTrialDanceEvent(const tTrialFlow& flow) override { cTrialMan::setupDanceEvent(flow); }
    void SetupTrialKaraokeEvent(const tTrialFlow& flow) override {
        cTrialMan::setupKaraokeEvent(flow);
    }
    void SetupChoreographyEvent(tChoreographyFlow& flow) override {
        cChoreographyMan::setupChoreographyEvent(flow);
    }
};

void InstallFEGameBinding() {
    static cFEGameBinding binding;
    static cFEModeBinding modes;
    SetFEGameLinks(&binding);
    SetFEModeManagers(&modes);
}
