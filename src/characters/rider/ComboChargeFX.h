#pragma once

// The 28 small sprites that cling to a dancer's body while a combo charges:
// they appear on their bones, then follow them with a lag, spinning and
// pulsing; when the combo fails they drop to the floor with two trails each
// and fade out. The dance logic drives it through changeState.

#include <cstdint>

#include "characters/rider/LinkedRiderFX.h"
#include "characters/rider/RiderAnimModel.h"
#include "core/math/ARGBColour.h"
#include "core/math/Vector4.h"
#include "render/DrawState.h"

class cComboChargeFX final : public cLinkedRiderFX {
public:
    // 0 idle, 1 appearing, 2 charged, 3 falling.
    enum eChargeState : int32_t { kIdle = 0, kAppearing = 1, kCharged = 2, kFalling = 3 };

    static constexpr int32_t kSides = 2;
    static constexpr int32_t kSpritesPerSide = 14;
    static constexpr int32_t kSprites = kSides * kSpritesPerSide;
    static constexpr int32_t kTrails = 2;
    static constexpr int32_t kTextureSlot = 31;
    static constexpr float kAppearTime = 0.5494172f;
    static constexpr float kFallTime = 2.5783243f;
    static constexpr float kFollow = 0.9066675f;
    static constexpr float kGravity = 304.37506f;
    static constexpr float kFloor = 2.8439388f;
    static constexpr float kTrailStep = 0.052038692f;
    static constexpr float kTrailSize = 0.8f;
    static constexpr float kTrailAlpha = 0.9159090f;

    struct tSprite {
        float size = 0.0f;
        float baseSize = 0.0f;
        float angle = 0.0f;
        float spinRate = 0.0f;
        float pulseRate = 0.0f;
        float fallTime = 0.0f;
        eBoneID bone = kBoneIDNone;
        t4Vector offset{0.0f, 0.0f, 0.0f, 1.0f};
        t4Vector position{0.0f, 0.0f, 0.0f, 0.0f};
        t4Vector fallStart{0.0f, 0.0f, 0.0f, 0.0f};
        t4Vector fallVelocity{0.0f, 0.0f, 0.0f, 0.0f};
        t4Vector trails[kTrails] = {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
    };

    cComboChargeFX();
    cComboChargeFX(const cComboChargeFX&) = delete;
    cComboChargeFX& operator=(const cComboChargeFX&) = delete;

    // Looks the bones up and prepares the draw state, so a trigger before
    // the first reset draws safely.
    void linkToRider(cRider* rider) override;
    void reset() override;
    void update(float step) override;
    void render() override;

    void changeState(int32_t state);
    int32_t state() const { return m_state; }
    // Seven draws per sprite: sizes, rates, fall speed and the offset from
    // its bone, mirrored between the two sprites of a bone pair.
    void randomize();
    // Where a sprite falling from `start` with `velocity` is after t seconds
    // (t held at tmax, when it lies on the floor).
    static t4Vector moveSprite(float t, float tmax, const t4Vector& start,
                               const t4Vector& velocity);

    float m_timer = 0.0f;
    tARGB m_colour;
    int32_t m_state = kIdle;
    sDrawState m_drawState;
    tSprite m_sprites[kSprites];

private:
    void lookUpBones();
    void prepareDrawState();
    void updateSpriteNormal(float follow);
    void updateSpriteFalling(float fade);
};
