#include "characters/rider/LuminaroFX.h"

#include "characters/rider/Rider.h"

void cLuminaroFX::linkToRider(cRider* rider) {
    m_rider = rider;
    if (rider != nullptr) {
        rider->m_luminaroFX = this;
    }
}
