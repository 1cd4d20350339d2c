#pragma once

// A dancing song (game types 1 and 5) with the game camera.

#include "gameflow/events/cChallengeEvent.h"

class cDanceEvent final : public cChallengeEvent {
public:
    explicit cDanceEvent(tBEGameType type) : cChallengeEvent(type) {}
    void start() override { startChallenge(kCameraGame); }
};
