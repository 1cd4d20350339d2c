#pragma once

// The light-group effect's tuning values. The effect itself belongs to the
// visual effects and neither updates nor draws anything; the stage's light
// patterns read these.

#include <cstdint>

class cLightGroup {
public:
    // Multiplies every group's speed.
    static float m_Speed;
    // When set, the series pattern lights m_SeriesCount lights instead of
    // the group's own count.
    static int32_t m_ForceOverride;
    static int32_t m_SeriesCount;
};
