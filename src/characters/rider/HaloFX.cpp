#include "characters/rider/HaloFX.h"

#include "characters/rider/Rider.h"

void cHaloFX::linkToRider(cRider* rider) {
    m_rider = rider;
    if (rider != nullptr) {
        rider->m_haloFX = this;
    }
}
