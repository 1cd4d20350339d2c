#pragma once

// Plays the end-of-song pose chosen from the dancer's result and announces
// when it has played, then hands the character to the void control.

#include <cstdint>

#include "dance/control/Control.h"

class cExitControl final : public cControl {
public:
    // End animations: best, middle and worst pairs.
    static constexpr int32_t kBestAnim = 25;
    static constexpr int32_t kMiddleAnim = 27;
    static constexpr int32_t kWorstAnim = 29;

    cExitControl() : cControl(kControlExit) {}
    void update() override;
    void gainFocus(eControlState previous) override;
    void loseFocus(eControlState) override {}

    int32_t getEndAnim(int32_t dancer);
    void updateFacialExpression();
};
