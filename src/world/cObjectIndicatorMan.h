#pragma once

// The object indicators: tall camera-facing beams at the end points of up to
// 16 tracked world splines, sized and faded by their distance to the camera
// and pulsing over time. Nothing tracks a spline yet, so it draws nothing.

#include <cstdint>

#include "core/math/ARGBColour.h"
#include "core/math/Vector2.h"
#include "core/math/Vector4.h"

class cObjectIndicatorMan {
public:
    static constexpr int32_t kMaxSplines = 16;

    cObjectIndicatorMan();
    virtual ~cObjectIndicatorMan() = default;

    void reset();
    // One game update of 1/60 s.
    void update();
    void Update(const float& dt, const tARGB& minColour, const tARGB& maxColour);
    void render();

    int32_t m_count = 0;
    tARGB m_colour;
    float m_pulsePhase = 0.0f;
    float m_uScroll = 0.0f;
    float m_vScroll = 0.0f;
    uint32_t m_splines[kMaxSplines];
};

extern const tARGB kObjectIndicatorMinColor;
extern const tARGB kObjectIndicatorMaxColor;

// Eight points (x, y) in ascending x.
const t2Vector* GetBeamGraph();
// The beam graph's y at x, held flat beyond its ends.
float BeamGraphValue(const t2Vector* graph, float x);
// Scale times the value at the horizontal distance from the camera,
// interpolated between the near and far values.
float DistanceLerp(const t4Vector& position, const float& scale, const float& nearDist,
                   const float& farDist, const float& nearValue, const float& farValue);
