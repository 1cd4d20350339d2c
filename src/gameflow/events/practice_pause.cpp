// The in-game pause's questions to the running practice (the practice
// event's manager), answered for the game's stand-ins.

#include "gamedata/backend/FeBE.h"
#include "gameflow/events/cPracticeEvent.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/game_standins.h"

namespace {

cPraticeMan* RunningPractice() {
    iGameEvent* event =
        cGameFlowMan::instance != nullptr ? cGameFlowMan::instance->getCurrentEvent() : nullptr;
    auto* practice = dynamic_cast<cPracticeEvent*>(event);
    return practice != nullptr ? practice->practiceManager() : nullptr;
}

}  // namespace

bool iGameStandIns::PracticeBusy() {
    const cPraticeMan* practice = RunningPractice();
    return practice != nullptr && practice->m_bSequenceRunning;
}

int32_t iGameStandIns::PracticeMoveType() {
    return cFeBE::Data.prepareFlow.danceMoveType;
}

void iGameStandIns::ClearPracticePendingMove() {
    if (cPraticeMan* practice = RunningPractice()) {
        practice->m_bPaused = true;
    }
}
