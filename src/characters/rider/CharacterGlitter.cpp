#include "characters/rider/CharacterGlitter.h"

#include "characters/rider/Rider.h"

void cCharacterGlitter::linkToRider(cRider* rider) {
    m_rider = rider;
    if (rider != nullptr) {
        rider->m_glitterFX = this;
    }
}
