#include "gamedata/characters/CACEquipState.h"

void tCACEquipState::ClearParts() {
    for (uint32_t& part : parts) {
        part = 0;
    }
}

void tCACEquipState::AddPart(uint32_t hash) {
    for (uint32_t& part : parts) {
        if (part == 0 || part == hash) {
            part = hash;
            return;
        }
    }
}
