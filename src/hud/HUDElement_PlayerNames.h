#pragma once

// Each player's name (the profile's name, or the CPU dancer's) beside the
// player's side of the HUD, with the player's icon in karaoke.

#include <cstdint>

#include "hud/HUDElement.h"

class cHUDElement_PlayerNames final : public cHUDElement {
public:
    static constexpr int kPlayer1IconSlot = 20;
    static constexpr int kPlayer2IconSlot = 21;
    static constexpr float kOutlineWidth = 0.642966f;

    void Render() override;
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;

    // 1 selects the karaoke layout with the icon.
    uint32_t mKaraokeLayout = 0;
};
