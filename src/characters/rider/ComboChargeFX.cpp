#include "characters/rider/ComboChargeFX.h"

#include "characters/rider/Rider.h"

void cComboChargeFX::linkToRider(cRider* rider) {
    m_rider = rider;
    if (rider != nullptr) {
        rider->m_comboChargeFX = this;
    }
}
