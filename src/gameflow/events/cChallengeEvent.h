#pragma once

// One song on stage for one or two contestants: the intro overlay, the
// dancers' entrance while the song and the gesture classifiers load, play
// until the music ends, the exit animations and the outro overlay. The dance,
// karaoke and editor events on it choose the camera and add what their mode
// needs.

#include <cstdint>

#include "gameflow/events/challenge_links.h"
#include "gameflow/game/iGameEvent.h"
#include "gameflow/score/cSabotageManager.h"

class cScoreMediator;

class cChallengeEvent : public iGameEvent {
public:
    static constexpr int32_t kCameraGame = 0;
    static constexpr int32_t kCameraKaraoke = 3;
    // The one-shot crowd's member-data word.
    static constexpr int32_t kCrowdSingleWord = 1;

    explicit cChallengeEvent(tBEGameType type) : iGameEvent(type) {}
    ~cChallengeEvent() override;

    void init() override;
    void start() override;
    void update() override;
    void end() override;
    void purge() override;
    void skipEvent() override;

    cScoreMediator* scoreMediator() const;
    cSabotageManager& sabotageManager() { return m_sabotageManager; }
    // The screen is free while no load-screen transition holds it.
    static bool IsScreenFree();

    // Runs after the mediators in every update of the event.
    cSabotageManager m_sabotageManager{this};
    // The crowd ambience during the entrance; null when none plays.
    tPersistentCrowd* m_pCrowdLoop = nullptr;
    uint32_t m_playFrames = 0;
    // The sound effects' crowd wet amount, 0..32767.
    static int32_t sCrowdWetAmount;

protected:
    void startChallenge(int32_t cameraType);

private:
    void startLoading();
    void startPlaying();
    void startCrowdLoop();
    void stopCrowdLoop();
    void playCrowdSingle();
    // The intro overlay has closed (state 2), the outro overlay is up
    // (state 4).
    bool m_bIntroClosed = false;
    bool m_bOutroShown = false;
};
