#pragma once

#include "characters/rider/RiderFXBase.h"

// The dancer effects that link back into the dancer. Update, render and
// reset do nothing unless the effect overrides them.
class cLinkedRiderFX : public cRiderFXBase {
public:
    void reset() override {}
    void update(float) override {}
    void render() override {}

protected:
    cLinkedRiderFX() = default;
    ~cLinkedRiderFX() = default;
};
