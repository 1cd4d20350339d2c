#pragma once

// One feedback word of one dancer: its localised text in the HUD font with
// a coloured outline, sized to the dancer's size on screen and kept above
// (or below) the dancer. Flourish and groovy words move with the mean of
// their last 20 positions, so they trail a moving dancer smoothly. Shown and
// removed by DanceFeedbackHud; it never ends by itself.

#include <cstdint>
#include <memory>

#include "core/math/ARGBColour.h"
#include "core/math/Vector2.h"
#include "hud/HUDElement.h"
#include "hud/MovingHud.h"

class cHUDElement_DanceFeedback final : public cHUDElement {
public:
    static constexpr uint32_t kSampleCapacity = 20;
    // Smallest and largest dancer scale a word follows.
    static constexpr float kMinScale = 0.47005194f;
    static constexpr float kMaxScale = 1.0f;
    // Flourish, groovy and combo words never get smaller than this.
    static constexpr float kMinWordScale = 0.85008216f;
    // The top of a word stays this far below the screen top.
    static constexpr float kTopMargin = 70.89435f;

    void Render() override;
    void Update() override;
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;

    // The base size of a text id in a kind's table; 0 when it has none.
    static float BaseSize(int32_t kind, int32_t textId);
    // The font scale of the word for the follower's smoothed scale.
    float WordScale() const;

    void SetFontForFlourishLevel();
    void SetFontForGroovyFeedback();
    void CheckForLoweringText();
    void UpdateCurrentPosition();
    t2Vector GetBracketedFeedbackPosition(float textHeight) const;

    int32_t mDancer = 0;
    int32_t mKind = 8;
    const char16_t* mText = nullptr;
    int32_t mTextId = 24;
    tARGB mTextColour{0.0f, 0.0f, 0.0f, 0.0f};
    tARGB mOutlineColour{0.0f, 0.0f, 0.0f, 0.0f};
    cMovingHud mFollower{0, cMovingHud::kViewScreen};
    std::unique_ptr<t2Vector[]> mSamples;
    uint32_t mSampleStart = 0;
    uint32_t mSampleCount = 0;
    uint32_t mSampleCapacity = 0;
    uint8_t mLowered = 0;
    t2Vector mPosition{0.0f, 0.0f};

private:
    // Sets the HUD font up for the word (scale, colours, outline width) and
    // returns the scale; false without a font.
    bool SetFont(float& scale) const;
    // Kinds 0 and 2: one more sample of the bracketed position, then the
    // mean of the ring.
    void TakeSample(float scale);
    void Draw(t2Vector position) const;
};
