#pragma once

#include <cstdint>

#include "characters/rider/LinkedRiderFX.h"

// The combo strike of a dancer.
class cComboStrikeFX final : public cLinkedRiderFX {
public:
    void linkToRider(cRider* rider) override;
    // Starts the strike of its dancer.
    void onComboStrike() { ++m_strikes; }
    uint32_t m_strikes = 0;
};
