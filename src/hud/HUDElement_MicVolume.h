#pragma once

// Lets each player change the microphone playthrough volume with the
// remote's 1 and 2 buttons, and shows a level meter for a moment after
// every change.

#include "hud/HUDElement.h"

class cHUDElement_MicVolume final : public cHUDElement {
public:
    // Volume and meter opacity change by this much per game update.
    static constexpr float kStep = 0.0167f;
    // Texture slots of the meter's pictures.
    static constexpr int kFrameSlot = 13;
    static constexpr int kFullSlot = 14;
    static constexpr int kEmptySlot = 15;
    static constexpr int kIconSlot = 16;

    void Render() override;
    void Update() override;
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;

    float mVisibility = 0.0f;
};
