#pragma once

// The control of a character that nothing drives: after its exit animation a
// dancer stays here, and an NPC rests here between teleports.

#include "dance/control/Control.h"

class cVoidControl final : public cControl {
public:
    cVoidControl() : cControl(kControlVoid) {}
    void update() override {}
    void gainFocus(eControlState) override {}
    void loseFocus(eControlState) override {}
};
