#pragma once

#include "characters/rider/LinkedRiderFX.h"

// The glitter streaks over a dancer's figure.
class cCharacterGlitter final : public cLinkedRiderFX {
public:
    void linkToRider(cRider* rider) override;
};
