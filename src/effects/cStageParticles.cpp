#include "effects/cStageParticles.h"

#include "core/math/ParticleData.h"
#include "effects/particle_blocks.h"
#include "gamedata/backend/CommonBE.h"
#include "render/cDynamicColourEmitter.h"

int32_t cStageParticles::m_Unused = 0;

cStageParticles::cStageParticles()
    : m_emitters(std::make_unique<cDynamicColourEmitter[]>(kBlocks)),
      m_blocks(std::make_unique<tParticleData[]>(kBlocks)) {
    for (int32_t k = 0; k < kBlocks; ++k) {
        FillStageParticleBlock(k, m_blocks[k]);
    }
    for (int32_t& slot : m_active) {
        slot = kNone;
    }
    if (static_cast<int32_t>(cCommonBE::Data.stage) == kParticleStage) {
        m_active[0] = 4;
        m_active[1] = 5;
    }
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        if (!running(slot)) {
            continue;
        }
        cDynamicColourEmitter& emitter = m_emitters[m_active[slot]];
        emitter.setupEmitter(&m_blocks[m_active[slot]], emitter.frameTime);
        DS_SET(emitter.drawState, 1, ASORT, 3u);
        DS_SET(emitter.drawState, 2, ALPHASORTKEY, kSortKey);
    }
}

cStageParticles::~cStageParticles() = default;

bool cStageParticles::running(int32_t slot) const {
    if (slot < 0 || slot >= kSlots) {
        return false;
    }
    return m_active[slot] != -1 && m_active[slot] < kBlocks && m_active[slot] >= 0;
}

void cStageParticles::update() {
    if (cRenderToggles::m_DisableStageParticles != 0) {
        return;
    }
    const t4Vector white(1.0f, 1.0f, 1.0f, 1.0f);
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        if (!running(slot)) {
            continue;
        }
        const tParticleData& block = m_blocks[m_active[slot]];
        const t4Vector position(block.origin.x, block.origin.y, block.origin.z, 1.0f);
        const t4Vector direction(block.velocity.x, block.velocity.y, block.velocity.z, 1.0f);
        m_emitters[m_active[slot]].update(&position, &direction, &white, true, 1.0f / 60.0f);
    }
}

void cStageParticles::render() {
    if (cRenderToggles::m_DisableStageParticles != 0) {
        return;
    }
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        if (!running(slot)) {
            continue;
        }
        cDynamicColourEmitter& emitter = m_emitters[m_active[slot]];
        DS_SET(emitter.drawState, 1, ASORT, 3u);
        if (kParticleLayer == 7 || kParticleLayer == 4) {
            DS_SET(emitter.drawState, 2, ALPHASORTKEY, kSortKey);
        }
        emitter.render(static_cast<eGMDrawLayer>(kParticleLayer), true);
    }
}
