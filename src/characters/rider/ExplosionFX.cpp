/*
 * Throws a flat ring of particles from one of the dancer's bones and draws them as quads facing
 * the camera. start() fixes the origin, direction, speed and size of each particle, update()
 * derives position, size and fade from the time since then, and render() queues them as one batch.
 * The burst is active while m_timer is below m_duration. reset() has to run before the first
 * render, as it builds the draw state.
 */
#include "characters/rider/ExplosionFX.h"

#include "characters/rider/Rider.h"
#include "characters/rider/flourish_support.h"
#include "effects/effect_queue.h"
#include "effects/fx_random.h"
#include "render/ImmediateTypes.h"
#include "render/RenderElements.h"
#include "render/Shader.h"
#include "render/ngc_graphics_man.h"

namespace {

constexpr float kBurstTwoPi = 6.2831855f;
// Each particle keeps to its twentieth of the ring within ±π/20.
constexpr float kAngleSpread = 0.31415927f;

}  // namespace

// Bone ids are looked up per character. A null dancer leaves m_bone as it was, but start() and
// render() then do nothing.
void cExplosionFX::linkToRider(cRider* rider) {
    m_rider = rider;
    if (rider == nullptr) {
        return;
    }
    rider->m_explosionFX = this;
    m_bone = cRiderAnimModel::getModelBoneIDFromName(kCommonBonePelvis, rider->m_character);
}

void cExplosionFX::reset() {
    // With both at 0, active() is false until start() is called.
    m_timer = 0.0f;
    m_duration = 0.0f;
    const int texture =
        TheGraphicsMan != nullptr ? TheGraphicsMan->getEffectTexMap(kTextureSlot) : -1;
    m_drawState = FlourishDrawState(kFlourishBlend, 5u, kSortKey, texture);
    for (tParticle& p : m_particles) {
        p = tParticle{};
    }
}

void cExplosionFX::start(float duration, float speedMin, float speedMax, float sizeMin,
                         float sizeMax) {
    if (m_rider == nullptr) {
        return;
    }
    m_duration = duration;
    m_timer = 0.0f;
    // Read once, so the ring stays where it was thrown and does not follow the dancer.
    const t4Vector origin = FlourishBonePosition(*m_rider, m_bone);
    for (int32_t i = 0; i < kParticles; ++i) {
        tParticle& p = m_particles[i];
        p.baseSize = sizeMin + FXRandUnit() * (sizeMax - sizeMin);
        // Particle 5 of 20 gets π/2 ± 0.157 and flies almost straight along z.
        const float angle = kBurstTwoPi * static_cast<float>(i) / static_cast<float>(kParticles) +
                            (-0.5f * kAngleSpread + FXRandUnit() * kAngleSpread);
        const float speed = speedMin + FXRandUnit() * (speedMax - speedMin);
        p.velocity = t4Vector(speed * FastCos(angle), 0.0f, speed * FastSin(angle), 1.0f);
        p.origin = origin;
        p.position = origin;
        p.size = p.baseSize;
    }
    m_fade = 1.0f;
}

void cExplosionFX::update(float step) {
    m_timer += step;
    if (!active()) {
        return;
    }
    // active() has ensured that m_duration is above m_timer, so this does not divide by zero. At
    // 0.5 s of a 2 s burst the fade is 0.75 and a size of 8 becomes 6.
    m_fade = 1.0f - m_timer / m_duration;
    for (tParticle& p : m_particles) {
        // Computed from the origin each time, so no error builds up; w is set to 1 because
        // velocity also carries a w of 1.
        p.position =
            t4Vector(p.origin.x + p.velocity.x * m_timer, p.origin.y + p.velocity.y * m_timer,
                     p.origin.z + p.velocity.z * m_timer, 1.0f);
        p.size = p.baseSize * m_fade;
    }
}

void cExplosionFX::render() {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (m_rider == nullptr || !active() || man == nullptr) {
        return;
    }
    t4Vector right;
    t4Vector up;
    FlourishCameraAxes(right, up);
    tFXVertex quads[4 * kParticles];
    for (int32_t i = 0; i < kParticles; ++i) {
        const tParticle& p = m_particles[i];
        const t4Vector a = up * p.size;
        const t4Vector b = right * p.size;
        // The size is a half extent: each quad is twice p.size wide and high.
        const t4Vector corners[4] = {p.position - b + a, p.position - b - a, p.position + b - a,
                                     p.position + b + a};
        const float us[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        const float vs[4] = {0.0f, 1.0f, 1.0f, 0.0f};
        for (int v = 0; v < 4; ++v) {
            tFXVertex& out = quads[4 * i + v];
            out.x = corners[v].x;
            out.y = corners[v].y;
            out.z = corners[v].z;
            out.uv[0][0] = us[v];
            out.uv[0][1] = vs[v];
        }
    }
    man->PushDrawState();
    *man->CurrentDrawState() = m_drawState;
    // The fade goes into the constant alpha, 191 at a fade of 0.75. The result can be null, and
    // then there is nothing to set.
    if (auto* element = static_cast<tTEXElement*>(
            QueueFXQuads(eFXVertexKind::kTexture, gShaderMan.mTEXMul, quads, 4 * kParticles))) {
        element->SetConstantColour(255, 255, 255, static_cast<int>(255.0f * m_fade));
    }
    man->PopDrawState();
}
