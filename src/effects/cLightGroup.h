#pragma once

// The light-group effect: a scene effect that neither updates nor draws
// anything; the stage's light patterns (cGroupControlMan) read its tuning
// values, which the light-group tuning menu edits.

#include <cstdint>

#include "render/RenderToggles.h"

class cLightGroup final : public cVisualEffect {
public:
    // Multiplies every group's speed.
    static float m_Speed;
    // When set, the series pattern lights m_SeriesCount lights instead of
    // the group's own count.
    static int32_t m_ForceOverride;
    // The pattern the tuning menu offers (1 to 5).
    static int32_t m_PatternType;
    static int32_t m_SeriesCount;
};
