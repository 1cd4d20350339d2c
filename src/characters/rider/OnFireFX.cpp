#include "characters/rider/OnFireFX.h"

#include "characters/rider/Rider.h"

void cOnFireFX::linkToRider(cRider* rider) {
    m_rider = rider;
    if (rider != nullptr) {
        rider->m_onFireFX = this;
    }
}
