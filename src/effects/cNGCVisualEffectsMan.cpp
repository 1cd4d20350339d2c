#include "effects/cNGCVisualEffectsMan.h"

#include "effects/cBloom.h"
#include "effects/cDiscoBallFX.h"
#include "effects/cLightGroup.h"
#include "effects/cLuminaroTintFX.h"
#include "effects/cScreenLights.h"
#include "effects/cScreenTint.h"
#include "effects/cSpotFX.h"
#include "effects/cStageParticles.h"
#include "effects/cTokenParticles.h"
#include "effects/parameter_effects.h"
#include "render/RenderToggles.h"
#include "render/ngc_graphics_man.h"

namespace {

// Creates the effect of a slot unless the slot already holds one.
template <class Effect>
void Create(cVisualEffect*& slot) {
    if (slot == nullptr) {
        slot = new Effect();
    }
}

}  // namespace

cNGCVisualEffectsMan::cNGCVisualEffectsMan() {
    clearSlots();
    mRenderToggles = new cRenderToggles();
    Create<cVisualEffectsTest>(mVisualEffectsTest);
    Create<cStageParticles>(mStageParticles);
    Create<cTokenParticles>(mTokenParticles);
    Create<cLightGroup>(mLightGroup);
    Create<cCloth>(mCloth);
    Create<cBloom>(mBloom);
    Create<cCharacterGlitterParams>(mCharacterGlitterParams);
    Create<cCharacterIrradiance>(mCharacterIrradiance);
    Create<cDepthFog>(mDepthFog);
    Create<cScreenLights>(mScreenLights);
    Create<cScreenTint>(mScreenTint);
    Create<cShadow>(mShadow);
    Create<cDiscoBallFX>(mDiscoBall);
    Create<cSpotFX>(mSpotFX);
    Create<cLuminaroTintFX>(mLuminaroTintFX);
}

cNGCVisualEffectsMan::~cNGCVisualEffectsMan() {
    for (cVisualEffect* effect : slots()) {
        delete effect;
    }
    clearSlots();
}

void cNGCVisualEffectsMan::update() {
    for (cVisualEffect* effect : slots()) {
        effect->update();
    }
    const int32_t views = TheGraphicsMan != nullptr ? TheGraphicsMan->mViewCount : 1;
    for (int32_t view = 0; view < views && kRenderStateView0 + view < kRenderStateRecords; ++view) {
        commonUpdate(static_cast<eRenderStateQueryId>(kRenderStateView0 + view));
    }
}

void cNGCVisualEffectsMan::render() {
    // The screen lights (slot 11) fold their flashes into the tint before the
    // tint (slot 12) queues its draw.
    for (cVisualEffect* effect : slots()) {
        effect->render();
    }
}
