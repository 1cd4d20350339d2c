/*
 * Answers one player's input queries through the shared map, reading 0.0 without a map.
 */
#include "dance/input/Input.h"

#include "dance/input/InputMap.h"

float cInput::getValue(eInputStates state) const {
    return mMap != nullptr ? mMap->getValue(mPad, static_cast<int32_t>(state)) : 0.0f;
}

bool cInput::getState(eInputStates state) const {
    return getValue(state) != 0.0f;
}
