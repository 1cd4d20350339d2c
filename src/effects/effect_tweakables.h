#pragma once

// The effects' colour tweakables: a compiled default of each tuning entry in
// cfm_def, and the working copy the effects read, named after the entry's
// last part and taken at static initialisation from the tuning table's live
// value of the same entry (core/tuning/TuningTable.inc). The colours are
// alpha, red, green, blue.

#include "core/math/ARGBColour.h"

namespace cfm_def {
inline constexpr tARGB Render_ComboCharge_kComboChargeColor(0.5f, 1.0f, 1.0f, 1.0f);
inline constexpr tARGB Render_ComboStrike_kStrikeHaloColor(1.0f, 1.0f, 1.0f, 1.0f);
inline constexpr tARGB Render_ComboStrike_kStrikeHaloMaskColor(0.0f, 0.0f, 0.0f, 0.0f);
inline constexpr tARGB Render_ComboStrike_kComboTintAdd(0.0f, 0.2f, 0.0f, 0.0f);
inline constexpr tARGB Render_OnFire_kOnFireHaloColor(1.0f, 1.0f, 0.8f, 0.0f);
inline constexpr tARGB Render_OnFire_kOnFireHaloMaskColor(0.4f, 0.9f, 0.1f, 0.2f);
inline constexpr tARGB Render_OnFire_kOnFireFlamesColor(1.0f, 1.0f, 0.7f, 0.1f);
inline constexpr tARGB Render_OnFire_kOnFireParticleColorStart(1.0f, 1.0f, 1.0f, 1.0f);
inline constexpr tARGB Render_OnFire_kOnFireParticleColorEnd(0.0f, 1.0f, 1.0f, 1.0f);
inline constexpr tARGB Render_Luminaro_kLuminaroTintColor(1.0f, 0.4f, 0.4f, 0.9f);
inline constexpr tARGB Render_Luminaro_kLuminaroHaloColor(1.0f, 0.2f, 0.2f, 1.0f);
inline constexpr tARGB Render_Luminaro_kLuminaroRaysColor(1.0f, 0.8f, 0.3f, 0.9f);
inline constexpr tARGB Render_Luminaro_kLuminaroParticleColorStart(1.0f, 1.0f, 1.0f, 1.0f);
inline constexpr tARGB Render_Luminaro_kLuminaroParticleColorEnd(0.0f, 1.0f, 1.0f, 1.0f);
inline constexpr tARGB Render_Spot_kSpotColorSingle(1.0f, 1.0f, 1.0f, 1.0f);
inline constexpr tARGB Render_Spot_kSpotColorMulti1(1.0f, 1.0f, 1.0f, 1.0f);
inline constexpr tARGB Render_Spot_kSpotColorMulti2(1.0f, 1.0f, 1.0f, 1.0f);
}  // namespace cfm_def

extern tARGB kComboChargeColor;
extern tARGB kStrikeHaloColor;
extern tARGB kStrikeHaloMaskColor;
extern tARGB kComboTintAdd;
extern tARGB kOnFireHaloColor;
extern tARGB kOnFireHaloMaskColor;
extern tARGB kOnFireFlamesColor;
extern tARGB kOnFireParticleColorStart;
extern tARGB kOnFireParticleColorEnd;
extern tARGB kLuminaroTintColor;
extern tARGB kLuminaroHaloColor;
extern tARGB kLuminaroRaysColor;
extern tARGB kLuminaroParticleColorStart;
extern tARGB kLuminaroParticleColorEnd;
// The spotlight stars read only the colour of these: their alpha is animated.
extern tARGB kSpotColorSingle;
extern tARGB kSpotColorMulti1;
extern tARGB kSpotColorMulti2;
