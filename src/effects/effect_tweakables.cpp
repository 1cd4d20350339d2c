#include "effects/effect_tweakables.h"

#include "core/tuning/TuningConstants.h"

tARGB kComboChargeColor = cfm_sav::Render_ComboCharge_kComboChargeColor;
tARGB kStrikeHaloColor = cfm_sav::Render_ComboStrike_kStrikeHaloColor;
tARGB kStrikeHaloMaskColor = cfm_sav::Render_ComboStrike_kStrikeHaloMaskColor;
tARGB kComboTintAdd = cfm_sav::Render_ComboStrike_kComboTintAdd;
tARGB kOnFireHaloColor = cfm_sav::Render_OnFire_kOnFireHaloColor;
tARGB kOnFireHaloMaskColor = cfm_sav::Render_OnFire_kOnFireHaloMaskColor;
tARGB kOnFireFlamesColor = cfm_sav::Render_OnFire_kOnFireFlamesColor;
tARGB kOnFireParticleColorStart = cfm_sav::Render_OnFire_kOnFireParticleColorStart;
tARGB kOnFireParticleColorEnd = cfm_sav::Render_OnFire_kOnFireParticleColorEnd;
tARGB kLuminaroTintColor = cfm_sav::Render_Luminaro_kLuminaroTintColor;
tARGB kLuminaroHaloColor = cfm_sav::Render_Luminaro_kLuminaroHaloColor;
tARGB kLuminaroRaysColor = cfm_sav::Render_Luminaro_kLuminaroRaysColor;
tARGB kLuminaroParticleColorStart = cfm_sav::Render_Luminaro_kLuminaroParticleColorStart;
tARGB kLuminaroParticleColorEnd = cfm_sav::Render_Luminaro_kLuminaroParticleColorEnd;
tARGB kSpotColorSingle = cfm_sav::Render_Spot_kSpotColorSingle;
tARGB kSpotColorMulti1 = cfm_sav::Render_Spot_kSpotColorMulti1;
tARGB kSpotColorMulti2 = cfm_sav::Render_Spot_kSpotColorMulti2;
