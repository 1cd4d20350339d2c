#pragma once

// Sets a dancer on fire while its flourish gauge is at the on-fire level:
// four timed phases (the halo lights up and grows, a flash of flame with a
// burst, the flames settling to their colour) lead into a steady phase with
// two flickering flame strips along the body, a flame above the head,
// sparks rising from the chest and the halo. Stopping fades it all out, or
// cuts it at once when the dancer moves on to the Luminaro level.

#include <cstdint>
#include <memory>

#include "characters/rider/LinkedRiderFX.h"
#include "characters/rider/RiderAnimModel.h"
#include "core/math/ARGBColour.h"
#include "core/math/ParticleData.h"
#include "core/math/Vector4.h"

class cDynamicColourEmitter;

class cOnFireFX final : public cLinkedRiderFX {
public:
    static constexpr int32_t kPhases = 4;
    static constexpr float kPhaseDurations[kPhases] = {0.13729705f, 0.76013446f, 0.19187927f,
                                                       0.75544572f};
    static constexpr float kSteadyStart = 1.8447565f;
    static constexpr float kStopFade = 2.2791014f;
    static constexpr float kScrollRate = 2.7944999f;
    static constexpr int32_t kSoundStart = 11;
    static constexpr int32_t kSoundStop = 13;
    static constexpr int32_t kParticleSlot = 25;
    static constexpr int32_t kHeadSlot = 24;
    static constexpr int32_t kFlameSlot = 23;
    static constexpr int32_t kFlameMaskSlot = 26;

    cOnFireFX();
    ~cOnFireFX();
    cOnFireFX(const cOnFireFX&) = delete;
    cOnFireFX& operator=(const cOnFireFX&) = delete;

    void linkToRider(cRider* rider) override;
    void reset() override;
    void update(float step) override;
    void render() override;

    // Refused during a combo charge or strike; a running effect (stopping
    // too) is left alone.
    void start();
    // Only while running and not stopping: a fade, or a cut without fade.
    void stop(bool fade, bool withSound);

    // The phase and its fraction for the timer.
    void updatePhase();
    void setupParticles();
    void triggerExplosion();

    bool running() const { return m_running != 0; }
    bool stopping() const { return m_stopping != 0; }

    uint8_t m_running = 0;
    uint8_t m_stopping = 0;
    float m_timer = 0.0f;
    float m_phaseTime = 0.0f;
    float m_phaseFraction = 0.0f;
    std::unique_ptr<cDynamicColourEmitter> m_emitter;
    std::unique_ptr<tParticleData> m_particles;
    float m_haloIntensity = 0.0f;
    float m_flameScale = 0.0f;
    float m_savedFlameScale = 0.0f;
    tARGB m_flameColour;
    tARGB m_haloColour;
    tARGB m_savedHaloColour;
    tARGB m_maskColour;
    tARGB m_savedMaskColour;
    uint8_t m_haloOn = 0;
    uint8_t m_particlesOn = 0;
    uint8_t m_flamesOn = 0;
    int32_t m_phase = -1;
    float m_flameScroll = 0.0f;
    eBoneID m_chestBone = kBoneIDNone;

private:
    void updateRunning();
    void updateStopping();
    void renderFlames();
};
