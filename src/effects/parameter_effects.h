#pragma once

// The scene effects that do no work of their own: they give the tuning values
// that the renderer, the dancer effects and the tuning menus read or edit a
// home among the effects. The depth fog, the fifth of them, lives with the
// renderer's switches (render/RenderToggles.h) because the viewports read it.

#include <cstdint>

#include "core/math/ARGBColour.h"
#include "render/RenderToggles.h"

class cCloth final : public cVisualEffect {
public:
    // Only the tuning menus edit these; no cloth code reads them.
    static int32_t m_EnableTweak;
    static int32_t m_WindResist;
    static int32_t m_NoiseResist;
    static int32_t m_LimitYMin;
    static int32_t m_LimitZMin;
    static int32_t m_LimitYMax;
    static int32_t m_LimitZMax;
    static int32_t m_EnableWindTweak;
    static float m_WindOrientation;
    static float m_WindSpeed;
    static int32_t m_EnableNoiseTweak;
    static float m_WindAmplitude;
    static float m_WindFrequency;
    static int32_t m_WindNbOctaves;
    static float m_WindPersistence;
    static float m_TurbAmplitude;
    static float m_TurbFrequency;
    static int32_t m_TurbNbOctaves;
    static float m_TurbPersistence;
    static int32_t m_OverrideOffset;
    static float m_OffsetX;
    static float m_OffsetY;
    static float m_OffsetZ;
    static int32_t m_NoRotCorrection;
    static int32_t m_DebugRender;
};

// The dancers' glitter draws only while the enable flag is set.
class cCharacterGlitterParams final : public cVisualEffect {
public:
    bool m_Enable = true;

    // Which stage of the glitter to show (0 to 2) and its intensity (0 to 255).
    static int32_t m_PreviewStage;
    static int32_t m_Intensity;
};

class cCharacterIrradiance final : public cVisualEffect {
public:
    // Only the tuning menus edit these: the dancers take their light from the
    // painted Character regions.
    static int32_t m_OverrideWP;
    static tARGB m_Color;
    static float m_CelShadingContribution;
};

// The dancers' shadows draw only while the enable flag is set.
class cShadow final : public cVisualEffect {
public:
    bool m_Enable = true;

    // Shows the shadow texture on screen.
    static int32_t m_Preview;
    static int32_t m_ForceBlobsAlways;
    static int32_t m_ForceBlobsInMultiplayer;
};
