#pragma once

// A ring of 20 textured particles thrown out flat from a dancer's chest
// when the dancer reaches a flourish level (the on-fire and Luminaro effects
// fire it). The particles fly in straight lines in the floor's plane and
// shrink and fade together over the burst's duration.

#include <cstdint>

#include "characters/rider/LinkedRiderFX.h"
#include "characters/rider/RiderAnimModel.h"
#include "core/math/Vector4.h"
#include "render/DrawState.h"

class cExplosionFX final : public cLinkedRiderFX {
public:
    static constexpr int32_t kParticles = 20;
    static constexpr int32_t kTextureSlot = 32;
    static constexpr uint32_t kSortKey = 200;

    struct tParticle {
        float baseSize = 0.0f;
        float size = 0.0f;
        t4Vector velocity{0.0f, 0.0f, 0.0f, 0.0f};
        t4Vector origin{0.0f, 0.0f, 0.0f, 0.0f};
        t4Vector position{0.0f, 0.0f, 0.0f, 0.0f};
    };

    cExplosionFX() = default;
    cExplosionFX(const cExplosionFX&) = delete;
    cExplosionFX& operator=(const cExplosionFX&) = delete;

    // Looks the chest bone up; it does not reset.
    void linkToRider(cRider* rider) override;
    void reset() override;
    void update(float step) override;
    void render() override;

    bool active() const { return m_timer < m_duration; }
    // Throws a new ring; callers test active() first and never restart a
    // running burst. Nothing without a dancer.
    void start(float duration, float speedMin, float speedMax, float sizeMin, float sizeMax);

    float m_timer = 0.0f;
    float m_duration = 0.0f;
    float m_fade = 0.0f;
    eBoneID m_bone = kBoneIDNone;
    sDrawState m_drawState;
    tParticle m_particles[kParticles];
};
