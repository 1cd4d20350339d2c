#pragma once

#include <cstdint>

#include "characters/rider/LinkedRiderFX.h"

// The sprites that cling to a dancer while a combo charges.
class cComboChargeFX final : public cLinkedRiderFX {
public:
    // 0 off, 1 charging, 3 failed.
    void linkToRider(cRider* rider) override;
    void changeState(int32_t state) { m_state = state; }
    int32_t m_state = 0;
};
