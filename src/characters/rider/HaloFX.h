#pragma once

// The glow around a dancer's silhouette. It does nothing by itself: the
// strike's wind-up, the on-fire and the Luminaro effects switch it on for
// one frame at a time from their updates and hand it their colours. Each
// frame it is on, the dancer is drawn once more in white, that part of the
// frame is copied into a half-size texture (and cleared to black), and the
// copy comes back blurred and tinted over the dancer, rising from the feet
// by the intensity, with an optional tinted mask over the whole rectangle.

#include <cstdint>

#include "characters/rider/LinkedRiderFX.h"
#include "core/math/ARGBColour.h"
#include "render/ngc_graphics_man.h"

class cHaloFX final : public cLinkedRiderFX {
public:
    static constexpr int32_t kGrabTexelFormat = 1;
    static constexpr int32_t kGlowTaps = 5;

    cHaloFX() = default;
    ~cHaloFX();
    cHaloFX(const cHaloFX&) = delete;
    cHaloFX& operator=(const cHaloFX&) = delete;

    // Creates the half-screen grab texture on the first link.
    void linkToRider(cRider* rider) override;
    void reset() override { m_drawThisFrame = false; }
    // Runs before its drivers in the dancer's order, so a frame without a
    // driver draws nothing.
    void update(float) override { m_drawThisFrame = false; }
    void render() override;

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

    // The screen rectangle of the silhouette, in whole even pixels inside
    // the screen, and the depth the glow is drawn at; false when the model
    // has none this frame.
    struct tHaloRect {
        int32_t left, top, right, bottom;
        float depth;
    };
    bool screenRectangle(tHaloRect& out) const;
    // The mask is drawn while it is visible and darker than white.
    bool drawsMask() const;
    // The glow's quad over the rectangle (screen pixels, five texture taps
    // per corner), rising from the bottom by the intensity.
    struct tGlowCorner {
        float x, y, z;
        float uv[kGlowTaps][2];
    };
    void glowQuad(const tHaloRect& rect, tGlowCorner out[4]) const;

    bool m_drawThisFrame = false;
    tARGB m_colour{1.0f, 1.0f, 1.0f, 1.0f};
    tARGB m_maskColour{0.0f, 1.0f, 1.0f, 1.0f};
    float m_intensity = 1.0f;
    float m_divisor = 1.0f;
    float m_spread = 1.0f;
    uint32_t m_grabWidth = 0;
    uint32_t m_grabHeight = 0;
    tScreenGrabHandle m_grab;

private:
    void queueSilhouette(cNGCGraphicsMan& man, int32_t peep) const;
    void queueCopy(cNGCGraphicsMan& man, const tHaloRect& rect, int32_t peep) const;
    void queueGlow(cNGCGraphicsMan& man, const tHaloRect& rect) const;
    void queueMask(cNGCGraphicsMan& man, const tHaloRect& rect) const;
};
