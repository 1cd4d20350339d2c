#include "gameflow/events/cKaraokeEvent.h"

#include "gameflow/events/challenge_links.h"

void cKaraokeEvent::init() {
    m_bControllersLocked = false;
    lockControllers();
    cChallengeEvent::init();
}

void cKaraokeEvent::update() {
    iChallengeLinks& links = ChallengeLinks();
    if (m_bPaused) {
        muteMic();
        links.SetMicrophoneRequired(false);
        lockControllers();
        return;
    }
    unmuteMic();
    if (!links.IsShowingOverlay(*this) && IsScreenFree()) {
        unlockControllers();
    } else {
        lockControllers();
    }
    cChallengeEvent::update();
    if (m_state == kEventPlaying) {
        // The singers' faces follow the song while it plays.
        m_bFacialAnimation = true;
        links.SetMicrophoneRequired(true);
        links.UpdateMicrophone();
    } else if (m_state == kEventOutro) {
        m_bFacialAnimation = false;
        muteMic();
    }
}

void cKaraokeEvent::end() {
    ChallengeLinks().SetMicrophoneRequired(false);
    cChallengeEvent::end();
}

void cKaraokeEvent::purge() {
    ChallengeLinks().SetMicrophoneRequired(false);
    cChallengeEvent::purge();
}

void cKaraokeEvent::muteMic() {
    if (!m_bMicMuted) {
        ChallengeLinks().MuteMicrophone(true);
        m_bMicMuted = true;
    }
}

void cKaraokeEvent::unmuteMic() {
    if (m_bMicMuted) {
        ChallengeLinks().MuteMicrophone(false);
        m_bMicMuted = false;
    }
}

void cKaraokeEvent::lockControllers() {
    if (!m_bControllersLocked) {
        setControllersLocked(true);
    }
}

void cKaraokeEvent::unlockControllers() {
    if (m_bControllersLocked) {
        setControllersLocked(false);
    }
}

void cKaraokeEvent::setControllersLocked(bool locked) {
    iChallengeLinks& links = ChallengeLinks();
    const uint32_t players = m_bSingleRemote ? 1u : m_numHumans;
    for (uint32_t slot = 0; slot < players; ++slot) {
        const int32_t channel = m_bControllerMap && slot < kNumControllers
                                    ? m_controllers[slot]
                                    : static_cast<int32_t>(slot);
        if (locked) {
            links.SetLockedController(static_cast<int32_t>(slot), channel);
        } else {
            links.ClearLockedController(static_cast<int32_t>(slot), channel);
        }
    }
    m_bControllersLocked = locked;
}
