#pragma once

// Scene-effect base defaults, the static render switches the drawing code
// reads, and the depth-fog settings the viewports take their fog from.

#include <cstdint>

#include "core/math/ARGBColour.h"

class cVisualEffect {
public:
    virtual ~cVisualEffect() = default;
    virtual void update() {}
    virtual void render() {}
    virtual void deferredRender() {}
    virtual void reset() {}
};

class cRenderToggles : public cVisualEffect {
public:
    void update() override;

    static float m_ParticleSizeScale;
    static float m_ParticleAlphaThreshold;
    static int32_t m_DisableAspectRatioAdjust;
    static int32_t m_DisableTriStrips;
    static int32_t m_DisableStaticEmitters;
    static int32_t m_DisableDynamicColourEmitters;
    static int32_t m_DisableNormalMeshes;
    static int32_t m_DisableAdditiveMeshes;
    static int32_t m_DisableNonFoggableMeshes;
    static int32_t m_DisableIncidenceMeshes;
    static int32_t m_DisableReflectiveMeshes;
    static int32_t m_DisableCharacters;
    static int32_t m_DisableCharactersReflection;
    static int32_t m_DisableShadows;
    static int32_t m_DisableDiscoBall;
    static int32_t m_DisableStageParticles;
    static int32_t m_DisableTokenParticles;
    static int32_t m_DisableBlurredOverlay;
    static int32_t m_DisableCharacterGlitter;
    static int32_t m_DisableHUD;
    static int32_t m_ResetStats;
    static int32_t m_AntiAliasingEnabled;
    static int32_t m_DisableDynamicEmitters;
    static int32_t m_DisableLensFlares;
    static int32_t m_EnableCharacterBox;
    static int32_t m_DisplayRenderStats;
    static int32_t m_DebugInfo;
    static int32_t m_OutputHullDrawingInfo;
    static int32_t m_DumpFrameRateStats;
};

class cVisualEffectsTest : public cVisualEffect {
public:
    void update() override {}
    // Debug-draws the world painter's regions while enabled; the world
    // painter installs its drawing hook when it exists.
    void render() override;

    static int32_t m_Enable;
    static int32_t m_LayerId;
    static void (*sWorldPainterRender)();
};

// The depth fog is a parameter holder among the scene effects: the scene-effects
// manager copies the painted fog of each view into these unless m_OverrideWP
// is set, and the viewports read them.
class cDepthFog : public cVisualEffect {
public:
    static int32_t m_Enable;
    static int32_t m_OverrideWP;
    static tARGB m_Colour;
    static float m_Density;
    static float m_NearPlane;
    static float m_FarPlane;
    static int32_t m_Exponent;
};
