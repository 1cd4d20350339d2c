/*
 * Hands new events to the game flow, either at the end of the running sequence or in a fresh
 * sequence that runs now or waits as the next one. Both functions take the event over from the
 * caller.
 */
#include "gameflow/events/event_queue.h"

#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/iGameEvent.h"
#include "world/world_log.h"

bool AppendToCurrentSequence(iGameEvent* event) {
    cGameFlowMan* flow = cGameFlowMan::get();
    if (flow->m_sequence == nullptr) {
        WorldReport("event queue: no running sequence to append the event to; dropped\n");
        delete event;
        return false;
    }
    return flow->m_sequence->addEvent(event);
}

void StartSequenceWith(iGameEvent* event, eStage stage, bool running) {
    cGameEventSequence* sequence = new cGameEventSequence();
    sequence->m_stage = stage;
    sequence->addEvent(event);
    cGameFlowMan* flow = cGameFlowMan::get();
    if (running) {
        // Set from an overlay's script (the editor's Dance again) the
        // sequence it replaces must outlive that script.
        flow->replaceSequenceFromOverlay(sequence);
        return;
    }
    // The queue holds a single sequence, so a waiting one is freed before its pointer is
    // overwritten; deleting null is harmless.
    delete flow->m_nextSequence;
    flow->m_nextSequence = sequence;
}
