#pragma once

// The console's scene-effects manager: creates the sixteen effects in slot
// order, updates them and then runs the per-view step for every view the
// graphics manager draws, and renders them in slot order.

#include "effects/cVisualEffectsMan.h"

class cNGCVisualEffectsMan final : public cVisualEffectsMan {
public:
    cNGCVisualEffectsMan();
    ~cNGCVisualEffectsMan() override;

    void update() override;
    void render() override;
};
