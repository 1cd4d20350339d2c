#pragma once

// Guides one dancer through a combo: under the dancer the move to do now
// with its name, the next move with a pie filling towards its window, a
// circle that turns good on a right swing, and a row of badges, one per
// swing, graded as the swings are. It plays the swing sounds and removes
// itself two song beats after the last swing's window has closed. A hidden
// guide (display argument b non-zero) follows the combo silently and draws
// nothing.

#include <cstdint>

#include "core/math/Vector2.h"
#include "dance/moves/MoveTimeline.h"
#include "dance/moves/SwingMove.h"
#include "hud/HUDElement.h"
#include "hud/MovingHud.h"

class MoveQuery;

class cHUDElement_ComboElements final : public cHUDElement {
public:
    static constexpr int kNumElements = 16;
    static constexpr int kMaxSwings = 6;
    static constexpr int kBadgeCircle = 6;
    static constexpr int kCircle = 12;
    static constexpr int kCurrentMove = 13;
    static constexpr int kUpcomingMove = 14;
    static constexpr int kPie = 15;
    // One past the last HUD texture: no picture.
    static constexpr int32_t kNoTexture = 150;

    enum BadgeType : int32_t { kBadgeBad = 0, kBadgeGood = 1, kBadgePending = 2 };
    enum CircleType : int32_t {
        kCircleBad = 0,
        kCircleGood = 1,
        kCircleNormal = 2,
        kCirclePie = 3
    };

    // Sounds of a right swing, a wrong one, and a combo finished with at
    // least as many right swings as wrong ones.
    static constexpr int32_t kRightSound = 17;
    static constexpr int32_t kWrongSound = 20;
    static constexpr int32_t kFinishedSound = 21;

    static constexpr float kPulseLow = 0.89997506f;
    static constexpr float kPulseHigh = 1.0004709f;
    static constexpr float kPulseStep = 0.011998133f;
    static constexpr float kSlideDistance = 55.0f;

    struct Element {
        uint8_t shown = 0;
        t2Vector position{0.0f, 0.0f};
        int32_t texture = kNoTexture;
    };

    void Render() override;
    void Update() override;
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;

    void ShowBadge(int element, BadgeType type);
    void ShowBadgeCircle(int element, CircleType type);
    void ShowCircle(CircleType type);
    // By the sequence level (1-5).
    void ShowCurrentMoveLevel(int32_t level);
    void ShowCurrentMove(SwingMove swing);
    void ShowUpcomingMove(SwingMove swing);
    void UnshowElement(int element);
    void TriggerUpcomingMovePie();
    void TriggerUpcomingMoveAnim();
    void SwitchBadgeCircleTextures();

    bool IsFollowing() const { return mSequence.GetTimeline() != nullptr; }
    // The followed combo's swings, at most kMaxSwings.
    int32_t NumSwings() const;

    Element mElements[kNumElements];
    int32_t mNormalCircle = 143;
    int32_t mLevel = 1;
    int32_t mDancer = 0;
    int32_t mSwing = 0;
    uint8_t mAdvancePending = 0;
    MoveTimeline::Iterator mSequence;
    int32_t mWindowStart = -1;
    int32_t mWindowEnd = -1;
    int32_t mRightSwings = 0;
    int32_t mWrongSwings = 0;
    const char16_t* mText = nullptr;
    float mPulse = kPulseLow;
    float mPulseStep = kPulseStep;
    uint8_t mSlideRunning = 0;
    uint8_t mPieRunning = 0;
    float mSlideProgress = 0.0f;
    float mPieProgress = 0.0f;
    float mUpcomingAlpha = 0.760046f;
    float mPieAlpha = 1.0f;
    float mUpcomingSize = 0.7f;
    int32_t mSlideStart = -1;
    float mCurrentMoveAlpha = 0.8499583f;
    float mCircleAlpha = 0.75f;
    cMovingHud mFollower{0, cMovingHud::kViewScreen};
    uint8_t mHidden = 0;

private:
    MoveQuery* Query() const;
    int32_t Now() const;
    void UpdateBadgePositions();
    void UpdateIsInSequence();
    void UpdateCurrentMove();
    void UpdateUpcomingMove();
    void PlaySwingSound(int32_t sound, bool positioned) const;
    void DrawElement(int element, float scale, float alpha, uint32_t key, unsigned flags) const;
};
