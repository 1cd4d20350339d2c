#include "gameflow/game/cGameEventSequence.h"

#include "gamedata/backend/CommonBE.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/game_population.h"
#include "gameflow/game/iGameEvent.h"
#include "world/world_log.h"

cGameEventSequence::~cGameEventSequence() {
    purge();
}

bool cGameEventSequence::addEvent(iGameEvent* event) {
    if (m_eventCount >= kMaxEvents) {
        WorldReport("cGameEventSequence: a sequence holds %d events; event refused\n", kMaxEvents);
        delete event;
        return false;
    }
    m_events[m_eventCount++] = event;
    return true;
}

void cGameEventSequence::init() {
    m_nextIndex = 0;
    goToNextEvent();
}

void cGameEventSequence::update() {
    if (m_currentEvent == nullptr) {
        return;
    }
    switch (m_currentEvent->m_state) {
        case kEventBuilt:
            m_currentEvent->start();
            break;
        case kEventEnded:
            goToNextEvent();
            break;
        default:
            m_currentEvent->update();
            break;
    }
}

void cGameEventSequence::goToNextEvent() {
    if (m_nextIndex != m_eventCount && m_nextIndex >= 0 && m_nextIndex < m_eventCount) {
        if (m_currentEvent != nullptr) {
            m_currentEvent->purge();
        }
        m_currentEvent = m_events[m_nextIndex];
        m_currentEvent->m_stage = m_stage;
        cCommonBE::Data.gameType = m_currentEvent->m_gameType;
        m_currentEvent->init();
        if (!m_currentEvent->m_bIsReplay) {
            GamePopulation().Reset();
        }
        ++m_nextIndex;
        return;
    }
    // Every event has been played. The flow's exit deletes this sequence:
    // nothing of it is touched after the call.
    purge();
    cGameFlowMan::get()->exit();
}

void cGameEventSequence::purge() {
    if (m_currentEvent != nullptr) {
        m_currentEvent->purge();
        m_currentEvent = nullptr;
    }
    for (int i = 0; i < m_eventCount; ++i) {
        delete m_events[i];
        m_events[i] = nullptr;
    }
}

void cGameEventSequence::restart() {
    if (m_currentEvent != nullptr) {
        m_currentEvent->restart();
    }
    start();
}

void cGameEventSequence::exit() {
    if (m_currentEvent != nullptr) {
        m_currentEvent->exit();
        m_currentEvent = nullptr;
    }
    end();
}

void cGameEventSequence::pause() {
    if (m_currentEvent != nullptr) {
        m_currentEvent->pause();
    }
}

void cGameEventSequence::unpause() {
    if (m_currentEvent != nullptr) {
        m_currentEvent->unpause();
    }
}
