#include "world/stream/cMultiParticleMan.h"

#include <algorithm>

#include "world/stream/cHullMan.h"

cMultiParticleMan* cMultiParticleMan::TheMultiParticleMan = nullptr;

cMultiParticle::cMultiParticle(std::unique_ptr<iMultiParticleEmitter> emitter, const tBoundBox& box,
                               const t4Vector& offset)
    : m_emitter(std::move(emitter)), m_box(box), m_offset(offset) {}

void cMultiParticle::update() {
    if (m_emitter != nullptr) {
        m_emitter->update(1.0f / 60.0f);
    }
}

void cMultiParticle::render() {
    const int32_t count = std::min<int32_t>(m_count, static_cast<int32_t>(m_instanceIds.size()));
    for (int32_t i = 0; i < count; ++i) {
        const tInstanceRecord* instance =
            cHullMan::findRecord<tInstanceRecord>(kStreamInstance, m_instanceIds[size_t(i)]);
        if (instance == nullptr || m_emitter == nullptr) {
            continue;
        }
        const float* row = instance->m_matrix.m[3];
        const t4Vector position(row[0], row[1], row[2], 1.0f);
        tBoundBox box = m_box;
        box.min = t4Vector(box.min.x + position.x, box.min.y + position.y, box.min.z + position.z,
                           box.min.w);
        box.max = t4Vector(box.max.x + position.x, box.max.y + position.y, box.max.z + position.z,
                           box.max.w);
        const t4Vector point(position.x + m_offset.x, position.y + m_offset.y,
                             position.z + m_offset.z, 1.0f);
        m_emitter->render(box, point);
    }
}

void cMultiParticle::purgeHull(unsigned int hull) {
    int32_t index = 0;
    while (index < m_count && index < static_cast<int32_t>(m_instanceIds.size())) {
        if ((m_instanceIds[size_t(index)] >> 16) != hull) {
            ++index;
            continue;
        }
        m_count -= 1;
        if (index != m_count) {
            // The last live id takes the removed one's place and is examined next.
            m_instanceIds[size_t(index)] = m_instanceIds[size_t(m_count)];
        } else {
            m_instanceIds[size_t(index)] = 0xFFFFFFFFu;
        }
    }
}

cMultiParticleMan::cMultiParticleMan() {
    TheMultiParticleMan = this;
}

cMultiParticleMan::~cMultiParticleMan() {
    reset();
    if (TheMultiParticleMan == this) {
        TheMultiParticleMan = nullptr;
    }
}

void cMultiParticleMan::reset() {
    for (auto& system : m_systems) {
        system.reset();
    }
}

void cMultiParticleMan::update() {
    for (auto& system : m_systems) {
        if (system != nullptr) {
            system->update();
        }
    }
}

void cMultiParticleMan::render() {
    for (auto& system : m_systems) {
        if (system != nullptr) {
            system->render();
        }
    }
}

void cMultiParticleMan::purgeHull(unsigned int hull) {
    for (auto& system : m_systems) {
        if (system != nullptr) {
            system->purgeHull(hull);
        }
    }
}
