#pragma once

// Each dancer's flourish panel at its fixed place: the player's name tag,
// the big star with the dancer's star count, and the flourish meter whose
// pictures follow the flourish level and whose bar shows the progress
// inside it. FlourishHudAnimator pops the star up and back when the level
// rises and dips it when a star is spent.

#include <cstdint>

#include "core/math/ARGBColour.h"
#include "core/math/Vector2.h"
#include "hud/HUDElement.h"

class FlourishHudAnimator {
public:
    enum Phase : int32_t {
        kGrowOut = 0,
        kGrowBack = 1,
        kShrinkOut = 2,
        kShrinkBack = 3,
        kIdle = 4,
    };
    static constexpr float kStarScale = 1.2502961f;
    static constexpr float kNumberScale1Digit = 1.1000584f;
    static constexpr float kNumberScale2Digits = 0.90010273f;

    FlourishHudAnimator();

    // Placements are read for the HUD list being worked on.
    void Reset();
    void GrowStar();
    void ShrinkStar();
    void Update(int32_t stars);
    void UpdateBasePositions(int32_t stars);
    void UpdateAnim();

    bool mAnimating = false;
    int32_t mPhase = kIdle;
    float mProgress = 0.0f;
    t2Vector mStarBase{0.0f, 0.0f};
    t2Vector mStarStart{0.0f, 0.0f};
    t2Vector mStarPosition{0.0f, 0.0f};
    t2Vector mStarDelta{0.0f, 0.0f};
    t2Vector mStarStartScale{0.0f, 0.0f};
    t2Vector mStarScale{0.0f, 0.0f};
    t2Vector mStarScaleDelta{0.0f, 0.0f};
    tARGB mStarStartTint{0.0f, 0.0f, 0.0f, 0.0f};
    tARGB mStarTint{0.0f, 0.0f, 0.0f, 0.0f};
    tARGB mStarTintDelta{0.0f, 0.0f, 0.0f, 0.0f};
    t2Vector mNumberBase{0.0f, 0.0f};
    t2Vector mNumberStart{0.0f, 0.0f};
    t2Vector mNumberPosition{0.0f, 0.0f};
    t2Vector mNumberDelta{0.0f, 0.0f};
    t2Vector mNumberStartScale{0.0f, 0.0f};
    t2Vector mNumberScale{0.0f, 0.0f};
    t2Vector mNumberScaleDelta{0.0f, 0.0f};
    int32_t mDigits = 1;

private:
    struct tPart {
        int32_t phase;
        t2Vector starFrom, starTo;
        float starScaleFrom, starScaleTo;
        const tARGB* tintFrom;
        const tARGB* tintTo;
        t2Vector numberFrom, numberTo;
        float numberScaleFrom[2], numberScaleTo[2];
    };
    void StartPart(const tPart& part);
    void GrowStarPart1();
    void GrowStarPart2();
    void ShrinkStarPart1();
    void ShrinkStarPart2();
};

class cHUDElement_FlourishElements final : public cHUDElement {
public:
    static constexpr int kStarSlot = 96;
    // Effect-texture slots of the two name tags.
    static constexpr int kTagEffectSlot[2] = {38, 39};
    static constexpr float kTagWidth = 276.0f;
    static constexpr float kTagHeight = 64.0f;
    static constexpr float kMeterScale = 1.1495258f;

    void Render() override;
    void Update() override;
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;

    void RenderTag() const;
    void RenderStar() const;
    void RenderMeter() const;

    int32_t mDancer = 0;
    float mGauge = 0.0f;
    int32_t mStarLevel = 0;
    int32_t mStars = 0;
    uint8_t mReady = 0;
    FlourishHudAnimator mAnimator;
};
