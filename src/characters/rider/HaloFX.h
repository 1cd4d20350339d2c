#pragma once

#include "characters/rider/LinkedRiderFX.h"
#include "core/math/ARGBColour.h"

// The glow around a dancer's silhouette. It does nothing by itself: the
// strike's wind-up, the on-fire and the Luminaro effects switch it on for
// one frame at a time from their updates and hand it their colours.
class cHaloFX final : public cLinkedRiderFX {
public:
    void linkToRider(cRider* rider) override;
    void reset() override { m_drawThisFrame = false; }
    void update(float) override { m_drawThisFrame = false; }
    void render() override {}

    // The drivers call this after setting the flag; the last call of a frame
    // wins.
    void setup(const tARGB& colour, const tARGB& mask, float intensity, float divisor,
               float spread) {
        m_colour = colour;
        m_maskColour = mask;
        m_intensity = intensity;
        m_divisor = divisor;
        m_spread = spread;
    }
    void setDrawThisFrame() { m_drawThisFrame = true; }

    bool m_drawThisFrame = false;
    tARGB m_colour{1.0f, 1.0f, 1.0f, 1.0f};
    tARGB m_maskColour{0.0f, 1.0f, 1.0f, 1.0f};
    float m_intensity = 1.0f;
    float m_divisor = 1.0f;
    float m_spread = 1.0f;
};
