// The effects' colour working copies take the tuning table's values in force,
// not the compiled defaults they are declared beside.

#include <gtest/gtest.h>

#include "core/tuning/TuningConstants.h"
#include "effects/effect_tweakables.h"

namespace {

void ExpectColour(const tARGB& actual, const tARGB& expected, const char* label) {
    EXPECT_EQ(actual.a, expected.a) << label;
    EXPECT_EQ(actual.r, expected.r) << label;
    EXPECT_EQ(actual.g, expected.g) << label;
    EXPECT_EQ(actual.b, expected.b) << label;
}

TEST(EffectTweakables, EveryWorkingCopyHoldsTheTablesLiveValue) {
    struct Case {
        const char* label;
        const tARGB& copy;
        tARGB live;
    };
    const Case cases[] = {
        {"ComboCharge", kComboChargeColor, cfm_sav::Render_ComboCharge_kComboChargeColor},
        {"StrikeHalo", kStrikeHaloColor, cfm_sav::Render_ComboStrike_kStrikeHaloColor},
        {"StrikeHaloMask", kStrikeHaloMaskColor, cfm_sav::Render_ComboStrike_kStrikeHaloMaskColor},
        {"ComboTintAdd", kComboTintAdd, cfm_sav::Render_ComboStrike_kComboTintAdd},
        {"OnFireHalo", kOnFireHaloColor, cfm_sav::Render_OnFire_kOnFireHaloColor},
        {"OnFireHaloMask", kOnFireHaloMaskColor, cfm_sav::Render_OnFire_kOnFireHaloMaskColor},
        {"OnFireFlames", kOnFireFlamesColor, cfm_sav::Render_OnFire_kOnFireFlamesColor},
        {"OnFireStart", kOnFireParticleColorStart,
         cfm_sav::Render_OnFire_kOnFireParticleColorStart},
        {"OnFireEnd", kOnFireParticleColorEnd, cfm_sav::Render_OnFire_kOnFireParticleColorEnd},
        {"LuminaroTint", kLuminaroTintColor, cfm_sav::Render_Luminaro_kLuminaroTintColor},
        {"LuminaroHalo", kLuminaroHaloColor, cfm_sav::Render_Luminaro_kLuminaroHaloColor},
        {"LuminaroRays", kLuminaroRaysColor, cfm_sav::Render_Luminaro_kLuminaroRaysColor},
        {"LuminaroStart", kLuminaroParticleColorStart,
         cfm_sav::Render_Luminaro_kLuminaroParticleColorStart},
        {"LuminaroEnd", kLuminaroParticleColorEnd,
         cfm_sav::Render_Luminaro_kLuminaroParticleColorEnd},
        {"SpotSingle", kSpotColorSingle, cfm_sav::Render_Spot_kSpotColorSingle},
        {"SpotMulti1", kSpotColorMulti1, cfm_sav::Render_Spot_kSpotColorMulti1},
        {"SpotMulti2", kSpotColorMulti2, cfm_sav::Render_Spot_kSpotColorMulti2},
    };
    for (const Case& c : cases) {
        ExpectColour(c.copy, c.live, c.label);
    }
}

TEST(EffectTweakables, TheSpotlightColoursAreTheTunedOnesNotTheWhiteDefaults) {
    ExpectColour(kSpotColorSingle, tARGB(1.0f, 0.582805f, 0.449608f, 1.0f), "single");
    ExpectColour(kSpotColorMulti1, tARGB(1.0f, 0.139843f, 0.796875f, 0.577343f), "multi1");
    EXPECT_NE(kSpotColorSingle.g, cfm_def::Render_Spot_kSpotColorSingle.g);
    ExpectColour(kOnFireHaloColor, tARGB(1.0f, 1.0f, 0.290234f, 0.0f), "on fire halo");
    EXPECT_NE(kOnFireHaloColor.g, cfm_def::Render_OnFire_kOnFireHaloColor.g);
}

}  // namespace
