#include "gameflow/game/cGameFlowMan.h"

#include <new>

#include "audio/game/cAudioInterface.h"
#include "audio/game/cQoxAudio.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cMissionControl.h"
#include "gameflow/game/game_service_links.h"
#include "gameflow/game/game_standins.h"
#include "gameflow/game/iGameEvent.h"

cGameFlowMan* cGameFlowMan::instance = nullptr;

cGameFlowMan* cGameFlowMan::get() {
    if (instance == nullptr) {
        instance = new cGameFlowMan();
        InstallAnimGameEventSource();
    }
    return instance;
}

void cGameFlowMan::init() {
    if (cMissionControl* mission = cMissionControl::TheMissionControl) {
        mission->init();
        mission->initLoad();
    }
}

void cGameFlowMan::start() {
    if (m_sequence != nullptr) {
        m_sequence->start();
    }
}

void cGameFlowMan::update() {
    if (m_retiredSequence != nullptr && !GameStandIns().OverlayExitPending()) {
        releaseRetiredSequence();
    }
    if (m_sequence != nullptr) {
        m_sequence->update();
    }
    if (cMissionControl* mission = cMissionControl::TheMissionControl) {
        mission->update();
    }
}

void cGameFlowMan::purge() {
    releaseRetiredSequence();
    if (m_sequence == nullptr) {
        return;
    }
    cGameEventSequence* sequence = m_sequence;
    m_sequence = nullptr;
    sequence->purge();
    delete sequence;
}

void cGameFlowMan::restart() {
    releaseRetiredSequence();
    if (m_sequence != nullptr) {
        m_sequence->restart();
    }
}

void cGameFlowMan::exit() {
    releaseRetiredSequence();
    if (m_sequence != nullptr) {
        m_sequence->exit();
        purge();
    }
    if (cMissionControl* mission = cMissionControl::TheMissionControl) {
        mission->exit();
    }
}

void cGameFlowMan::exitToFrontEnd() {
    delete m_nextSequence;
    m_nextSequence = nullptr;
    exit();
}

void cGameFlowMan::pause() {
    if (m_sequence == nullptr) {
        return;
    }
    m_sequence->pause();
    if (Audio::cQoxAudio* audio = Audio::cAudioInterface::getAudio()) {
        audio->Pause(Audio::kPauseGame);
    }
}

void cGameFlowMan::unpause() {
    if (m_sequence == nullptr) {
        return;
    }
    if (Audio::cQoxAudio* audio = Audio::cAudioInterface::getAudio()) {
        audio->Resume(Audio::kPauseGame);
    }
    m_sequence->unpause();
}

iGameEvent* cGameFlowMan::getCurrentEvent() const {
    return m_sequence != nullptr ? m_sequence->m_currentEvent : nullptr;
}

void cGameFlowMan::setSequence(cGameEventSequence* sequence) {
    if (sequence == m_sequence) {
        return;
    }
    purge();
    m_sequence = sequence;
}

void cGameFlowMan::replaceSequenceFromOverlay(cGameEventSequence* sequence) {
    if (sequence == m_sequence) {
        return;
    }
    // A second change before the overlay exited: the sequence kept from
    // the first is no one's listener any more.
    releaseRetiredSequence();
    m_retiredSequence = m_sequence;
    m_sequence = sequence;
}

void cGameFlowMan::releaseRetiredSequence() {
    if (m_retiredSequence == nullptr) {
        return;
    }
    cGameEventSequence* sequence = m_retiredSequence;
    m_retiredSequence = nullptr;
    sequence->purge();
    delete sequence;
}
