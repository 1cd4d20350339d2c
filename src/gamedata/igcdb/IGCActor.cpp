#include "gamedata/igcdb/IGCActor.h"

#include "core/math/ParticleData.h"
#include "core/memory/MemorySystem.h"
#include "core/memory/MemoryTypes.h"
#include "gamedata/igcdb/IGCPlayServices.h"

namespace {

// The allocation flag the effects code gives its emitters.
constexpr int kEmitterAllocFlags = 0x8000;

}  // namespace

void cIGCParticles::FillSparkles(tParticleData& d) {
    const t3Vector zero(0.0f, 0.0f, 0.0f);
    const tARGB clear(0.0f, 0.0f, 0.0f, 0.0f);
    d = tParticleData{};
    d.origin = d.extentA = d.extentB = zero;
    d.velocityVariation1 = d.velocityVariation2 = d.velocityVariation3 = zero;
    d.terminalVelocity = zero;
    d.colourVariation1 = d.colourVariation2 = clear;
    // One particle per 1/60 s slot, the fewest the emitter makes, each
    // living about 1.5 s, without end.
    d.particlesPerFrame = 1;
    d.duration = -1.0f;
    d.timeScale = 1.0f;
    d.life = 1.5f;
    d.lifeVariation = 0.5f;
    d.startSize = 6.0f;
    d.endSize = 1.0f;
    // A small upward fountain spread over a metre of the stage's floor; the
    // stage is z-up.
    d.extentA = t3Vector(50.0f, 0.0f, 0.0f);
    d.extentB = t3Vector(0.0f, 50.0f, 0.0f);
    d.velocity = t3Vector(0.0f, 0.0f, 120.0f);
    d.velocityVariation1 = t3Vector(60.0f, 0.0f, 0.0f);
    d.velocityVariation2 = t3Vector(0.0f, 0.0f, 40.0f);
    d.velocityVariation3 = t3Vector(0.0f, 60.0f, 0.0f);
    d.terminalVelocity = t3Vector(0.0f, 0.0f, -60.0f);
    // Gold fading to a clear orange.
    d.startColour = tARGB(1.0f, 1.0f, 0.84f, 0.25f);
    d.endColour = tARGB(0.0f, 1.0f, 0.5f, 0.0f);
    // The sparkle slot of the effect textures, drawn with the blend table's
    // first mode (source alpha added to the picture).
    d.texture = 6;
    d.blendMode = 0;
    d.textureFrames = 1;
}

cIGCParticles::cIGCParticles(int id, const t4Vector& position) : mId(id), mPosition(position) {
    init();
}

cIGCParticles::~cIGCParticles() {
    if (mEmitter != nullptr) {
        IGCPlay().DestroyEmitter(mEmitter);
    }
    delete mParams;
}

void cIGCParticles::init() {
    mParams = new (kEmitterAllocFlags) tParticleData();
    if (mParams == nullptr) {
        return;
    }
    FillSparkles(*mParams);
    mEmitter = IGCPlay().CreateEmitter(mParams);
    if (mEmitter == nullptr) {
        delete mParams;
        mParams = nullptr;
    }
}

void cIGCParticles::update() {
    if (mEmitter != nullptr) {
        IGCPlay().UpdateEmitter(mEmitter, mPosition, kStep);
    }
}

void cIGCParticles::render() {
    if (mEmitter != nullptr) {
        IGCPlay().RenderEmitter(mEmitter, kDrawLayer, kAspect);
    }
}
