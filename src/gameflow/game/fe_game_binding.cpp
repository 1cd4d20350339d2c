#include "gameflow/game/fe_game_binding.h"

#include "gameflow/events/cChallengeEvent.h"
#include "gameflow/events/cEditionEvent.h"
#include "gameflow/events/cFreePlayMan.h"
#include "gameflow/events/cPracticeEvent.h"
#include "gameflow/events/cTrialMan.h"
#include "gameflow/events/tutorial_binding.h"
#include "gameflow/game/cGame.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/cMissionControl.h"
#include "gameflow/game/cMissionLoadScreenHelper.h"
#include "gameflow/game/game_standins.h"
#include "gameflow/game/iGameEvent.h"
#include "gameflow/game/kBE_StagesName.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/LoadScreens.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "gameflow/mediators/cCharacterMediator.h"
#include "gameflow/score/cSabotageManager.h"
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
    // The load-screen helper polls the game's overlay, which answers with
    // its own host's word; the front end's host keeps its own.
    if (cVexIntegration* host = VexHost()) {
        host->SetScreenCompleteStatus(status);
    }
    GameStandIns().SetScreenCompleteStatus(status);
}

int32_t cFEGameBinding::GetScreenCompleteStatus() {
    return GameStandIns().ScreenCompleteStatus();
}

bool cFEGameBinding::RequestChoreographyReplay() {
    auto* edit = dynamic_cast<cEditionEvent*>(CurrentEvent());
    if (edit == nullptr) {
        return false;
    }
    edit->m_bReplayRequested = true;
    return true;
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

int32_t cFEGameBinding::CurrentEventContestants() {
    const iGameEvent* event = CurrentEvent();
    return event != nullptr ? static_cast<int32_t>(event->m_numContestants) : 0;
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

// The overlay natives act on the running game's overlay module.
void cFEGameBinding::ResumeOverlay() {
    GameStandIns().ResumeOverlay();
}

void cFEGameBinding::SetOverlayExitModeAndPurge(int32_t mode) {
    GameStandIns().SetOverlayExitModeAndPurge(mode);
}

void cFEGameBinding::SetOverlayAllowPause(bool allow) {
    GameStandIns().SetOverlayAllowPause(allow);
}

void cFEGameBinding::SwitchInGameAntiAliasing(bool on, bool fade, bool noCapture) {
    if (cGame* game = cGame::Current()) {
        game->switchInGameAntiAliasing(on, fade, noCapture);
    }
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

// Free play, the practice, the trial, the choreography editor and the
// sabotages the "Game" natives reach; the tutorial and show parts come from
// their bindings.
class cFEModeBinding final : public cTutorialModeBinding {
public:
    bool QueueFreePlayEvent(const tFEFreePlaySetup& setup, cVKString& refusal) override {
        return cFreePlayMan::setupFreePlayEvent(setup, refusal);
    }
    void QueuePracticeEvent(const tFEPracticeSetup& setup) override {
        QueuePracticeSequence(setup.songId, setup.choreographyMode, setup.danceStyle,
                              setup.skillLevel);
    }
    void PrepareTrial(tTrialFlow& flow) override { cTrialMan::prepareTrial(flow); }
    void SetupTrialDanceEvent(const tTrialFlow& flow) override { cTrialMan::setupDanceEvent(flow); }
    void SetupTrialKaraokeEvent(const tTrialFlow& flow) override {
        cTrialMan::setupKaraokeEvent(flow);
    }
    void SetupChoreographyEvent(tChoreographyFlow& flow) override {
        cChoreographyMan::setupChoreographyEvent(flow);
    }
    // Only song events carry a sabotage manager.
    void SetContestantStats(int32_t dancer, int32_t rank, int32_t level, bool immune) override {
        if (auto* event = dynamic_cast<cChallengeEvent*>(CurrentEvent())) {
            event->sabotageManager().setContestantStats(dancer, rank, level, immune);
        }
    }
    float GetBaseSabotageProbability(int32_t rank, int32_t level, bool immune) override {
        return cSabotageManager::getBaseSabotageProbability(rank, level, immune);
    }
};

void InstallFEGameBinding() {
    static cFEGameBinding binding;
    static cFEModeBinding modes;
    SetFEGameLinks(&binding);
    SetFEModeManagers(&modes);
}
