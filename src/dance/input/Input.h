#pragma once

// One player's view of the shared input map over that player's pad.

#include "dance/input/InputStates.h"

class cInputMap;
class cInputPad;

class cInput {
public:
    cInput(cInputPad* pad, cInputMap* map) : mPad(pad), mMap(map) {}

    float getValue(eInputStates state) const;
    // True when the value is not 0.0 (a NaN counts as true).
    bool getState(eInputStates state) const;

    cInputPad* mPad;
    cInputMap* mMap;
    // The front end's remote-cursor command sets these: the UI cursor follows
    // this player's pointer, and this player's buttons drive the UI.
    bool mRemotePointerEnabled = true;
    bool mButtonsToUI = true;
};
