#pragma once

#include <cstdint>

#include "hud/HUDElement.h"

// The coming sabotage's icon beside its giver's picture (element 15).
class cHUDElement_SabotageIcon final : public cHUDElement {
public:
    static constexpr int kKinds = 13;

    void Render() override;
    void Update() override;
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;

    int32_t mKind = -1;
    float mAppearTime = 0.0f;
    float mStartTime = 0.0f;
    float mEndTime = 0.0f;
};
