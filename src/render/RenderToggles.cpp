#include "render/RenderToggles.h"

float cRenderToggles::m_ParticleSizeScale = 1.0f;
float cRenderToggles::m_ParticleAlphaThreshold = 16.0f;
int32_t cRenderToggles::m_DisableAspectRatioAdjust = 0;
int32_t cRenderToggles::m_DisableTriStrips = 0;
int32_t cRenderToggles::m_DisableStaticEmitters = 0;
int32_t cRenderToggles::m_DisableDynamicColourEmitters = 0;
int32_t cRenderToggles::m_DisableNormalMeshes = 0;
int32_t cRenderToggles::m_DisableAdditiveMeshes = 0;
int32_t cRenderToggles::m_DisableNonFoggableMeshes = 0;
int32_t cRenderToggles::m_DisableIncidenceMeshes = 0;
int32_t cRenderToggles::m_DisableReflectiveMeshes = 0;
int32_t cRenderToggles::m_DisableCharacters = 0;
int32_t cRenderToggles::m_DisableCharactersReflection = 0;
int32_t cRenderToggles::m_DisableShadows = 0;
int32_t cRenderToggles::m_DisableDiscoBall = 0;
int32_t cRenderToggles::m_DisableStageParticles = 0;
int32_t cRenderToggles::m_DisableTokenParticles = 0;
int32_t cRenderToggles::m_DisableBlurredOverlay = 0;
int32_t cRenderToggles::m_DisableCharacterGlitter = 0;
int32_t cRenderToggles::m_DisableHUD = 0;
int32_t cRenderToggles::m_ResetStats = 0;
int32_t cRenderToggles::m_AntiAliasingEnabled = 1;
int32_t cRenderToggles::m_DisableDynamicEmitters = 0;
int32_t cRenderToggles::m_DisableLensFlares = 0;
int32_t cRenderToggles::m_EnableCharacterBox = 0;
int32_t cRenderToggles::m_DisplayRenderStats = 0;
int32_t cRenderToggles::m_DebugInfo = 0;
int32_t cRenderToggles::m_OutputHullDrawingInfo = 0;
int32_t cRenderToggles::m_DumpFrameRateStats = 0;

int32_t cVisualEffectsTest::m_Enable = 0;
int32_t cVisualEffectsTest::m_LayerId = 0;
void (*cVisualEffectsTest::sWorldPainterRender)() = nullptr;

int32_t cDepthFog::m_Enable = 1;
int32_t cDepthFog::m_OverrideWP = 0;
tARGB cDepthFog::m_Colour{1.0f, 0.462f, 0.568f, 0.741f};
float cDepthFog::m_Density = 5.0f;
float cDepthFog::m_NearPlane = 3000.0f;
float cDepthFog::m_FarPlane = 10000.0f;
int32_t cDepthFog::m_Exponent = 1;

void cRenderToggles::update() {
    if (m_ResetStats != 0) {
        m_ResetStats = 0;
    }
}

void cVisualEffectsTest::render() {
    if (sWorldPainterRender != nullptr) {
        sWorldPainterRender();
    }
}
