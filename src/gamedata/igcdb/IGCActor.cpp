#include "gamedata/igcdb/IGCActor.h"

#include "core/memory/MemorySystem.h"
#include "core/memory/MemoryTypes.h"

namespace {

// The allocation flag the effects code gives its emitters.
constexpr int kEmitterAllocFlags = 0x8000;

// Drawn additively, without depth writes.
constexpr uint32_t kEmitterDrawFlags = 0x3;

constexpr tIGCEmitterParams kCutsceneSparkles = {
    40.0f, 1.5f, 6.0f, 1.0f, 120.0f, 0.6f, 0xFFFFE080u, 0x00FF8020u, 64,
};

}  // namespace

cIGCParticles::cIGCParticles(int id, const t4Vector& position) : mId(id), mPosition(position) {
    init();
}

cIGCParticles::~cIGCParticles() {
    delete mEmitter;
    delete mParams;
}

void cIGCParticles::init() {
    mEmitter = new (kEmitterAllocFlags) cIGCEmitter();
    mParams = new (kEmitterAllocFlags) tIGCEmitterParams(kCutsceneSparkles);
    if (mEmitter == nullptr || mParams == nullptr) {
        delete mEmitter;
        delete mParams;
        mEmitter = nullptr;
        mParams = nullptr;
        return;
    }
    mEmitter->setup(mParams);
    mEmitter->setDrawFlags(kEmitterDrawFlags);
}
