#pragma once

// The spotlight stars: one star per dancer standing on the floor, a band of
// light shaped like a five-pointed star over a textured decal and, in the
// third mode, a ring of twelve small avatar pictures around it. The dance
// spotlight tells each star every frame where it stands and whether its
// dancer is on it; the star pops up when the dancer steps on, settles, spins
// and fades in with the dancers' entry and out when the music ends.

#include <cstdint>

#include "core/math/ARGBColour.h"
#include "core/math/Vector4.h"
#include "effects/iSpotFX.h"
#include "render/RenderToggles.h"

class cSpotFX final : public cVisualEffect, public iSpotFX {
public:
    enum eStarMode : int32_t { kStarMode0 = 0, kStarMode1 = 1, kStarMode2 = 2 };
    enum eState : int32_t { kSteady = 0, kFadingIn = 1, kFadingOut = 2 };

    // The texture of a player's avatar picture for the mode-2 ring (-1:
    // none, plain squares); the game installs the characters' look-up.
    static inline int (*sAvatarTexture)(int32_t player) = nullptr;

    static constexpr int32_t kStars = 2;
    static constexpr int32_t kMiniStars = 12;
    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr float kFadeTime = 2.0f;
    static constexpr float kPopTime = 0.72794235f;
    static constexpr float kOvershoot = 5.685557f;
    static constexpr float kBaseSize = 66.97688f;
    static constexpr float kRestHeight = 30.511518f;
    static constexpr float kRestAlpha = 0.7592082f;
    static constexpr float kFastSpin = 4.1850405f;
    static constexpr float kRingSpin = 2.0f;
    static constexpr float kPhaseStep = 0.0074201417f;
    static constexpr uint32_t kBandKey = 180;
    static constexpr uint32_t kDecalKey = 200;
    static constexpr uint32_t kMiniStarKey = 160;
    static constexpr int32_t kBandTexture = 30;
    static constexpr int32_t kDecalTexture = 29;
    static constexpr int32_t kBandVertices = 22;

    struct tSpotStar {
        bool active = false;
        bool onTarget = false;
        float timer = 0.0f;
        float baseSize = kBaseSize;
        float angle = 0.0f;
        float ringAngle = 0.0f;
        float spin = 1.0f;
        float height = kRestHeight;
        float startHeight = kRestHeight;
        float targetHeight = kRestHeight;
        float overshoot = 1.0f;
        float startAlpha = kRestAlpha;
        float targetAlpha = kRestAlpha;
        float texturePhase = 0.0f;
        tARGB colour{1.0f, 1.0f, 1.0f, 1.0f};
        eStarMode mode = kStarMode0;
        t4Vector position{0.0f, 0.0f, 0.0f, 0.0f};
    };

    struct tSpotMiniStar {
        float halfSize = 0.0f;
        float angle = 0.0f;
        float distance = 0.0f;
    };

    cSpotFX();
    ~cSpotFX() override = default;

    void reset() override;
    void update() override;
    void render() override;

    // iSpotFX: the dance spotlight's per-dancer input.
    bool isActive(int32_t player) const override;
    void update(int32_t player, bool active, const t4Vector& position, bool onTarget, int32_t mode,
                bool singleDancer) override;

    // b at t = 0, a at t = 1.
    static float lerp(float t, float a, float b) { return b + t * (a - b); }
    // The star's model-view matrix in the next free slot of the matrix cache;
    // -1 when the cache is full.
    int32_t computeModelViewMatrix(float angle, const t4Vector& position) const;
    void renderStarSolid(int32_t matrixSlot, uint32_t player) const;
    void renderStarTexture(int32_t matrixSlot, uint32_t player) const;
    void renderMiniStars(int32_t matrixSlot, uint32_t player) const;

    eState m_state = kSteady;
    float m_stateTimer = 0.0f;
    float m_fade = 0.0f;
    tSpotStar m_stars[kStars];
    tSpotMiniStar m_miniStars[kMiniStars];

private:
    void animateStar(tSpotStar& star) const;
};
