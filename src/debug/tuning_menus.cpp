#include "debug/tuning_menus.h"

#include <cstring>
#include <initializer_list>

#include "effects/cBloom.h"
#include "effects/cLightGroup.h"
#include "effects/cScreenLights.h"
#include "effects/cScreenTint.h"
#include "effects/cStageParticles.h"
#include "effects/cTokenParticles.h"
#include "effects/parameter_effects.h"
#include "render/RenderToggles.h"

cRenderTogglesMenu::cRenderTogglesMenu()
    : m_Title("Render Toggles Menu"),
      m_Space(kTitleSpace),
      m_DisplayRenderStats(0, &cRenderToggles::m_DisplayRenderStats, 0, 1, "Display Render Stats"),
      m_ResetStats(1, &cRenderToggles::m_ResetStats, 0, 1, "Reset Stats"),
      m_EnableCharacterBox(2, &cRenderToggles::m_EnableCharacterBox, 0, 1, "Show Character BBoxes"),
      m_DisableTriStrips(3, &cRenderToggles::m_DisableTriStrips, 0, 3, "Disable Tri Strips"),
      m_DisableNormalMeshes(4, &cRenderToggles::m_DisableNormalMeshes, 0, 1,
                            "Disable Normal Meshes"),
      m_DisableAdditiveMeshes(5, &cRenderToggles::m_DisableAdditiveMeshes, 0, 1,
                              "Disable Additive Meshes"),
      m_DisableNonFoggableMeshes(6, &cRenderToggles::m_DisableNonFoggableMeshes, 0, 1,
                                 "Disable Non-Fog Meshes"),
      m_DisableIncidenceMeshes(7, &cRenderToggles::m_DisableIncidenceMeshes, 0, 1,
                               "Disable Incidence Meshes"),
      m_DisableReflectiveMeshes(8, &cRenderToggles::m_DisableReflectiveMeshes, 0, 1,
                                "Disable Reflective Meshes"),
      m_DisableStaticEmitters(9, &cRenderToggles::m_DisableStaticEmitters, 0, 1,
                              "Disable Static Emitters"),
      m_DisableDynamicEmitters(10, &cRenderToggles::m_DisableDynamicEmitters, 0, 1,
                               "Disable Dynamic Emitters"),
      m_DisableDynamicColourEmitters(11, &cRenderToggles::m_DisableDynamicColourEmitters, 0, 1,
                                     "Disable Dynamic Colour Emitters"),
      m_DisableStageParticles(12, &cRenderToggles::m_DisableStageParticles, 0, 1,
                              "Disable Stage Particles"),
      m_DisableTokenParticles(13, &cRenderToggles::m_DisableTokenParticles, 0, 1,
                              "Disable Token Particles"),
      m_DisableBlurredOverlay(14, &cRenderToggles::m_DisableBlurredOverlay, 0, 1,
                              "Disable Blurred Overlay"),
      m_DisableLensFlares(15, &cRenderToggles::m_DisableLensFlares, 0, 1, "Disable Lens Flares"),
      m_DisableCharacters(16, &cRenderToggles::m_DisableCharacters, 0, 1, "Disable Characters"),
      m_DisableCharactersReflection(17, &cRenderToggles::m_DisableCharactersReflection, 0, 1,
                                    "Disable Characters Reflection"),
      m_DisableCharacterGlitter(18, &cRenderToggles::m_DisableCharacterGlitter, 0, 1,
                                "Disable Character Glitter"),
      m_DisableShadows(19, &cRenderToggles::m_DisableShadows, 0, 1, "Disable Shadows"),
      m_DisableDiscoBall(20, &cRenderToggles::m_DisableDiscoBall, 0, 1, "Disable Disco Ball"),
      m_DisableHUD(21, &cRenderToggles::m_DisableHUD, 0, 1, "Disable HUD elements"),
      m_ParticleAlphaThreshold(22, &cRenderToggles::m_ParticleAlphaThreshold, 0.0f, 128.0f,
                               "Particle Alpha Threshold"),
      m_ParticleSizeScale(23, &cRenderToggles::m_ParticleSizeScale, 1.0f, 2000.0f,
                          "Particle Size Scale"),
      m_DebugInfo(24, &cRenderToggles::m_DebugInfo, 0, 1, "Enable Build Info"),
      m_DisableAspectRatioAdjust(25, &cRenderToggles::m_DisableAspectRatioAdjust, 0, 1,
                                 "Disable 16:9 Aspect Ratio Adjustment"),
      m_OutputHullDrawingInfo(26, &cRenderToggles::m_OutputHullDrawingInfo, 0, 1,
                              "Hulls with content rendered"),
      m_DumpFrameRateStats(27, &cRenderToggles::m_DumpFrameRateStats, 0, 1,
                           "Dumps the Low FPS stats"),
      m_AntiAliasingEnabled(28, &cRenderToggles::m_AntiAliasingEnabled, 0, 1,
                            "Anti Aliasing toggle") {
    for (cMenuItem* item : std::initializer_list<cMenuItem*>{&m_Title,
                                                             &m_Space,
                                                             &m_DisplayRenderStats,
                                                             &m_ResetStats,
                                                             &m_EnableCharacterBox,
                                                             &m_DisableTriStrips,
                                                             &m_DisableNormalMeshes,
                                                             &m_DisableAdditiveMeshes,
                                                             &m_DisableNonFoggableMeshes,
                                                             &m_DisableIncidenceMeshes,
                                                             &m_DisableReflectiveMeshes,
                                                             &m_DisableStaticEmitters,
                                                             &m_DisableDynamicEmitters,
                                                             &m_DisableDynamicColourEmitters,
                                                             &m_DisableStageParticles,
                                                             &m_DisableTokenParticles,
                                                             &m_DisableBlurredOverlay,
                                                             &m_DisableLensFlares,
                                                             &m_DisableCharacters,
                                                             &m_DisableCharactersReflection,
                                                             &m_DisableCharacterGlitter,
                                                             &m_DisableShadows,
                                                             &m_DisableDiscoBall,
                                                             &m_DisableHUD,
                                                             &m_ParticleAlphaThreshold,
                                                             &m_ParticleSizeScale,
                                                             &m_DebugInfo,
                                                             &m_DisableAspectRatioAdjust,
                                                             &m_OutputHullDrawingInfo,
                                                             &m_DumpFrameRateStats,
                                                             &m_AntiAliasingEnabled}) {
        addItem(item, -1);
    }
}

cRenderTogglesMenu::~cRenderTogglesMenu() {
    remAllItems();
}

void cRenderTogglesMenu::onGainFocus(cMenuSys* menuSys) {
    cMenu::onGainFocus(menuSys);
}

void cRenderTogglesMenu::onLoseFocus() {
    cMenu::onLoseFocus();
}

cVisualEffectsTestMenu::cVisualEffectsTestMenu()
    : m_Title("Visual Effects Test Menu"),
      m_Space(kTitleSpace),
      m_Enable(0, &cVisualEffectsTest::m_Enable, 0, 1, "World Painter Display Enable"),
      m_LayerId(1, &cVisualEffectsTest::m_LayerId, 0, 100, "World Painter LayerId") {
    for (cMenuItem* item :
         std::initializer_list<cMenuItem*>{&m_Title, &m_Space, &m_Enable, &m_LayerId}) {
        addItem(item, -1);
    }
}

cVisualEffectsTestMenu::~cVisualEffectsTestMenu() {
    remAllItems();
}

void cVisualEffectsTestMenu::onGainFocus(cMenuSys* menuSys) {
    cMenu::onGainFocus(menuSys);
}

void cVisualEffectsTestMenu::onLoseFocus() {
    cMenu::onLoseFocus();
}

cStageParticlesMenu::cStageParticlesMenu()
    : m_Title("Stage Particles Menu"),
      m_Space(kTitleSpace),
      m_StageParticlesUnused(0, &cStageParticles::m_Unused, 0, 0, "Unused") {
    for (cMenuItem* item :
         std::initializer_list<cMenuItem*>{&m_Title, &m_Space, &m_StageParticlesUnused}) {
        addItem(item, -1);
    }
}

cStageParticlesMenu::~cStageParticlesMenu() {
    remAllItems();
}

void cStageParticlesMenu::onGainFocus(cMenuSys* menuSys) {
    cMenu::onGainFocus(menuSys);
}

void cStageParticlesMenu::onLoseFocus() {
    cMenu::onLoseFocus();
}

cTokenParticlesMenu::cTokenParticlesMenu()
    : m_Title("Token Particles Menu"),
      m_Space(kTitleSpace),
      m_TokenParticlesUnused(0, &cTokenParticles::m_Unused, 0, 0, "Unused") {
    for (cMenuItem* item :
         std::initializer_list<cMenuItem*>{&m_Title, &m_Space, &m_TokenParticlesUnused}) {
        addItem(item, -1);
    }
}

cTokenParticlesMenu::~cTokenParticlesMenu() {
    remAllItems();
}

void cTokenParticlesMenu::onGainFocus(cMenuSys* menuSys) {
    cMenu::onGainFocus(menuSys);
}

void cTokenParticlesMenu::onLoseFocus() {
    cMenu::onLoseFocus();
}

cLightGroupMenu::cLightGroupMenu()
    : m_Title("Light Groups Menu"),
      m_Space(kTitleSpace),
      m_Speed(0, &cLightGroup::m_Speed, 0.0f, 100.0f, "Speed Multiplier"),
      m_ForceOverride(1, &cLightGroup::m_ForceOverride, 0, 1, "Enable Override"),
      m_PatternType(2, &cLightGroup::m_PatternType, 1, 5,
                    "- Pattern Type (0110,Series,RndBin,RndCrazy,CrwdFlash)"),
      m_SeriesCount(3, &cLightGroup::m_SeriesCount, 0, 255, "- Lit Lights in Series") {
    for (cMenuItem* item : std::initializer_list<cMenuItem*>{
             &m_Title, &m_Space, &m_Speed, &m_ForceOverride, &m_PatternType, &m_SeriesCount}) {
        addItem(item, -1);
    }
}

cLightGroupMenu::~cLightGroupMenu() {
    remAllItems();
}

void cLightGroupMenu::onGainFocus(cMenuSys* menuSys) {
    cMenu::onGainFocus(menuSys);
}

void cLightGroupMenu::onLoseFocus() {
    cMenu::onLoseFocus();
}

cClothMenu::cClothMenu()
    : m_Title("Cloth Animation Menu"),
      m_Space(kTitleSpace),
      m_EnableTweak(0, &cCloth::m_EnableTweak, 0, 1, "Enable Cloth Tweak"),
      m_WindResist(1, &cCloth::m_WindResist, 0, 100, "   Wind Resistance"),
      m_NoiseResist(2, &cCloth::m_NoiseResist, 0, 100, "   Noise Resistance"),
      m_LimitYMin(3, &cCloth::m_LimitYMin, 0, 128, "   Min Limit Y"),
      m_LimitZMin(4, &cCloth::m_LimitZMin, 0, 128, "   Min Limit Z"),
      m_LimitYMax(5, &cCloth::m_LimitYMax, 0, 128, "   Max Limit Y"),
      m_LimitZMax(6, &cCloth::m_LimitZMax, 0, 128, "   Max Limit Z"),
      m_EnableWindTweak(7, &cCloth::m_EnableWindTweak, 0, 1, "Enable Wind Tweak "),
      m_WindOrientation(8, &cCloth::m_WindOrientation, -180.0f, 180.0f, "   Orientation"),
      m_WindSpeed(9, &cCloth::m_WindSpeed, 0.0f, 1000.0f, "   Speed"),
      m_EnableNoiseTweak(10, &cCloth::m_EnableNoiseTweak, 0, 1, "Enable Noise Function Tweak "),
      m_WindAmplitude(11, &cCloth::m_WindAmplitude, 0.0f, 1.0f, "   Wind Noise Amplitude"),
      m_WindFrequency(12, &cCloth::m_WindFrequency, 0.0f, 16.0f, "   Wind Noise Frequency"),
      m_WindNbOctaves(13, &cCloth::m_WindNbOctaves, 0, 6, "   Wind Noise Variation"),
      m_WindPersistence(14, &cCloth::m_WindPersistence, 0.0f, 1.0f, "   Wind Noise Persistence"),
      m_TurbAmplitude(15, &cCloth::m_TurbAmplitude, 0.0f, 2.0f, "   Turbulence Noise Amplitude"),
      m_TurbFrequency(16, &cCloth::m_TurbFrequency, 0.0f, 16.0f, "   Turbulence Noise Frequency"),
      m_TurbNbOctaves(17, &cCloth::m_TurbNbOctaves, 0, 6, "   Turbulence Noise Variation"),
      m_TurbPersistence(18, &cCloth::m_TurbPersistence, 0.0f, 1.0f,
                        "   Turbulence Noise Persistence"),
      m_OverrideOffset(19, &cCloth::m_OverrideOffset, 0, 1, "Override Offset"),
      m_OffsetX(20, &cCloth::m_OffsetX, -100.0f, 100.0f, "   Offset X"),
      m_OffsetY(21, &cCloth::m_OffsetY, -100.0f, 100.0f, "   Offset Y"),
      m_OffsetZ(22, &cCloth::m_OffsetZ, -100.0f, 100.0f, "   Offset Z"),
      m_NoRotCorrection(23, &cCloth::m_NoRotCorrection, 0, 1, "   Disable Rotation Correction"),
      m_DebugRender(24, &cCloth::m_DebugRender, 0, 1, "Enable Debug Render") {
    for (cMenuItem* item : std::initializer_list<cMenuItem*>{&m_Title,
                                                             &m_Space,
                                                             &m_EnableTweak,
                                                             &m_WindResist,
                                                             &m_NoiseResist,
                                                             &m_LimitYMin,
                                                             &m_LimitZMin,
                                                             &m_LimitYMax,
                                                             &m_LimitZMax,
                                                             &m_EnableWindTweak,
                                                             &m_WindOrientation,
                                                             &m_WindSpeed,
                                                             &m_EnableNoiseTweak,
                                                             &m_WindAmplitude,
                                                             &m_WindFrequency,
                                                             &m_WindNbOctaves,
                                                             &m_WindPersistence,
                                                             &m_TurbAmplitude,
                                                             &m_TurbFrequency,
                                                             &m_TurbNbOctaves,
                                                             &m_TurbPersistence,
                                                             &m_OverrideOffset,
                                                             &m_OffsetX,
                                                             &m_OffsetY,
                                                             &m_OffsetZ,
                                                             &m_NoRotCorrection,
                                                             &m_DebugRender}) {
        addItem(item, -1);
    }
}

cClothMenu::~cClothMenu() {
    remAllItems();
}

void cClothMenu::onGainFocus(cMenuSys* menuSys) {
    cMenu::onGainFocus(menuSys);
}

void cClothMenu::onLoseFocus() {
    cMenu::onLoseFocus();
}

cBloomMenu::cBloomMenu()
    : m_Title("Bloom Menu"),
      m_Space(kTitleSpace),
      m_OverrideWP(0, &cBloom::m_OverrideWP, 0, 1, "Override World Painter"),
      m_BelinShaderIntensity(1, &cBloom::m_BelinShaderIntensity, 0.0f, 1.0f,
                             "Belin Shader Intensity"),
      m_PreviewStage(2, &cBloom::m_PreviewStage, 0, 10, "Preview Stage") {
    for (cMenuItem* item : std::initializer_list<cMenuItem*>{
             &m_Title, &m_Space, &m_OverrideWP, &m_BelinShaderIntensity, &m_PreviewStage}) {
        addItem(item, -1);
    }
}

cBloomMenu::~cBloomMenu() {
    remAllItems();
}

void cBloomMenu::onGainFocus(cMenuSys* menuSys) {
    cMenu::onGainFocus(menuSys);
}

void cBloomMenu::onLoseFocus() {
    cMenu::onLoseFocus();
}

cCharacterGlitterParamsMenu::cCharacterGlitterParamsMenu()
    : m_Title("Character Glitter Menu"),
      m_Space(kTitleSpace),
      m_PreviewStage(0, &cCharacterGlitterParams::m_PreviewStage, 0, 2, "Preview Stage"),
      m_Intensity(1, &cCharacterGlitterParams::m_Intensity, 0, 255, "Intensity") {
    for (cMenuItem* item :
         std::initializer_list<cMenuItem*>{&m_Title, &m_Space, &m_PreviewStage, &m_Intensity}) {
        addItem(item, -1);
    }
}

cCharacterGlitterParamsMenu::~cCharacterGlitterParamsMenu() {
    remAllItems();
}

void cCharacterGlitterParamsMenu::onGainFocus(cMenuSys* menuSys) {
    cMenu::onGainFocus(menuSys);
}

void cCharacterGlitterParamsMenu::onLoseFocus() {
    cMenu::onLoseFocus();
}

cCharacterIrradianceMenu::cCharacterIrradianceMenu()
    : m_Title("Character Irradiance Menu"),
      m_Space(kTitleSpace),
      m_OverrideWP(0, &cCharacterIrradiance::m_OverrideWP, 0, 1, "Override World Painter"),
      m_Color(1, "Color", &cCharacterIrradiance::m_Color),
      m_CelShadingContribution(2, &cCharacterIrradiance::m_CelShadingContribution, 0.0f, 1.0f,
                               "Cel Shading Contribution") {
    for (cMenuItem* item : std::initializer_list<cMenuItem*>{&m_Title, &m_Space, &m_OverrideWP,
                                                             &m_Color, &m_CelShadingContribution}) {
        addItem(item, -1);
    }
}

cCharacterIrradianceMenu::~cCharacterIrradianceMenu() {
    remAllItems();
}

void cCharacterIrradianceMenu::onGainFocus(cMenuSys* menuSys) {
    cMenu::onGainFocus(menuSys);
}

void cCharacterIrradianceMenu::onLoseFocus() {
    cMenu::onLoseFocus();
}

cDepthFogMenu::cDepthFogMenu()
    : m_Title("Depth Fog Menu"),
      m_Space(kTitleSpace),
      m_Enable(0, &cDepthFog::m_Enable, 0, 1, "Enable"),
      m_OverrideWP(1, &cDepthFog::m_OverrideWP, 0, 1, "Override World Painter"),
      m_NearPlane(2, &cDepthFog::m_NearPlane, 1.0f, 100000.0f, "Near Plane"),
      m_FarPlane(3, &cDepthFog::m_FarPlane, 1.0f, 100000.0f, "Far Plane"),
      m_Exponent(4, &cDepthFog::m_Exponent, 0, 2, "Exponent"),
      m_Density(5, &cDepthFog::m_Density, 0.0f, 100.0f, "Density"),
      m_Colour(6, "Colour", &cDepthFog::m_Colour) {
    for (cMenuItem* item : std::initializer_list<cMenuItem*>{
             &m_Title, &m_Space, &m_Enable, &m_OverrideWP, &m_NearPlane, &m_FarPlane, &m_Exponent,
             &m_Density, &m_Colour}) {
        addItem(item, -1);
    }
}

cDepthFogMenu::~cDepthFogMenu() {
    remAllItems();
}

void cDepthFogMenu::onGainFocus(cMenuSys* menuSys) {
    cMenu::onGainFocus(menuSys);
}

void cDepthFogMenu::onLoseFocus() {
    cMenu::onLoseFocus();
}

cScreenLightsMenu::cScreenLightsMenu()
    : m_Title("ScreenLights Menu"),
      m_Space(kTitleSpace),
      m_Enable(0, &cScreenLights::m_Enable, 0, 1, "ENABLE"),
      m_MaxIntensity(1, &cScreenLights::m_MaxIntensity, 0.0f, 2.0f, "  Max Intensity"),
      m_Spawn(2, &cScreenLights::m_Spawn, 0, 1, "SPAWN ONE"),
      m_TintColourR(3, &cScreenLights::m_TintColourR, 0.0f, 1.0f, "  Red Tint   (TintColourR)"),
      m_TintColourG(4, &cScreenLights::m_TintColourG, 0.0f, 1.0f, "  Green Tint (TintColourG)"),
      m_TintColourB(5, &cScreenLights::m_TintColourB, 0.0f, 1.0f, "  Blue Tint  (TintColourB)"),
      m_FillColourR(6, &cScreenLights::m_FillColourR, 0.0f, 1.0f, "  Red Fill   (FillColourR)"),
      m_FillColourG(7, &cScreenLights::m_FillColourG, 0.0f, 1.0f, "  Green Fill (FillColourG)"),
      m_FillColourB(8, &cScreenLights::m_FillColourB, 0.0f, 1.0f, "  Blue Fill  (FillColourB)"),
      m_BrightnessVariation(9, &cScreenLights::m_BrightnessVariation, 0.0f, 1.0f,
                            "  Brightness Variation"),
      m_EmitterLifeTime(10, &cScreenLights::m_EmitterLifeTime, 0.0f, 100.0f,
                        "  Emitter life time (sec)"),
      m_EmitterStartDelay(11, &cScreenLights::m_EmitterStartDelay, 0.0f, 100.0f,
                          "  Emitter Start delay (sec)"),
      m_EmmiterSpeed(12, &cScreenLights::m_EmmiterSpeed, 0.0f, 100.0f,
                     "  Emitter speed (flashes/sec)"),
      m_EmmiterSpeedVariation(13, &cScreenLights::m_EmmiterSpeedVariation, 0.0f, 100.0f,
                              "  Emitter speed variation"),
      m_Unused1(14, &cScreenLights::m_unused1, 0, 0, "FLASH PARTICLE PARAM"),
      m_Time_FadeIn(15, &cScreenLights::m_Time_FadeIn, 0.0f, 10.0f, "  Fade IN Time"),
      m_Time_FullEffect(16, &cScreenLights::m_Time_FullEffect, 0.0f, 10.0f, "  Full Effect Time"),
      m_Time_FadeOut(17, &cScreenLights::m_Time_FadeOut, 0.0f, 10.0f, "  Fade OUT Time") {
    for (cMenuItem* item :
         std::initializer_list<cMenuItem*>{&m_Title,           &m_Space,
                                           &m_Enable,          &m_MaxIntensity,
                                           &m_Spawn,           &m_TintColourR,
                                           &m_TintColourG,     &m_TintColourB,
                                           &m_FillColourR,     &m_FillColourG,
                                           &m_FillColourB,     &m_BrightnessVariation,
                                           &m_EmitterLifeTime, &m_EmitterStartDelay,
                                           &m_EmmiterSpeed,    &m_EmmiterSpeedVariation,
                                           &m_Unused1,         &m_Time_FadeIn,
                                           &m_Time_FullEffect, &m_Time_FadeOut}) {
        addItem(item, -1);
    }
}

cScreenLightsMenu::~cScreenLightsMenu() {
    remAllItems();
}

void cScreenLightsMenu::onGainFocus(cMenuSys* menuSys) {
    cMenu::onGainFocus(menuSys);
}

void cScreenLightsMenu::onLoseFocus() {
    cMenu::onLoseFocus();
}

cScreenTintMenu::cScreenTintMenu()
    : m_Title("Screen Tint Menu"),
      m_Space(kTitleSpace),
      m_Enable(0, &cScreenTint::m_Enable, 0, 1, "Enable"),
      m_OverrideWP(1, &cScreenTint::m_OverrideWP, 0, 1, "Override World Painter"),
      m_DisplayValues(2, &cScreenTint::m_DisplayValues, 0, 1, "Display Values"),
      m_ColourR(3, &cScreenTint::m_ColourR, 0.0f, 2.0f, "Tint Red"),
      m_ColourG(4, &cScreenTint::m_ColourG, 0.0f, 2.0f, "Tint Green"),
      m_ColourB(5, &cScreenTint::m_ColourB, 0.0f, 2.0f, "Tint Blue"),
      m_FillR(6, &cScreenTint::m_FillR, 0.0f, 1.0f, "Fill Red"),
      m_FillG(7, &cScreenTint::m_FillG, 0.0f, 1.0f, "Fill Green"),
      m_FillB(8, &cScreenTint::m_FillB, 0.0f, 1.0f, "Fill Blue"),
      m_XNColourR(9, &cScreenTint::m_XNColourR, 0.0f, 2.0f, "XN Tint Red"),
      m_XNColourG(10, &cScreenTint::m_XNColourG, 0.0f, 2.0f, "XN Tint Green"),
      m_XNColourB(11, &cScreenTint::m_XNColourB, 0.0f, 2.0f, "XN Tint Blue"),
      m_XNLerp(12, &cScreenTint::m_XNLerp, 0.0f, 2.0f, "XN Lerp"),
      m_LightningEnable(13, &cScreenTint::m_LightningEnable, 0, 1, "Enable Lightning"),
      m_FrameId(14, &cScreenTint::m_FrameId, -1, 1000, "Frame Id"),
      m_LightningChance(15, &cScreenTint::m_LightningChance, 0.0f, 1.0f, "Lightning Chance"),
      m_LightningFadeIn(16, &cScreenTint::m_LightningFadeIn, 0, 600, "Flash Fade In"),
      m_LightningFadeOut(17, &cScreenTint::m_LightningFadeOut, 0, 600, "Flash Sustain"),
      m_LightningFadeIn2(18, &cScreenTint::m_LightningFadeIn2, 0, 600, "Inverse Duration"),
      m_LightningFadeIn3(19, &cScreenTint::m_LightningFadeIn3, 0, 600, "Recover Fade In"),
      m_LightningScale(20, &cScreenTint::m_LightningScale, 0.0f, 2.0f, "Flash Scale"),
      m_LightningScale2(21, &cScreenTint::m_LightningScale2, 0.0f, 2.0f, "Inverse Scale"),
      m_LightningScale3(22, &cScreenTint::m_LightningScale3, 0.0f, 2.0f, "Recover Scale"),
      m_LightningColourR(23, &cScreenTint::m_LightningColourR, 0.0f, 2.0f, "Flash Tint Red"),
      m_LightningColourG(24, &cScreenTint::m_LightningColourG, 0.0f, 2.0f, "Flash Tint Green"),
      m_LightningColourB(25, &cScreenTint::m_LightningColourB, 0.0f, 2.0f, "Flash Tint Blue"),
      m_LightningColour2R(26, &cScreenTint::m_LightningColour2R, 0.0f, 2.0f, "Inverse Tint Red"),
      m_LightningColour2G(27, &cScreenTint::m_LightningColour2G, 0.0f, 2.0f, "Inverse Tint Green"),
      m_LightningColour2B(28, &cScreenTint::m_LightningColour2B, 0.0f, 2.0f, "Inverse Tint Blue"),
      m_LightningColour3R(29, &cScreenTint::m_LightningColour3R, 0.0f, 2.0f, "Recover Tint Red"),
      m_LightningColour3G(30, &cScreenTint::m_LightningColour3G, 0.0f, 2.0f, "Recover Tint Green"),
      m_LightningColour3B(31, &cScreenTint::m_LightningColour3B, 0.0f, 2.0f, "Recover Tint Blue"),
      m_GammaEnable(32, &cScreenTint::m_GammaEnable, 0, 1, "Gamma Enable"),
      m_GammaPower(33, &cScreenTint::m_GammaPower, 0.0f, 2.0f, "Gamma Power"),
      m_GammaColourR(34, &cScreenTint::m_GammaColourR, 0.0f, 2.0f, "Gamma Tint Red"),
      m_GammaColourG(35, &cScreenTint::m_GammaColourG, 0.0f, 2.0f, "Gamma Tint Green"),
      m_GammaColourB(36, &cScreenTint::m_GammaColourB, 0.0f, 2.0f, "Gamma Tint Blue"),
      m_GammaFillR(37, &cScreenTint::m_GammaFillR, 0.0f, 1.0f, "Gamma Fill Red"),
      m_GammaFillG(38, &cScreenTint::m_GammaFillG, 0.0f, 1.0f, "Gamma Fill Green"),
      m_GammaFillB(39, &cScreenTint::m_GammaFillB, 0.0f, 1.0f, "Gamma Fill Blue") {
    for (cMenuItem* item : std::initializer_list<cMenuItem*>{&m_Title,
                                                             &m_Space,
                                                             &m_Enable,
                                                             &m_OverrideWP,
                                                             &m_DisplayValues,
                                                             &m_ColourR,
                                                             &m_ColourG,
                                                             &m_ColourB,
                                                             &m_FillR,
                                                             &m_FillG,
                                                             &m_FillB,
                                                             &m_XNColourR,
                                                             &m_XNColourG,
                                                             &m_XNColourB,
                                                             &m_XNLerp,
                                                             &m_LightningEnable,
                                                             &m_FrameId,
                                                             &m_LightningChance,
                                                             &m_LightningFadeIn,
                                                             &m_LightningFadeOut,
                                                             &m_LightningFadeIn2,
                                                             &m_LightningFadeIn3,
                                                             &m_LightningScale,
                                                             &m_LightningScale2,
                                                             &m_LightningScale3,
                                                             &m_LightningColourR,
                                                             &m_LightningColourG,
                                                             &m_LightningColourB,
                                                             &m_LightningColour2R,
                                                             &m_LightningColour2G,
                                                             &m_LightningColour2B,
                                                             &m_LightningColour3R,
                                                             &m_LightningColour3G,
                                                             &m_LightningColour3B,
                                                             &m_GammaEnable,
                                                             &m_GammaPower,
                                                             &m_GammaColourR,
                                                             &m_GammaColourG,
                                                             &m_GammaColourB,
                                                             &m_GammaFillR,
                                                             &m_GammaFillG,
                                                             &m_GammaFillB}) {
        addItem(item, -1);
    }
}

cScreenTintMenu::~cScreenTintMenu() {
    remAllItems();
}

void cScreenTintMenu::onGainFocus(cMenuSys* menuSys) {
    cMenu::onGainFocus(menuSys);
}

void cScreenTintMenu::onLoseFocus() {
    cMenu::onLoseFocus();
}

cShadowMenu::cShadowMenu()
    : m_Title("Shadow Menu"),
      m_Space(kTitleSpace),
      m_Preview(0, &cShadow::m_Preview, 0, 1, "Show Shadow Texture"),
      m_ForceBlobsAlways(1, &cShadow::m_ForceBlobsAlways, 0, 1, "Force Blob Shadows Always"),
      m_ForceBlobsInMultiplayer(2, &cShadow::m_ForceBlobsInMultiplayer, 0, 1,
                                "Force Blob Shadows In Multiplayer Mode") {
    for (cMenuItem* item : std::initializer_list<cMenuItem*>{
             &m_Title, &m_Space, &m_Preview, &m_ForceBlobsAlways, &m_ForceBlobsInMultiplayer}) {
        addItem(item, -1);
    }
}

cShadowMenu::~cShadowMenu() {
    remAllItems();
}

void cShadowMenu::onGainFocus(cMenuSys* menuSys) {
    cMenu::onGainFocus(menuSys);
}

void cShadowMenu::onLoseFocus() {
    cMenu::onLoseFocus();
}

cDiscoBallFXMenu::cDiscoBallFXMenu() : m_Title("DiscoBallFX Menu"), m_Space(kTitleSpace) {
    for (cMenuItem* item : std::initializer_list<cMenuItem*>{&m_Title, &m_Space}) {
        addItem(item, -1);
    }
}

cDiscoBallFXMenu::~cDiscoBallFXMenu() {
    remAllItems();
}

void cDiscoBallFXMenu::onGainFocus(cMenuSys* menuSys) {
    cMenu::onGainFocus(menuSys);
}

void cDiscoBallFXMenu::onLoseFocus() {
    cMenu::onLoseFocus();
}

cSpotFXMenu::cSpotFXMenu() : m_Title("SpotFX Menu"), m_Space(kTitleSpace) {
    for (cMenuItem* item : std::initializer_list<cMenuItem*>{&m_Title, &m_Space}) {
        addItem(item, -1);
    }
}

cSpotFXMenu::~cSpotFXMenu() {
    remAllItems();
}

void cSpotFXMenu::onGainFocus(cMenuSys* menuSys) {
    cMenu::onGainFocus(menuSys);
}

void cSpotFXMenu::onLoseFocus() {
    cMenu::onLoseFocus();
}

cLuminaroTintFXMenu::cLuminaroTintFXMenu() : m_Title("LuminaroTintFX Menu"), m_Space(kTitleSpace) {
    for (cMenuItem* item : std::initializer_list<cMenuItem*>{&m_Title, &m_Space}) {
        addItem(item, -1);
    }
}

cLuminaroTintFXMenu::~cLuminaroTintFXMenu() {
    remAllItems();
}

void cLuminaroTintFXMenu::onGainFocus(cMenuSys* menuSys) {
    cMenu::onGainFocus(menuSys);
}

void cLuminaroTintFXMenu::onLoseFocus() {
    cMenu::onLoseFocus();
}
cVisualEffectsMainMenu::cVisualEffectsMainMenu()
    : m_Title("Visual Effects Menu"),
      m_Space(kTitleSpace),
      m_SubMenus{
          {0, &gRenderTogglesMenu, "Render Toggles Menu"},
          {1, &gVisualEffectsTestMenu, "Visual Effects Test Menu"},
          {2, &gStageParticlesMenu, "Stage Particles Menu"},
          {3, &gTokenParticlesMenu, "Token Particles Menu"},
          {4, &gLightGroupMenu, "Light Groups Menu"},
          {5, &gClothMenu, "Cloth Animation Menu"},
          {6, &gBloomMenu, "Bloom Menu"},
          {7, &gCharacterGlitterParamsMenu, "Character Glitter Menu"},
          {8, &gCharacterIrradianceMenu, "Character Irradiance Menu"},
          {9, &gDepthFogMenu, "Depth Fog Menu"},
          {10, &gScreenLightsMenu, "ScreenLights Menu"},
          {11, &gScreenTintMenu, "Screen Tint Menu"},
          {12, &gShadowMenu, "Shadow Menu"},
          {13, &gDiscoBallFXMenu, "DiscoBallFX Menu"},
          {14, &gSpotFXMenu, "SpotFX Menu"},
          {15, &gLuminaroTintFXMenu, "LuminaroTintFX Menu"},
      } {
    addItem(&m_Title, -1);
    addItem(&m_Space, -1);
    for (cSubMenuItem& row : m_SubMenus) {
        addItem(&row, -1);
    }
}

cVisualEffectsMainMenu::~cVisualEffectsMainMenu() {
    remAllItems();
}

void cVisualEffectsMainMenu::onGainFocus(cMenuSys* menuSys) {
    cMenu::onGainFocus(menuSys);
}

void cVisualEffectsMainMenu::onLoseFocus() {
    cMenu::onLoseFocus();
}

namespace {

// The unit's start-up, in order: the irradiance colour, then the sixteen
// menus in the order of the table below (destroyed in reverse at exit).
const bool kIrradianceColourSet = [] {
    cCharacterIrradiance::m_Color = tARGB(1.0f, 1.0f, 1.0f, 1.0f);
    return true;
}();

}  // namespace

cRenderTogglesMenu gRenderTogglesMenu;
cVisualEffectsTestMenu gVisualEffectsTestMenu;
cStageParticlesMenu gStageParticlesMenu;
cTokenParticlesMenu gTokenParticlesMenu;
cLightGroupMenu gLightGroupMenu;
cClothMenu gClothMenu;
cBloomMenu gBloomMenu;
cCharacterGlitterParamsMenu gCharacterGlitterParamsMenu;
cCharacterIrradianceMenu gCharacterIrradianceMenu;
cDepthFogMenu gDepthFogMenu;
cScreenLightsMenu gScreenLightsMenu;
cScreenTintMenu gScreenTintMenu;
cShadowMenu gShadowMenu;
cDiscoBallFXMenu gDiscoBallFXMenu;
cSpotFXMenu gSpotFXMenu;
cLuminaroTintFXMenu gLuminaroTintFXMenu;
namespace {

const tTuningMenuEntry kTuningMenus[] = {
    {"Render Toggles Menu", &gRenderTogglesMenu},
    {"Visual Effects Test Menu", &gVisualEffectsTestMenu},
    {"Stage Particles Menu", &gStageParticlesMenu},
    {"Token Particles Menu", &gTokenParticlesMenu},
    {"Light Groups Menu", &gLightGroupMenu},
    {"Cloth Animation Menu", &gClothMenu},
    {"Bloom Menu", &gBloomMenu},
    {"Character Glitter Menu", &gCharacterGlitterParamsMenu},
    {"Character Irradiance Menu", &gCharacterIrradianceMenu},
    {"Depth Fog Menu", &gDepthFogMenu},
    {"ScreenLights Menu", &gScreenLightsMenu},
    {"Screen Tint Menu", &gScreenTintMenu},
    {"Shadow Menu", &gShadowMenu},
    {"DiscoBallFX Menu", &gDiscoBallFXMenu},
    {"SpotFX Menu", &gSpotFXMenu},
    {"LuminaroTintFX Menu", &gLuminaroTintFXMenu},
};

}  // namespace

std::span<const tTuningMenuEntry> TuningMenus() {
    return kTuningMenus;
}

cMenu* FindTuningMenu(const char* title) {
    for (const tTuningMenuEntry& entry : kTuningMenus) {
        if (title != nullptr && std::strcmp(entry.title, title) == 0) {
            return entry.menu;
        }
    }
    return nullptr;
}
