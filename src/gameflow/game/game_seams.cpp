#include "audio/game/cWiiUsbMicrophone.h"
#include "gameflow/events/cPracticeEvent.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/game_population.h"
#include "gameflow/game/game_standins.h"
#include "gameflow/game/iGameEvent.h"
#include "gameflow/mediators/cHUDMediator.h"
#include "hud/DanceFeedbackHud.h"

namespace {

iGamePopulation gEmptyPopulation;
iGamePopulation* gPopulation = &gEmptyPopulation;
iGameStandIns gIdleStandIns;
iGameStandIns* gStandIns = &gIdleStandIns;

}  // namespace

void iGameStandIns::ClearDanceFeedbackHud() {
    const iGameEvent* event =
        cGameFlowMan::instance != nullptr ? cGameFlowMan::instance->getCurrentEvent() : nullptr;
    const auto* hud =
        event != nullptr ? dynamic_cast<const cHUDMediator*>(event->m_pHUDMediator) : nullptr;
    if (hud != nullptr && hud->getDanceFeedbackHud() != nullptr) {
        hud->getDanceFeedbackHud()->ClearHud();
    }
}

void iGameStandIns::UpdateMicrophone() {
    if (Audio::cWiiUsbMicrophone* microphone = Audio::cWiiUsbMicrophone::getInstance()) {
        microphone->update();
    }
}

void iGameStandIns::PracticePause() {
    iGameEvent* event =
        cGameFlowMan::instance != nullptr ? cGameFlowMan::instance->getCurrentEvent() : nullptr;
    auto* practice = dynamic_cast<cPracticeEvent*>(event);
    if (practice != nullptr && practice->practiceManager() != nullptr) {
        practice->practiceManager()->Pause();
    }
}

iGamePopulation& GamePopulation() {
    return *gPopulation;
}

void SetGamePopulation(iGamePopulation* population) {
    gPopulation = population != nullptr ? population : &gEmptyPopulation;
}

iGameStandIns& GameStandIns() {
    return *gStandIns;
}

void SetGameStandIns(iGameStandIns* standIns) {
    gStandIns = standIns != nullptr ? standIns : &gIdleStandIns;
}
