#pragma once

// Waits for the entrance animation and the stage's intro camera, then
// announces once that the dancer's entrance is complete.

#include "dance/control/Control.h"

class cEntranceControl final : public cControl {
public:
    cEntranceControl() : cControl(kControlEntrance) {}
    void update() override;
    void gainFocus(eControlState previous) override;
    void loseFocus(eControlState) override {}

    bool m_entranceOver = false;
    float m_timer = 0.0f;
    bool m_completionSent = false;
};
