#pragma once

#include <cstdint>

#include "hud/HUDElement.h"

// The whole seconds to the dancer's next dance sequence, as a bubble with a
// count-down pie (element 10).
class cHUDElement_KaraokeBubble final : public cHUDElement {
public:
    void Render() override;
    void Update() override;
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;

    int32_t mDancer = 0;
    float mSecondsToSequence = -1.0f;
};
