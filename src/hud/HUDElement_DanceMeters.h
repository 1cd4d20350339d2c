#pragma once

// Two small dance HUD elements. Element 23 is the choreography editor's
// progress meter under each player's name: a bar and a percentage, green or
// red as the scorer judges the progress. Element 24 is a half-second flash
// over the dancer's upcoming-move icon.

#include <cstddef>
#include <cstdint>

#include "hud/HUDElement.h"

class cHUDElement_DanceMeters final : public cHUDElement {
public:
    enum : int { kMeterBad = 146, kMeterGood = 147, kProgressBad = 148, kProgressGood = 149 };

    void Render() override;
    void Update() override;
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;

    // The percentage text of a meter value (not clamped, no decimals).
    static void FormatPercent(float value, char16_t* out, size_t outSize);

    void RenderProgressBar() const;
    void RenderProgressText() const;

    int32_t mPlayer = 0;
    bool mBad = false;
    float mValue = 0.0f;
};

class cHUDElement_Flash final : public cHUDElement {
public:
    static constexpr int kFlashSlot = 95;
    // Song seconds a flash stays.
    static constexpr float kDuration = 0.5f;

    void Render() override;
    void Update() override;
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;

    int32_t mArgument = 0;
    float mEndTime = 0.0f;
    bool mVisible = false;
};
