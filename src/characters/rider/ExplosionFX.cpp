#include "characters/rider/ExplosionFX.h"

#include "characters/rider/Rider.h"

void cExplosionFX::linkToRider(cRider* rider) {
    m_rider = rider;
    if (rider != nullptr) {
        rider->m_explosionFX = this;
    }
}
