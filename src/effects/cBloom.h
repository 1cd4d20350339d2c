#pragma once

// The bloom. It draws nothing yet (the scene-effects manager holds it in its
// slot); its tuning values are here.

#include <cstdint>

#include "render/RenderToggles.h"

class cBloom final : public cVisualEffect {
public:
    // Which stage of the bloom to show (0 to 10).
    static int32_t m_PreviewStage;
    // Only the tuning menus edit these: the intensity comes from the painted
    // Bloom regions.
    static int32_t m_OverrideWP;
    static float m_BelinShaderIntensity;
};
