#pragma once

// Stand-in for the wrist-strap notice shown at start-up until its own code is
// built: a plain screen held for a fixed time.

#include "rvl/gx_types.h"

class cStrapNoticeStandIn {
public:
    static constexpr float kShowSeconds = 0.5f;

    // Advances the notice by `seconds` and draws it; true once it is over.
    bool Show(float seconds);
    float elapsed() const { return m_elapsed; }

private:
    float m_elapsed = 0.0f;
};
