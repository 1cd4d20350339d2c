#include "characters/rider/ComboStrikeFX.h"

#include "characters/rider/Rider.h"

void cComboStrikeFX::linkToRider(cRider* rider) {
    m_rider = rider;
    if (rider != nullptr) {
        rider->m_comboStrikeFX = this;
    }
}
