#pragma once

// The screen wash of the top flourish level. Each player's Luminaro effect
// hands over its tint every update (white meaning none); this effect draws
// the darker of the two tints over the whole screen, with small stars
// crossing it from the bottom edge to the top, brighter the further the
// tint has gone towards the tuned Luminaro tint.

#include <cstdint>

#include "core/math/ARGBColour.h"
#include "core/math/Vector2.h"
#include "render/DrawState.h"
#include "render/RenderToggles.h"

class cLuminaroTintFX final : public cVisualEffect {
public:
    static constexpr int32_t kPlayers = 2;
    static constexpr int32_t kStars = 30;
    static constexpr uint32_t kSpawnFrames = 8;
    static constexpr int32_t kStarSlot = 37;

    struct tTintStar {
        bool active = false;
        float halfSize = 0.0f;
        float speed = 0.0f;
        t2Vector position{0.0f, 0.0f};
    };

    cLuminaroTintFX();
    ~cLuminaroTintFX() override = default;

    void update() override;
    void render() override;
    void reset() override;

    // Players 0 and 1 only: the tint of any other dancer is dropped.
    void setPlayerTintColor(const tARGB& colour, unsigned int player);

    // The tint drawn: player 0's unless player 1's is darker.
    const tARGB& chosenTint() const;
    // How far a tint has gone from white towards the tuned tint: 0 for
    // white, 1 for the tuned tint; 0 when the tuned tint is not darker than
    // white.
    static float AlphaScale(const tARGB& tint);
    // The star pass's alpha byte, clamped to 0-255.
    static uint8_t StarAlpha(float alphaScale);
    // Half-size and speed of a star from its first draw.
    static float StarHalfSize(float draw);
    static float StarSpeed(float halfSize);

    void renderTint(const tARGB& colour);
    void renderStars(float alphaScale);

    uint32_t m_lastFrame = 0;
    uint32_t m_nextSpawnFrame = 0;
    tARGB m_tints[kPlayers];
    sDrawState m_tintState;
    sDrawState m_starState;
    tTintStar m_stars[kStars];
};
