#pragma once

// Drives the movie clip that counts down the song's last seconds: the count
// each time it changes, a beat pulse inside the last window, and one final
// pulsed update when the last beat is reached.

#include <cstdint>

#include "hud/HUDElement.h"

class cHUDElement_EndCountDown final : public cHUDElement {
public:
    static constexpr float kWindowSeconds = 10.0f;

    void Update() override;
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;

    float mLastCount = -1.0f;
    float mEndTime = 0.0f;
    uint32_t mFinished = 0;
};
