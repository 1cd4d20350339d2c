#pragma once

// A small 2-D spark fountain on the HUD: while any dancer's flourish is on
// fire or at the top level it streams sparks from behind a point (the
// karaoke pitch marker). Time comes from the application's frame counter,
// so the sparks advance in `render`, not in the game update.

#include <cstdint>

#include "core/math/Vector2.h"
#include "render/DrawState.h"

class cHudParticleSystem {
public:
    static constexpr int kNumParticles = 50;
    static constexpr float kBirthInterval = 0.059808496f;
    // Effect-texture slots of the on-fire and the top-level sparks.
    static constexpr int kOnFireSlot = 33;
    static constexpr int kTopLevelSlot = 34;

    struct HudParticle {
        bool alive = false;
        float life = 0.0f;
        float age = 0.0f;
        float startSize = 0.0f;
        float size = 0.0f;
        float startAlpha = 1.0f;
        float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // alpha, red, green, blue
        t2Vector startPosition{0.0f, 0.0f};
        t2Vector position{0.0f, 0.0f};
        t2Vector velocity{0.0f, 0.0f};
    };

    cHudParticleSystem() { reset(); }

    void reset();
    void update(const t2Vector& position, float alpha, float direction, float distance);
    void render();
    void updateParticle(HudParticle& particle, float dt);

    // The next value in [0, 1) of the effects' shared generator.
    static float DrawRandom();

    uint32_t mLastFrame = 0;
    float mBudget = 0.0f;
    sDrawState mDrawState;
    int mTextureSlot = kOnFireSlot;
    bool mEmitting = true;
    float mDirection = 0.0f;
    float mColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    t2Vector mEmitter{0.0f, 0.0f};
    HudParticle mParticles[kNumParticles];
};
