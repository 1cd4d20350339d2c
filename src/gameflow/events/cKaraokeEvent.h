#pragma once

// A singing song (game types 2 and 6) with the karaoke camera. The
// microphone is live only while the song plays unpaused; the remotes are
// locked (watched by the unplug monitor) while an overlay is up, the screen
// is in transition or the game is paused.

#include "gameflow/events/cChallengeEvent.h"

class cKaraokeEvent final : public cChallengeEvent {
public:
    explicit cKaraokeEvent(tBEGameType type) : cChallengeEvent(type) {}

    void init() override;
    void start() override { startChallenge(kCameraKaraoke); }
    void update() override;
    void end() override;
    void purge() override;

    void muteMic();
    void unmuteMic();
    void lockControllers();
    void unlockControllers();

    bool m_bControllersLocked = false;
    bool m_bSingleRemote = false;
    bool m_bMicMuted = true;

private:
    void setControllersLocked(bool locked);
};
