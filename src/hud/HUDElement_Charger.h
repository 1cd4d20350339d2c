#pragma once

// A dancer's charge gauges under the dancer. Element 13 is the single bar of
// a simple charge; element 14 is the sectioned gauge of a combo charge,
// whose every filled section spends one of the dancer's stars (announced on
// the bus as a star loss) and plays the fill sound.

#include <cstdint>

#include "hud/HUDElement.h"
#include "hud/MovingHud.h"

class cHUDElement_Charger final : public cHUDElement {
public:
    enum : int { kEmptySlot = 60, kProgressSlot = 61, kFullSlot = 62 };

    void Render() override;
    void Update() override;
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;

    int32_t mDancer = 0;
    float mAmount = 0.0f;
    cMovingHud mFollower{0, cMovingHud::kViewScreen};
};

class cHUDElement_SequenceCharger final : public cHUDElement {
public:
    // The gauge hangs this far below the dancer's follower target.
    static constexpr float kDrop = 75.69395f;
    // The fill sound of a section is this number less the sections still
    // to charge.
    static constexpr int32_t kFillSoundBase = 6;

    void Render() override;
    void Update() override;
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;

    int32_t mDancer = 0;
    int32_t mStarSlot = 63;
    int32_t mRimSlot = 72;
    int32_t mProgressSlot = 66;
    int32_t mLockedSlot = 68;
    int32_t mSegmentSlot = 64;
    int32_t mEmptySlot = 70;
    cMovingHud mFollower{0, cMovingHud::kViewScreen};
    float mAmount = 0.0f;
    int32_t mChargeable = 0;
    int32_t mFull = 0;
    int32_t mTotal = 1;
    uint8_t mHidden = 0;
};
