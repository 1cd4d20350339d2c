/*
 * Turns the front end's tutorial launch into a queued event, and its continue into a call on the
 * event that is running.
 */
#include "gameflow/events/tutorial_binding.h"

#include "gamedata/backend/CommonBE.h"
#include "gameflow/events/cTutorialEvent.h"
#include "gameflow/events/event_queue.h"
#include "gameflow/game/cGameFlowMan.h"

cTutorialEvent* QueueTutorialSequence(int32_t slot) {
    auto* event = new cTutorialEvent();
    event->m_stage = cTutorialEvent::kStage;
    event->addPlayer(0, slot, kBrainLocalDancer, -1);
    event->m_danceStyle = kDanceStyleHipHop;
    // The shared stage and game type are written before the sequence starts; the game module takes
    // the world it loads from this same stage field.
    cCommonBE::Data.stage = cTutorialEvent::kStage;
    cCommonBE::Data.gameType = cTutorialEvent::kGameType;
    StartSequenceWith(event, cTutorialEvent::kStage, true);
    return event;
}

void cTutorialModeBinding::QueueTutorialEvent(const tFEPracticeSetup& setup) {
    QueueTutorialSequence(setup.profileSlot);
}

void cTutorialModeBinding::ContinueTutorial() {
    // The cast gives null both when no event runs and when another kind does, and the request is
    // then dropped.
    if (auto* tutorial = dynamic_cast<cTutorialEvent*>(cGameFlowMan::get()->getCurrentEvent())) {
        tutorial->Continue(false);
    }
}
