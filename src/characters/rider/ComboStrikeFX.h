#pragma once

// The combo strike of a dancer. A wind-up of 0.65 s lights the dancer's halo;
// the strike ends the combo charge, plays the strike sound, throws three
// bursts of particles textured with the player's avatar from the dancer's
// pelvis, darkens the model for a second and for three seconds draws white
// after-images of the dancer's silhouette growing out of it and, for the
// dancer who struck last, a full-screen wash in the player's avatar colour.
// The silhouette is captured once per strike into a grab of the frame.

#include <cstdint>
#include <memory>

#include "characters/rider/RiderAnimModel.h"
#include "characters/rider/RiderFXBase.h"
#include "core/math/ARGBColour.h"
#include "render/ngc_graphics_man.h"

class cDynamicColourEmitter;
struct tParticleData;

class cComboStrikeFX final : public cRiderFXBase {
public:
    static constexpr int32_t kEmitters = 3;
    static constexpr float kWindUpTime = 0.65f;
    static constexpr float kHaloSpread = 0.9f;
    static constexpr float kEmissionTime = 0.10044082f;
    static constexpr float kEmitterStep = 1.0f / 60.0f;
    static constexpr float kDuration = 3.0002568f;
    static constexpr float kAfterImageScaleBase = 0.64068997f;
    static constexpr float kAfterImageScaleRate = 5.0004745f;
    static constexpr float kAfterImageFadeTime = 0.80068552f;
    static constexpr float kAfterImageOffsets[kEmitters] = {0.0f, 20.011641f, 40.756733f};
    static constexpr float kAfterImageFactors[kEmitters] = {0.49997687f, 0.50001383f, 0.50003785f};
    static constexpr int32_t kStrikeSound = 7;
    static constexpr int32_t kGrabFormat = 14;
    static constexpr uint32_t kSilhouetteKey = 370;
    static constexpr uint32_t kCaptureKey = 300;
    static constexpr uint32_t kAfterImageKey = 14;
    static constexpr uint32_t kTintMultiplyKey = 50;
    static constexpr uint32_t kTintAddKey = 48;
    static constexpr uint32_t kEmitterKey = 20;
    static constexpr uint32_t kLayer = 5;

    // The peep index of the dancer who struck last; -1 for none.
    static int32_t sLastComboerID;

    cComboStrikeFX();
    ~cComboStrikeFX();

    void linkToRider(cRider* rider) override;
    void reset() override;
    void update(float step) override;
    void render() override;

    // Starts the wind-up (at once in karaoke games, where it has none).
    void onComboStrike();
    void strike();
    void onEffectEnd();
    // Queues the white silhouette on black and its copy into the grab, once
    // after each strike; nothing when the dancer is out of view or has no
    // screen rectangle.
    void captureDancerIfNecessary();
    // The avatar-colour wash of the dancer who struck last.
    void renderTint();

    // The three parameter blocks as the constructor fills them (the avatar
    // texture goes into each at reset).
    static void FillBlock(int32_t index, tParticleData& block);

    int32_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    tARGB m_avatarColour{1.0f, 1.0f, 1.0f, 1.0f};
    tARGB m_tintAdd{0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t m_strikePending = 0;
    uint8_t m_active = 0;
    uint8_t m_capturePending = 0;
    tScreenGrabHandle m_grab;
    eBoneID m_bone = kBoneIDNone;
    float m_windUpTimer = 0.0f;
    float m_timer = 0.0f;
    float m_duration = kDuration;
    float m_tintProgress = 0.0f;
    float m_afterImageBrightness = 0.0f;
    float m_afterImageScale = 1.0f;
    std::unique_ptr<cDynamicColourEmitter> m_emitters[kEmitters];
    std::unique_ptr<tParticleData> m_blocks[kEmitters];

private:
    void stepEmitters(const t4Vector* position, bool emit);
    void setBloomWeight(float weight) const;
    void setGlitterWeight(float weight) const;
};
