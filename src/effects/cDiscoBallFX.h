#pragma once

// Glints around the stage's disco ball: a fixed set of sprites, each waiting
// a random time and then blinking again and again, every blink a short sine
// pulse of brightness at a new random point on a sphere around the ball
// while the sprite spins. The ball is found by name each frame; stages
// without one show nothing.

#include <cstdint>

#include "core/math/Vector4.h"
#include "render/RenderToggles.h"

class cDiscoBallFX final : public cVisualEffect {
public:
    static constexpr int32_t kMaxGlitters = 100;
    static constexpr float kRadius = 37.0f;
    static constexpr float kSpinTicks = 300.0f;
    static constexpr uint32_t kSortKey = 30;
    static constexpr int32_t kTextureSlot = 14;
    static constexpr const char* kBallName = "di_discoBall";

    struct tGlitter {
        float phase = 0.0f;
        int32_t frame = 0;
        int32_t startDelay = 0;
        int32_t delayCounter = 0;
        bool needsNewPosition = true;
        t4Vector offset{0.0f, 0.0f, 0.0f, 0.0f};
        float brightness = 0.0f;
        float phaseOffset = 0.0f;
        int32_t size = 0;
    };

    cDiscoBallFX();
    ~cDiscoBallFX() override = default;

    void update() override;
    void render() override;

    void ResetGlitterData();
    void TickDiscoBallSprites();
    void RenderDiscoBallGlitter();
    // The sprites around a ball centred at `centre`.
    void RenderGlitterAround(const t4Vector& centre);

    // The brightness of a blink's frame: sin(π × frame / length) by the
    // engine's quick sine.
    static float BlinkBrightness(int32_t frame, int32_t length);

    tGlitter m_glitters[kMaxGlitters];
    int32_t m_count = 40;
    int32_t m_blinkLength = 10;
    bool m_randomPhaseOffsets = false;
    bool m_randomSizes = true;
    int32_t m_smallestSize = 10;
    int32_t m_largestSize = 20;
};
