#pragma once

// The game's answers to the character controls (dance/control): the round
// result the scorers published in the back-end data, the front end's current
// flow (the trial raises the best end pose's threshold), the end thresholds
// of the scoring reference data, the intro length of the running event's
// stage (read from the stage's camera file), and the replay flag, edition
// validity and edited level of the running event. Event type, style, frame
// counter, HUD and the sounds keep the base answers: the sounds stay silent
// until the sound effects install theirs.

#include "dance/control/control_services.h"

class cEventControlGame final : public iControlGame {
public:
    bool isReplay() const override;
    int32_t frontEndFlow() const override;
    // The published percent of dancer 0 to 3; 0 for any other index.
    int32_t resultPercent(int32_t dancer) const override;
    float editionValidity(int32_t dancer) const override;
    int32_t editedChoreographyLevel() const override;
    int32_t endLowThreshold() const override;
    int32_t endHighThreshold() const override;
    int32_t endTrialHighThreshold() const override;
    // Without an event or a stage the base's default intro.
    float introDuration() const override;
};
