#pragma once

// The events of one game, played one after another on one stage. The
// sequence owns its events and drives the current one through its states.

#include <cstdint>

#include "gamedata/backend/BETypes.h"

class iGameEvent;

class cGameEventSequence {
public:
    static constexpr int kMaxEvents = 8;

    cGameEventSequence() = default;
    ~cGameEventSequence();
    cGameEventSequence(const cGameEventSequence&) = delete;
    cGameEventSequence& operator=(const cGameEventSequence&) = delete;

    // A ninth event is refused with a debug report (and deleted, since the
    // sequence was handed it); false then.
    bool addEvent(iGameEvent* event);
    void init();
    void start() { init(); }
    void update();
    // Purges the current event and makes the next one current; after the
    // last one the flow exits and this sequence is deleted.
    void goToNextEvent();
    void purge();
    void restart();
    void exit();
    void end() {}
    void pause();
    void unpause();

    int32_t m_eventCount = 0;
    int32_t m_nextIndex = -1;
    iGameEvent* m_events[kMaxEvents] = {};
    iGameEvent* m_currentEvent = nullptr;
    eStage m_stage = kStageNone;
};
