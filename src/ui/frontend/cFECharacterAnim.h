#pragma once

// The animation controller of the front end's 3D dancer: the four-layer
// controller with the front end's own update and expire rules. Ends of
// animations feed back into the dancer control's mode (idle variations,
// the selection cheers) and into the scripts' animation callback.

#include <cstdint>

#include "characters/anim/RiderAnimBase.h"

class cVex3DCharacterCustomControl;

// What the expire rules of the front end do with an ending animation.
enum eFEExpireRule : int32_t {
    kFEExpireNop = 0,
    kFEExpireIntoIdle = 1,
    kFEExpireFrontEndIntoIdle = 5,
    kFEExpireEndOfSelection = 6,
};

class cFECharacterAnim final : public cRiderAnimBase {
public:
    // The step of a frame, in seconds per 60 Hz frame.
    static constexpr float kFrameSeconds = 0.016666668f;
    static constexpr int32_t kSelectionCategory = 16;

    explicit cFECharacterAnim(cVex3DCharacterCustomControl* control) : mControl(control) {}

    void updateRule(cAnimSequencer* layer, cAnimSequence* seq, float dt) override;
    void expireRule(cAnimSequencer* layer, cAnimSequence* seq) override;
    uint32_t mapAIDToGAD(tAIAnimID a) const override;

    void SetAnimFilter(int32_t filter) { mAnimFilter = filter; }
    int32_t GetAnimFilter() const { return mAnimFilter; }

    // The follow-up of an animation that ends under the front-end idle rule:
    // the animation to blend into and the dancer's new mode. `random` gives
    // the engine's random numbers, asked only when a choice is made.
    struct tFollowUp {
        tAIAnimID animation;
        int32_t mode;
    };
    static tFollowUp FrontEndIntoIdle(tAIAnimID ending, int32_t category, uint32_t (*random)());

private:
    cVex3DCharacterCustomControl* mControl;
    int32_t mAnimFilter = -1;
};
