#include "effects/cVisualEffectsMan.h"

#include "effects/cBloom.h"
#include "effects/cDiscoBallFX.h"
#include "effects/cLightGroup.h"
#include "effects/cLuminaroTintFX.h"
#include "effects/cNGCVisualEffectsMan.h"
#include "effects/cScreenLights.h"
#include "effects/cScreenTint.h"
#include "effects/cSpotFX.h"
#include "effects/cStageParticles.h"
#include "effects/cTokenParticles.h"
#include "effects/parameter_effects.h"
#include "render/RenderToggles.h"
#include "render/ngc_graphics_man.h"

cVisualEffectsMan* gVisualEffectsMan = nullptr;

cVisualEffectsMan* visualEffectsMan() {
    return gVisualEffectsMan;
}

cVisualEffectsMan* cVisualEffectsMan::construct() {
    return new cNGCVisualEffectsMan();
}

cVisualEffectsMan::cVisualEffectsMan() {
    clearSlots();
    gVisualEffectsMan = this;
    if (TheGraphicsMan != nullptr) {
        for (auto& table : TheGraphicsMan->mRenderSettings) {
            table[kRenderStateView0] = 0.0f;
            table[kRenderStateView1] = 0.0f;
        }
    }
}

cVisualEffectsMan::~cVisualEffectsMan() {
    if (gVisualEffectsMan == this) {
        gVisualEffectsMan = nullptr;
    }
}

void cVisualEffectsMan::clearSlots() {
    mRenderToggles = nullptr;
    mVisualEffectsTest = nullptr;
    mStageParticles = nullptr;
    mTokenParticles = nullptr;
    mLightGroup = nullptr;
    mCloth = nullptr;
    mBloom = nullptr;
    mCharacterGlitterParams = nullptr;
    mCharacterIrradiance = nullptr;
    mDepthFog = nullptr;
    mScreenLights = nullptr;
    mScreenTint = nullptr;
    mShadow = nullptr;
    mDiscoBall = nullptr;
    mSpotFX = nullptr;
    mLuminaroTintFX = nullptr;
}

std::array<cVisualEffect*, cVisualEffectsMan::kSlotCount> cVisualEffectsMan::slots() const {
    return {mRenderToggles,
            mVisualEffectsTest,
            mStageParticles,
            mTokenParticles,
            mLightGroup,
            mCloth,
            mBloom,
            mCharacterGlitterParams,
            mCharacterIrradiance,
            mDepthFog,
            mScreenLights,
            mScreenTint,
            mShadow,
            mDiscoBall,
            mSpotFX,
            mLuminaroTintFX};
}

void cVisualEffectsMan::reset() {
    for (cVisualEffect* effect : slots()) {
        if (effect != nullptr) {
            effect->reset();
        }
    }
}

void cVisualEffectsMan::commonUpdate(eRenderStateQueryId id) {
    if (cDepthFog::m_OverrideWP == 0) {
        cDepthFog::m_Density = cRenderStateMan::FogDensity(id);
        cDepthFog::m_Exponent = cRenderStateMan::FogExponent(id);
        cDepthFog::m_NearPlane = cRenderStateMan::FogNear(id);
        cDepthFog::m_FarPlane = cRenderStateMan::FogFar(id);
        cDepthFog::m_Colour =
            tARGB(1.0f, cRenderStateMan::FogColourR(id), cRenderStateMan::FogColourG(id),
                  cRenderStateMan::FogColourB(id));
    }
    // The lightning follows the painted weather even while the fog is held.
    cScreenTint::m_LightningChance = cRenderStateMan::LightningChance(id);

    if (TheGraphicsMan == nullptr || id < 0 || id >= kRenderStateRecords) {
        return;
    }
    using Core = cGraphicsManCore<cNGCGraphicsMan>;
    auto& tables = TheGraphicsMan->mRenderSettings;
    tables[Core::kSnowSparkle][id] = cRenderStateMan::SnowSparkleDensity(id);
    tables[Core::kSnowBlow][id] = cRenderStateMan::SnowBlowDensity(id);
    tables[Core::kDrawDistance][id] = cRenderStateMan::DrawDistance(id);
    tables[Core::kFogDensity][id] = cRenderStateMan::FogDensity(id);
    tables[Core::kFogRed][id] = cRenderStateMan::FogColourR(id);
    tables[Core::kFogGreen][id] = cRenderStateMan::FogColourG(id);
    tables[Core::kFogBlue][id] = cRenderStateMan::FogColourB(id);
    tables[Core::kFogNear][id] = cRenderStateMan::FogNear(id);
    tables[Core::kFogFar][id] = cRenderStateMan::FogFar(id);
    tables[Core::kTintScaleRed][id] = cRenderStateMan::ScreenTintScaleR(id);
    tables[Core::kTintScaleGreen][id] = cRenderStateMan::ScreenTintScaleG(id);
    tables[Core::kTintScaleBlue][id] = cRenderStateMan::ScreenTintScaleB(id);
    tables[Core::kTintOffsetRed][id] = cRenderStateMan::ScreenTintOffsetR(id);
    tables[Core::kTintOffsetGreen][id] = cRenderStateMan::ScreenTintOffsetG(id);
    tables[Core::kTintOffsetBlue][id] = cRenderStateMan::ScreenTintOffsetB(id);
    tables[Core::kBelinIntensity][id] = cRenderStateMan::BelinShaderIntensity(id);
    tables[Core::kReflectRed][id] = cRenderStateMan::ReflectionTintR(id);
    tables[Core::kReflectGreen][id] = cRenderStateMan::ReflectionTintG(id);
    tables[Core::kReflectBlue][id] = cRenderStateMan::ReflectionTintB(id);
}
