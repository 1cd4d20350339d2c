#pragma once

// The top flourish level, the Luminaro level: the halo blends from the
// on-fire colour to its own, a burst goes off, two ray sprites turn around
// the dancer's chest (one each way), particles stream with the player's
// avatar picture, and the player's share of the screen is tinted through
// the scene's Luminaro tint. Stopping fades it out.

#include <cstdint>
#include <memory>

#include "characters/rider/LinkedRiderFX.h"
#include "characters/rider/RiderAnimModel.h"
#include "core/math/ARGBColour.h"
#include "core/math/ParticleData.h"

class cDynamicColourEmitter;

class cLuminaroFX final : public cLinkedRiderFX {
public:
    static constexpr float kBlendIn = 0.25726974f;
    static constexpr float kGrowthEnd = 0.66333979f;
    static constexpr float kGrowth = 0.40607005f;
    static constexpr float kRaysPeak = 146.23283f;
    static constexpr float kRaysSteady = 88.929474f;
    static constexpr float kStopFade = 1.8035128f;
    static constexpr int32_t kSoundStart = 12;
    static constexpr int32_t kSoundStop = 13;
    static constexpr int32_t kRaySlots[2] = {27, 28};
    static constexpr uint32_t kRayKeys[2] = {400, 390};

    cLuminaroFX();
    ~cLuminaroFX();
    cLuminaroFX(const cLuminaroFX&) = delete;
    cLuminaroFX& operator=(const cLuminaroFX&) = delete;

    void linkToRider(cRider* rider) override;
    void reset() override;
    void update(float step) override;
    void render() override;

    // Refused during a combo charge or strike; nothing while running.
    void start();
    // Only while running and not stopping: the fade starts.
    void stop(bool withSound);
    void setupParticles();
    void triggerExplosion();

    bool running() const { return m_running != 0; }
    bool stopping() const { return m_stopping != 0; }

    uint8_t m_running = 0;
    uint8_t m_stopping = 0;
    float m_timer = 0.0f;
    std::unique_ptr<cDynamicColourEmitter> m_emitter;
    std::unique_ptr<tParticleData> m_particles;
    uint8_t m_particlesOn = 0;
    tARGB m_haloColour;
    tARGB m_savedHaloColour;
    tARGB m_tintColour;
    tARGB m_savedTintColour;
    float m_raySize = kRaysSteady;
    float m_savedRaySize = kRaysSteady;
    float m_rayAngles[2] = {0.0f, 0.0f};
    eBoneID m_chestBone = kBoneIDNone;

private:
    void updateRunning();
    void updateStopping();
    void renderSprites();
};
