#pragma once

// Multi-particle systems: one placed emitter run at many world instances at
// once, stepped once an update and drawn once per tracked instance. The
// manager keeps four slots; nothing in the game fills them yet, so it keeps
// only its bookkeeping, and the hull manager tells it when a hull unloads so
// that no system keeps instances of that hull.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/BoundBox.h"

// The placed emitter a system runs (the visual effects' static emitter).
class iMultiParticleEmitter {
public:
    virtual ~iMultiParticleEmitter() = default;
    virtual void update(float seconds) = 0;
    virtual void render(const tBoundBox& box, const t4Vector& point) = 0;
};

class cMultiParticle {
public:
    cMultiParticle(std::unique_ptr<iMultiParticleEmitter> emitter, const tBoundBox& box,
                   const t4Vector& offset);

    void update();
    void render();
    void purgeHull(unsigned int hull);

    // Instance ids (hull << 16 | index); the first m_count are live.
    int32_t m_count = 0;
    std::vector<uint32_t> m_instanceIds;
    std::unique_ptr<iMultiParticleEmitter> m_emitter;
    tBoundBox m_box;
    t4Vector m_offset;
};

class cMultiParticleMan {
public:
    static constexpr int kNumSystems = 4;

    cMultiParticleMan();
    ~cMultiParticleMan();
    cMultiParticleMan(const cMultiParticleMan&) = delete;
    cMultiParticleMan& operator=(const cMultiParticleMan&) = delete;

    void reset();
    void update();
    void render();
    void purgeHull(unsigned int hull);

    std::unique_ptr<cMultiParticle> m_systems[kNumSystems];

    static cMultiParticleMan* TheMultiParticleMan;
};
