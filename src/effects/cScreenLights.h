#pragma once

// The screen flashes. They draw nothing yet (the scene-effects manager holds
// them in their slot, before the tint they will fold into); their tuning
// values are here. Times are in seconds, speeds in flashes per second.

#include <cstdint>

#include "render/RenderToggles.h"

class cScreenLights final : public cVisualEffect {
public:
    static int32_t m_Enable;
    // Cap of the colour a flash adds.
    static float m_MaxIntensity;

    // Only the tuning menus edit the rest.
    static int32_t m_Spawn;
    static float m_TintColourR;
    static float m_TintColourG;
    static float m_TintColourB;
    static float m_FillColourR;
    static float m_FillColourG;
    static float m_FillColourB;
    static float m_BrightnessVariation;
    static float m_EmitterLifeTime;
    static float m_EmitterStartDelay;
    static float m_EmmiterSpeed;
    static float m_EmmiterSpeedVariation;
    static int32_t m_unused1;
    static float m_Time_FadeIn;
    static float m_Time_FullEffect;
    static float m_Time_FadeOut;
};
