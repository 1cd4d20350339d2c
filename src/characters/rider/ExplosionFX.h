#pragma once

#include "characters/rider/LinkedRiderFX.h"

// The particle burst around a dancer.
class cExplosionFX final : public cLinkedRiderFX {
public:
    void linkToRider(cRider* rider) override;
};
