#include "effects/cTokenParticles.h"

#include "core/math/ParticleData.h"
#include "effects/particle_blocks.h"
#include "render/cDynamicColourEmitter.h"

int32_t cTokenParticles::m_Unused = 0;

cTokenParticles::cTokenParticles()
    : m_emitter(std::make_unique<cDynamicColourEmitter[]>(1)),
      m_block(std::make_unique<tParticleData[]>(1)) {
    FillTokenParticleBlock(m_block[0]);
}

cTokenParticles::~cTokenParticles() = default;

void cTokenParticles::update() {
    if (cRenderToggles::m_DisableTokenParticles != 0) {
        return;
    }
    const tParticleData& block = m_block[0];
    const t4Vector direction(block.velocity.x, block.velocity.y, block.velocity.z, 1.0f);
    const t4Vector white(1.0f, 1.0f, 1.0f, 1.0f);
    cDynamicColourEmitter& emitter = m_emitter[0];
    for (tTokenRecord& token : m_tokens) {
        if (token.emitterIndex == kNoEmitter || !token.active) {
            continue;
        }
        if (!token.setUp) {
            emitter.setupEmitter(&block, emitter.frameTime);
            DS_SET(emitter.drawState, 1, ZTEST, static_cast<uint32_t>(GM_ZTEST_ALWAYS));
            DS_SET(emitter.drawState, 1, ASORT, 3u);
            DS_SET(emitter.drawState, 2, ALPHASORTKEY, kSortKey);
            token.setUp = true;
        }
        emitter.update(&token.position, &direction, &white, token.age < kEmitAges, 1.0f / 60.0f);
        if (token.age >= kLastAge) {
            token.active = false;
        }
        ++token.age;
    }
}

void cTokenParticles::render() {
    if (cRenderToggles::m_DisableTokenParticles != 0) {
        return;
    }
    for (const tTokenRecord& token : m_tokens) {
        if (token.emitterIndex == kNoEmitter || !token.setUp) {
            continue;
        }
        m_emitter[0].render(static_cast<eGMDrawLayer>(kLayer), true);
    }
}

void cTokenParticles::reset() {
    for (tTokenRecord& token : m_tokens) {
        if (token.active) {
            m_emitter[0].reset();
        }
        token.active = false;
        token.setUp = false;
        token.emitterIndex = kNoEmitter;
        token.age = 0;
    }
}
