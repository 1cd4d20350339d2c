/*
 * Plays the on-fire effect as a chain of timed phases: the dancer's mask fades in, the halo rises,
 * the flames flash with a burst, they settle, and then they flicker with particles. update()
 * advances the timer, lets updateRunning() or updateStopping() set the shared colours, scales and
 * on/off flags, and then feeds the model's fade, the emitter and the halo from them. render() only
 * reads that state to draw the flames and particles. stop() either resets at once or restarts the
 * timer for a fade from the last saved values.
 */
#include "characters/rider/OnFireFX.h"

#include <algorithm>

#include "characters/rider/ExplosionFX.h"
#include "characters/rider/HaloFX.h"
#include "characters/rider/Rider.h"
#include "characters/rider/flourish_support.h"
#include "effects/effect_queue.h"
#include "effects/effect_tweakables.h"
#include "render/ImmediateTypes.h"
#include "render/Shader.h"
#include "render/cDynamicColourEmitter.h"
#include "render/ngc_graphics_man.h"

namespace {

constexpr float kFlashScale = 3.6055477f;
constexpr float kSettleScale = 2.6055477f;
constexpr float kFlickerAmount = 0.11334734f;
constexpr float kFlickerRate = 6.4469767f;
constexpr float kHeadSize = 29.098116f;
constexpr float kHeadOffset = 20.0f;
constexpr float kStripAcross = 17.268908f;
constexpr float kStripUp = 27.529387f;
constexpr uint32_t kHeadKey = 560;
constexpr uint32_t kStripKey = 600;
constexpr uint32_t kFireParticleKey = 700;
constexpr float kHaloDivisor = 1.0f;
constexpr float kHaloSpread = 0.9f;

// Replaces the alpha and keeps the colour; tARGB takes alpha first.
tARGB WithAlpha(const tARGB& colour, float alpha) {
    return tARGB(alpha, colour.r, colour.g, colour.b);
}

// One flame quad from p0 to p1, `across` wide along the camera.
struct tStrip {
    t4Vector right, up;
    float scroll;
    tARGB colour;
};

// The edge from p0 to p1 lies on the bones, and the opposite edge is shifted by wx along the
// strip's right axis and wy along its up axis. The flame therefore stands to one side of the bone
// line, and a negative wx puts it on the other side.
void StripQuad(const tStrip& strip, const t4Vector& p0, const t4Vector& p1, float wx, float wy,
               bool masked) {
    const t4Vector o = strip.right * wx + strip.up * wy;
    const t4Vector corners[4] = {p0, p1, p1 + o, p0 + o};
    const float us[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // Each segment spans exactly one repeat of the texture, for example 0.25 to 1.25 at a scroll
    // of 0.25. The next segment starts again at 0.25, which is the same place in a repeating
    // texture, so the joints do not show.
    const float vs[4] = {strip.scroll, 1.0f + strip.scroll, 1.0f + strip.scroll, strip.scroll};
    // The mask's u runs along the segment, from 0 at p0 to 1 at p1, and its v runs across it.
    const float maskUs[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    const float maskVs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // The vertex bytes go red, green, blue, alpha, unlike tARGB's constructor, which starts with
    // alpha.
    const uint8_t bytes[4] = {FXColourByte(strip.colour.r), FXColourByte(strip.colour.g),
                              FXColourByte(strip.colour.b), FXColourByte(strip.colour.a)};
    if (masked) {
        tFlourishVertex quad[4];
        for (int v = 0; v < 4; ++v) {
            quad[v].x = corners[v].x;
            quad[v].y = corners[v].y;
            quad[v].z = corners[v].z;
            std::copy(std::begin(bytes), std::end(bytes), quad[v].colour);
            quad[v].uv[0][0] = us[v];
            quad[v].uv[0][1] = vs[v];
            quad[v].uv[1][0] = maskUs[v];
            quad[v].uv[1][1] = maskVs[v];
        }
        QueueFlourishTwoTextureQuads(quad, 4);
        return;
    }
    tFXVertex quad[4];
    for (int v = 0; v < 4; ++v) {
        quad[v].x = corners[v].x;
        quad[v].y = corners[v].y;
        quad[v].z = corners[v].z;
        std::copy(std::begin(bytes), std::end(bytes), quad[v].colour);
        quad[v].uv[0][0] = us[v];
        quad[v].uv[0][1] = vs[v];
    }
    QueueFXQuads(eFXVertexKind::kColourTexture, cShaderMan::kCLRTEX, quad, 4);
}

}  // namespace

cOnFireFX::cOnFireFX()
    : m_emitter(std::make_unique<cDynamicColourEmitter>()),
      m_particles(std::make_unique<tParticleData>()),
      m_flameColour(kOnFireFlamesColor),
      m_haloColour(kOnFireHaloColor),
      m_savedHaloColour(kOnFireHaloColor),
      m_maskColour(kOnFireHaloMaskColor),
      m_savedMaskColour(kOnFireHaloMaskColor) {
    setupParticles();
}

cOnFireFX::~cOnFireFX() = default;

void cOnFireFX::linkToRider(cRider* rider) {
    m_rider = rider;
    if (rider != nullptr) {
        rider->m_onFireFX = this;
        // As in the Luminaro effect, the stored bone is the pelvis; the particles are emitted from
        // there.
        m_chestBone =
            cRiderAnimModel::getModelBoneIDFromName(kCommonBonePelvis, rider->m_character);
    }
    reset();
}

void cOnFireFX::reset() {
    m_running = 0;
    m_stopping = 0;
    m_timer = 0.0f;
    m_phase = -1;
    m_haloOn = 0;
    m_particlesOn = 0;
    m_flamesOn = 0;
    m_flameScroll = 0.0f;
    // Puts back the full particle start alpha after a fade. The colours and the flame scale are
    // not touched here; the phases set them again.
    setupParticles();
}

void cOnFireFX::setupParticles() {
    tParticleData& d = *m_particles;
    d = tParticleData{};
    d.particlesPerFrame = 1;
    d.duration = -1.0f;
    d.timeScale = 1.0f;
    d.startSize = 5.8171835f;
    d.life = 1.3159763f;
    d.sizeVariation = 0.5f;
    d.lifeVariation = 0.5f;
    d.sizePulseRate = 1.0f;
    d.extentA = t3Vector(38.898289f, 0.0f, 38.898289f);
    d.extentB = t3Vector(-38.898289f, 0.0f, -38.898289f);
    d.velocity = t3Vector(0.0f, 0.0f, 90.964417f);
    d.velocityVariation1 = t3Vector(40.0f, 0.0f, 20.0f);
    d.velocityVariation2 = t3Vector(-40.0f, 0.0f, -20.0f);
    d.startColour = kOnFireParticleColorStart;
    d.endColour = kOnFireParticleColorEnd;
    d.texture = kParticleSlot;
    d.blendMode = 0;
    d.endSize = 1.0251948f;
    d.textureFrames = 1;
    m_emitter->reset();
    m_emitter->setupEmitter(&d, m_emitter->frameTime);
    SetFlourishParticleState(m_emitter->drawState, kFireParticleKey);
}

void cOnFireFX::start() {
    if (m_rider == nullptr || FlourishStartRefused(*m_rider) || m_running != 0) {
        return;
    }
    // No reset() is needed first: within these methods only reset() clears m_running, so the
    // flags, scroll and particle data have already been put back.
    m_running = 1;
    m_stopping = 0;
    m_timer = 0.0f;
    PlayFlourishSound(*m_rider, kSoundStart);
}

void cOnFireFX::stop(bool fade, bool withSound) {
    if (m_running == 0 || m_stopping != 0) {
        return;
    }
    // Without a fade the effect ends at once, and no stop sound is played even if withSound is
    // set.
    if (!fade) {
        reset();
        return;
    }
    m_stopping = 1;
    m_timer = 0.0f;
    if (withSound && m_rider != nullptr && FlourishChargeIdle(*m_rider)) {
        PlayFlourishSound(*m_rider, kSoundStop);
    }
}

void cOnFireFX::triggerExplosion() {
    cExplosionFX* burst = m_rider != nullptr ? m_rider->m_explosionFX : nullptr;
    // Phase 2 calls this on every update, so a burst that is still active must be left to run.
    if (burst != nullptr && !burst->active()) {
        burst->start(1.0f, 200.0f, 300.0f, 15.0f, 25.0f);
    }
}

// Finds the phase by adding up durations until the sum passes the timer. With durations of 0.5 and
// 0.25, for instance, a timer of 0.6 falls in phase 1, with a phase time of 0.1 and a fraction of
// 0.4.
void cOnFireFX::updatePhase() {
    float start = 0.0f;
    for (int32_t k = 0; k < kPhases; ++k) {
        const float end = start + kPhaseDurations[k];
        // The comparison is strict, so a time exactly on a boundary belongs to the next phase. It
        // also means a phase of zero length is passed over and never divided by.
        if (end > m_timer) {
            m_phase = k;
            m_phaseTime = m_timer - start;
            m_phaseFraction = m_phaseTime / kPhaseDurations[k];
            return;
        }
        start = end;
    }
    // Past the last duration the phase stays at kPhases with its fraction held at 1, while the
    // phase time goes on growing.
    m_phase = kPhases;
    m_phaseTime = m_timer - kSteadyStart;
    m_phaseFraction = 1.0f;
}

// Each case writes only what changes in that phase; everything else carries over from the phases
// before it. A change to one case can therefore show in later ones.
void cOnFireFX::updateRunning() {
    updatePhase();
    const float f = m_phaseFraction;
    switch (m_phase) {
        case 0:
            m_haloOn = 1;
            m_particlesOn = 0;
            m_flamesOn = 0;
            m_haloIntensity = 0.0f;
            // The mask alpha rises evenly with the fraction, and update() copies it to the model's
            // fade, so dancer and mask change together.
            m_maskColour = WithAlpha(kOnFireHaloMaskColor, kOnFireHaloMaskColor.a * f);
            break;
        case 1:
            // An earlier fade may have left this colour with a lowered alpha, which reset() does
            // not restore.
            m_haloColour = kOnFireHaloColor;
            m_maskColour = kOnFireHaloMaskColor;
            // Squaring makes the glow start slowly: halfway through the phase the intensity is
            // only 0.25.
            m_haloIntensity = f * f;
            break;
        case 2:
            m_haloIntensity = 1.0f;
            m_maskColour = WithAlpha(kOnFireHaloMaskColor, kOnFireHaloMaskColor.a * (1.0f - f));
            m_flamesOn = 1;
            m_flameScale = kFlashScale * f;
            m_flameColour = kFlourishWhite;
            triggerExplosion();
            break;
        case 3:
            // Starts at 3.6055477, where the flash ended, and comes down to 1; halfway it is about
            // 2.3. kFlashScale must stay equal to 1 + kSettleScale, or the flames jump between the
            // two phases.
            m_flameScale = 1.0f + kSettleScale * (1.0f - f);
            m_flameColour = FlourishBlend(kOnFireFlamesColor, kFlourishWhite, f);
            m_maskColour = WithAlpha(kOnFireHaloMaskColor, 0.0f);
            break;
        case 4:
            // The scale swings by about 0.113 either side of 1, roughly from 0.887 to 1.113.
            m_flameScale = std::max(0.0f, 1.0f + kFlickerAmount * FastSin(kFlickerRate * m_timer));
            m_flameColour = kOnFireFlamesColor;
            m_particlesOn = 1;
            break;
        default:
            m_haloOn = 0;
            m_particlesOn = 0;
            m_flamesOn = 0;
            break;
    }
    // Saved on every running update, so that a stop in any phase fades from what was last shown.
    m_savedHaloColour = m_haloColour;
    m_savedMaskColour = m_maskColour;
    m_savedFlameScale = m_flameScale;
}

// Fades only the values; the on/off flags stay as they were, so a stop before the flames appeared
// does not bring them up. The halo keeps its intensity and fades through its alpha, while the
// flames shrink through their scale.
void cOnFireFX::updateStopping() {
    const float fade = 1.0f - m_timer / kStopFade;
    m_phaseTime = m_timer;
    m_phaseFraction = fade;
    m_flameScale = m_savedFlameScale * fade;
    m_haloColour = WithAlpha(m_savedHaloColour, m_savedHaloColour.a * fade);
    m_maskColour = WithAlpha(m_savedMaskColour, m_savedMaskColour.a * fade);
    m_particles->startColour.a = kOnFireParticleColorStart.a * fade;
}

void cOnFireFX::update(float step) {
    if (m_running == 0) {
        m_haloOn = 0;
        m_particlesOn = 0;
        m_flamesOn = 0;
        if (m_rider != nullptr && m_rider->m_model != nullptr) {
            // Written on every idle update, so the model returns to no fade after the effect has
            // ended.
            m_rider->m_model->m_fade = 0.0f;
        }
    } else {
        m_timer += step;
        m_flameScroll += kScrollRate * step;
        if (m_stopping == 0) {
            updateRunning();
        } else if (m_timer >= kStopFade) {
            reset();
        } else {
            updateStopping();
        }
        if (m_rider != nullptr && m_rider->m_model != nullptr) {
            // When reset() has just ended the fade, this still writes the last small mask alpha;
            // the idle branch sets zero on the next update.
            m_rider->m_model->m_fade = m_maskColour.a;
        }
    }
    // Tested after the phase code, so particles switched on or off in this update take effect at
    // once.
    if (m_running != 0 && m_particlesOn != 0 && m_rider != nullptr) {
        const t4Vector chest = FlourishBonePosition(*m_rider, m_chestBone);
        m_emitter->setupEmitter(m_particles.get(), m_emitter->frameTime);
        m_emitter->update(&chest, nullptr, nullptr, true, kFlourishStep);
    } else {
        m_emitter->update(nullptr, nullptr, nullptr, false, kFlourishStep);
    }
    if (m_haloOn != 0 && m_rider != nullptr && m_rider->m_haloFX != nullptr) {
        m_rider->m_haloFX->setDrawThisFrame();
        m_rider->m_haloFX->setup(m_haloColour, m_maskColour, m_haloIntensity, kHaloDivisor,
                                 kHaloSpread);
    }
}

void cOnFireFX::render() {
    if (m_running == 0 || m_rider == nullptr) {
        return;
    }
    if (m_flamesOn != 0) {
        renderFlames();
    }
    if (m_particlesOn != 0) {
        m_emitter->render(static_cast<eGMDrawLayer>(5), true);
    }
}

// Draws a sprite above the head and two flame strips running from there to the ankles, one for
// each side of the body. render() has already checked m_rider, which is used here without a test.
void cOnFireFX::renderFlames() {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr) {
        return;
    }
    const eCharacter character = m_rider->m_character;
    const auto bone = [this, character](CommonBoneName name) {
        return FlourishBonePosition(*m_rider,
                                    cRiderAnimModel::getModelBoneIDFromName(name, character));
    };
    const eBoneID headBone = cRiderAnimModel::getModelBoneIDFromName(kCommonBoneHead, character);
    const t4Vector b0 = bone(kCommonBoneHead);
    const t4Matrix head = m_rider->m_model != nullptr ? m_rider->m_model->getBoneMatrix(headBone)
                                                      : t4Matrix(t4mat::Identity);
    // The first row of the head's matrix gives the direction in which the sprite is offset.
    // Without a model the axis is zero, so h falls on the head bone and the first strip segment
    // has no length.
    const t4Vector axis = m_rider->m_model != nullptr
                              ? t4Vector(head.m[0][0], head.m[0][1], head.m[0][2], 0.0f)
                              : t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
    const t4Vector h = b0 + axis * kHeadOffset;
    const float scale = m_flameScale;

    man->PushDrawState();
    *man->CurrentDrawState() = sDrawState::s_defaultDrawState;
    // Taken after the push, so it refers to the pushed state, which the head sprite and the strips
    // share in turn.
    sDrawState& state = *man->CurrentDrawState();
    DS_SET(state, 1, ABLEND, kFlourishBlend);
    DS_SET(state, 2, LAYER, 5u);
    DS_SET(state, 1, ZWRITE, kFlourishKeepDepth);
    man->SetPixelTest(GM_ZTEST_LEQUAL, GM_ATEST_OFF, 20);

    man->SetTexture(man->getEffectTexMap(kHeadSlot), 0);
    DS_SET(state, 0, CLAMP, kFlourishClampBoth);
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 2, ALPHASORTKEY, kHeadKey);
    // Below 1 the scale counts twice, so the head flame shrinks faster than the strips: 0.5 gives
    // about 7.3, while 2 gives about 58.2.
    const float size = kHeadSize * std::min(scale, 1.0f) * scale;
    // The v coordinates run from 1 to 0, which turns the picture upside down compared with a 0 to
    // 1 range.
    man->DrawRotatedSprite(h, t2Vector{size, size}, t2Vector{0.0f, 1.0f}, t2Vector{1.0f, 0.0f},
                           kFlourishWhite, 0.0f, 1);

    man->SetTexture(man->getEffectTexMap(kFlameSlot), 0);
    // The mask stays bound for the whole strip, though only the last segment is drawn with two
    // textures.
    man->SetTexture(man->getEffectTexMap(kFlameMaskSlot), 1);
    // Stage 0 repeats along the strip, stage 1 (the mask) clamps.
    state.words[0] = (state.words[0] & ~(0xFu << 1)) | (2u << 1) | (3u << 3);
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 2, ALPHASORTKEY, kStripKey);
    tStrip strip{};
    FlourishCameraAxes(strip.right, strip.up);
    strip.scroll = m_flameScroll;
    strip.colour = m_flameColour;
    const float across = kStripAcross * scale;
    const float up = kStripUp * scale;
    const t4Vector left[6] = {bone(kCommonBoneLeftClavicle), bone(kCommonBonePelvis),
                              bone(kCommonBoneLeftThigh),    bone(kCommonBoneLeftCalf),
                              bone(kCommonBoneLeftAnkle),    t4Vector(0.0f, 0.0f, 0.0f, 1.0f)};
    const t4Vector right[6] = {bone(kCommonBoneRightClavicle), bone(kCommonBonePelvis),
                               bone(kCommonBoneRightThigh),    bone(kCommonBoneRightCalf),
                               bone(kCommonBoneRightAnkle),    t4Vector(0.0f, 0.0f, 0.0f, 1.0f)};
    const t4Vector* sides[2] = {left, right};
    // The opposite signs mirror the strips, so the two sides spread away from each other across
    // the camera while both rise by the same amount.
    const float widths[2] = {across, -across};
    for (int side = 0; side < 2; ++side) {
        const t4Vector* b = sides[side];
        // Seven points make six segments: offset head point, head, clavicle, pelvis, thigh, calf,
        // ankle.
        const t4Vector path[7] = {h, b0, b[0], b[1], b[2], b[3], b[4]};
        for (int k = 0; k < 6; ++k) {
            // Only the segment from calf to ankle, k == 5, uses the mask, so its shape applies
            // just to the lower end of the strip.
            StripQuad(strip, path[k], path[k + 1], widths[side], up, k == 5);
        }
    }
    man->PopDrawState();
}
