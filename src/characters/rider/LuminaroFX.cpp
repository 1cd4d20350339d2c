/*
 * Plays the Luminaro effect on one timer: it counts the running stages after start(), and stop()
 * restarts it to count the fade. While running, update() works out halo colour, ray size and tint
 * and saves copies; the fade scales those copies until reset() ends it. Each update then passes
 * the tint to the screen effect and, while the effect runs, the colours to the halo, so render()
 * has only the rays and particles to draw. linkToRider() has to come first, because start() does
 * nothing without a rider.
 */
#include "characters/rider/LuminaroFX.h"

#include "characters/appearance/AvatarTexture.h"
#include "characters/rider/ExplosionFX.h"
#include "characters/rider/HaloFX.h"
#include "characters/rider/Rider.h"
#include "characters/rider/flourish_support.h"
#include "effects/cLuminaroTintFX.h"
#include "effects/cVisualEffectsMan.h"
#include "effects/effect_tweakables.h"
#include "render/Shader.h"
#include "render/cDynamicColourEmitter.h"
#include "render/ngc_graphics_man.h"

namespace {

// tARGB takes alpha first, so this is full alpha with no colour.
constexpr tARGB kOpaqueBlack(1.0f, 0.0f, 0.0f, 0.0f);
constexpr uint32_t kLuminaroParticleKey = 300;

}  // namespace

cLuminaroFX::cLuminaroFX()
    : m_emitter(std::make_unique<cDynamicColourEmitter>()),
      m_particles(std::make_unique<tParticleData>()),
      m_haloColour(kLuminaroHaloColor),
      m_savedHaloColour(kLuminaroHaloColor),
      m_tintColour(kLuminaroTintColor),
      m_savedTintColour(kLuminaroTintColor) {}

// Defined where the emitter's type is complete: the header only forward-declares it, and the
// unique_ptr needs the full type to delete it.
cLuminaroFX::~cLuminaroFX() = default;

void cLuminaroFX::linkToRider(cRider* rider) {
    m_rider = rider;
    if (rider != nullptr) {
        rider->m_luminaroFX = this;
        // The bone stored is the pelvis, so that is where the rays and the particles are centred.
        m_chestBone =
            cRiderAnimModel::getModelBoneIDFromName(kCommonBonePelvis, rider->m_character);
    }
    reset();
}

void cLuminaroFX::reset() {
    m_running = 0;
    m_stopping = 0;
    m_timer = 0.0f;
    m_tintColour = kFlourishWhite;
    m_rayAngles[0] = 0.0f;
    m_rayAngles[1] = 0.0f;
    // Refilling the particle data also restores the start alpha that updateStopping() lowers.
    setupParticles();
}

void cLuminaroFX::setupParticles() {
    tParticleData& d = *m_particles;
    d = tParticleData{};
    d.particlesPerFrame = 1;
    d.duration = -1.0f;
    d.timeScale = 1.0f;
    d.startSize = 8.3427305f;
    d.life = 0.48901656f;
    d.sizeVariation = 0.81844759f;
    d.lifeVariation = 0.26908484f;
    d.sizePulseRate = 1.0f;
    d.extentA = t3Vector(1.7666738f, 0.0f, 1.7666738f);
    d.extentB = t3Vector(-1.7666738f, 0.0f, -1.7666738f);
    d.velocityVariation1 = t3Vector(278.35831f, 0.0f, 278.35831f);
    d.velocityVariation2 = t3Vector(-278.35831f, 0.0f, -278.35831f);
    d.startColour = kLuminaroParticleColorStart;
    d.endColour = kLuminaroParticleColorEnd;
    d.blendMode = 0;
    d.endSize = 13.033479f;
    d.textureFrames = 1;
    m_emitter->reset();
    m_emitter->setupEmitter(&d, m_emitter->frameTime);
    SetFlourishParticleState(m_emitter->drawState, kLuminaroParticleKey);
}

void cLuminaroFX::start() {
    if (m_rider == nullptr || FlourishStartRefused(*m_rider) || m_running != 0) {
        return;
    }
    reset();
    m_running = 1;
    // The texture has to be set after reset(), because setupParticles() wipes the whole particle
    // block. A negative index leaves the particles with texture -1.
    const int32_t peep = m_rider->getPeepIndex();
    m_particles->texture =
        peep >= 0 ? gAvatarTexture.getAvatarTexture(static_cast<unsigned int>(peep)) : -1;
    PlayFlourishSound(*m_rider, kSoundStart);
}

void cLuminaroFX::stop(bool withSound) {
    if (m_running == 0 || m_stopping != 0) {
        return;
    }
    m_stopping = 1;
    // From here the timer measures the fade, starting from the values the last updateRunning()
    // saved.
    m_timer = 0.0f;
    if (withSound && m_rider != nullptr && FlourishChargeIdle(*m_rider)) {
        PlayFlourishSound(*m_rider, kSoundStop);
    }
}

void cLuminaroFX::triggerExplosion() {
    cExplosionFX* burst = m_rider != nullptr ? m_rider->m_explosionFX : nullptr;
    // updateRunning() calls this on every update of the blend-in; the check keeps a burst that is
    // already going from being restarted.
    if (burst != nullptr && !burst->active()) {
        burst->start(1.3074698f, 200.0f, 250.67297f, 15.0f, 25.0f);
    }
}

// Picks the stage from the timer alone. The last argument of FlourishBlend() is the weight of the
// first colour, so u moves the halo from the on-fire colour to its own and the tint from white to
// its own.
void cLuminaroFX::updateRunning() {
    const float t = m_timer;
    if (t < kBlendIn) {
        const float u = t / kBlendIn;
        m_haloColour = FlourishBlend(kLuminaroHaloColor, kOnFireHaloColor, u);
        m_raySize = kRaysPeak * u;
        m_tintColour = FlourishBlend(kLuminaroTintColor, kFlourishWhite, u);
        m_particlesOn = 0;
        triggerExplosion();
    } else if (t < kGrowthEnd) {
        const float u = (t - kBlendIn) / kGrowth;
        m_haloColour = kLuminaroHaloColor;
        // The rays shrink from their peak to their steady size: halfway through, u is 0.5 and the
        // size is about 117.6, between 146.2 and 88.9.
        m_raySize = kRaysSteady * u + kRaysPeak * (1.0f - u);
        m_tintColour = kLuminaroTintColor;
        m_particlesOn = 1;
    } else {
        m_haloColour = kLuminaroHaloColor;
        m_raySize = kRaysSteady;
        m_tintColour = kLuminaroTintColor;
    }
    // The fade needs fixed starting values, so they are refreshed on each running update and left
    // alone once stopping begins.
    m_savedHaloColour = m_haloColour;
    m_savedTintColour = m_tintColour;
    m_savedRaySize = m_raySize;
}

void cLuminaroFX::updateStopping() {
    // update() calls this only while the timer is below kStopFade, so the fade stays above zero.
    // Scaling the saved values keeps it linear: at half of kStopFade, a steady ray size of 88.9
    // becomes about 44.5.
    const float fade = 1.0f - m_timer / kStopFade;
    m_haloColour = tARGB(m_savedHaloColour.a * fade, m_savedHaloColour.r, m_savedHaloColour.g,
                         m_savedHaloColour.b);
    m_raySize = m_savedRaySize * fade;
    m_particles->startColour.a = kLuminaroParticleColorStart.a * fade;
    m_tintColour = FlourishBlend(m_savedTintColour, kFlourishWhite, fade);
}

void cLuminaroFX::update(float step) {
    if (m_running == 0) {
        m_emitter->update(nullptr, nullptr, nullptr, false, kFlourishStep);
    } else {
        m_timer += step;
        m_rayAngles[0] += step;
        m_rayAngles[1] -= step;
        if (m_stopping == 0) {
            updateRunning();
        } else if (m_timer >= kStopFade) {
            reset();
        } else {
            updateStopping();
        }
        // m_running is tested again because reset() may just have cleared it. The particle block
        // is passed to setupEmitter() each time, since start() and the fade change it after the
        // first setup.
        if (m_running != 0 && m_particlesOn != 0 && m_rider != nullptr) {
            const t4Vector chest = FlourishBonePosition(*m_rider, m_chestBone);
            m_emitter->setupEmitter(m_particles.get(), m_emitter->frameTime);
            m_emitter->update(&chest, nullptr, nullptr, true, kFlourishStep);
        }
    }
    // Handed on every update, running or not, so an idle dancer's share of
    // the screen goes back to white.
    const cVisualEffectsMan* effects = visualEffectsMan();
    auto* tint =
        effects != nullptr ? dynamic_cast<cLuminaroTintFX*>(effects->mLuminaroTintFX) : nullptr;
    if (tint != nullptr && m_rider != nullptr) {
        tint->setPlayerTintColor(m_tintColour, m_rider->getPeepIndex());
    }
    // On the update that ends the fade, reset() has already cleared m_running, so the halo is not
    // switched on again.
    if (m_running != 0 && m_rider != nullptr && m_rider->m_haloFX != nullptr) {
        m_rider->m_haloFX->setDrawThisFrame();
        m_rider->m_haloFX->setup(m_haloColour, kOpaqueBlack, 1.0f, 1.0f, 0.9f);
    }
}

void cLuminaroFX::render() {
    if (m_running == 0 || m_rider == nullptr) {
        return;
    }
    renderSprites();
    if (m_particlesOn != 0) {
        m_emitter->render(static_cast<eGMDrawLayer>(5), false);
    }
}

void cLuminaroFX::renderSprites() {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr) {
        return;
    }
    const t4Vector chest = FlourishBonePosition(*m_rider, m_chestBone);
    man->PushDrawState();
    *man->CurrentDrawState() = sDrawState::s_defaultDrawState;
    // Taken after the push, so the settings below go into the pushed state and PopDrawState()
    // discards them.
    sDrawState& state = *man->CurrentDrawState();
    DS_SET(state, 1, ABLEND, kFlourishBlend);
    DS_SET(state, 2, LAYER, 5u);
    DS_SET(state, 1, ZWRITE, kFlourishKeepDepth);
    man->SetPixelTest(GM_ZTEST_LEQUAL, GM_ATEST_OFF, 20);
    for (int k = 0; k < 2; ++k) {
        man->SetTexture(man->getEffectTexMap(kRaySlots[k]), 0);
        DS_SET(state, 0, CLAMP, kFlourishClampBoth);
        DS_SET(state, 1, ASORT, 3u);
        DS_SET(state, 2, ALPHASORTKEY, kRayKeys[k]);
        // Each ray once, turned by its own angle.
        man->DrawRotatedSprite(chest, t2Vector(m_raySize, m_raySize), t2Vector(0.0f, 0.0f),
                               t2Vector(1.0f, 1.0f), kLuminaroRaysColor, m_rayAngles[k], 1);
    }
    man->PopDrawState();
}
