#include "characters/rider/CharFXMan.h"

#include "characters/rider/PopulationMan.h"
#include "characters/rider/Rider.h"
#include "gamedata/backend/CommonBE.h"

namespace {

constexpr float kEffectStep = 1.0f / 60.0f;

// A dancer's pointers to its effects. Linking an effect resets it, and a
// reset can reach another effect of the same dancer (the strike sets the
// glitter's weight), so a dancer still pointing at the effects of records
// freed by an earlier purge has them cleared before any effect links.
void ClearEffectLinks(cRider& rider) {
    rider.m_comboChargeFX = nullptr;
    rider.m_comboStrikeFX = nullptr;
    rider.m_glitterFX = nullptr;
    rider.m_explosionFX = nullptr;
    rider.m_onFireFX = nullptr;
    rider.m_luminaroFX = nullptr;
    rider.m_haloFX = nullptr;
}

}  // namespace

int32_t cCharFXMan::tRiderFX::activeEffects(cRiderFXBase** out) {
    if ((cCommonBE::Data.gameType & kGameTypeKaraokeBit) != 0) {
        out[0] = &shadow;
        out[1] = &glitter;
        return 2;
    }
    cRiderFXBase* all[kEffects] = {&shadow,  &halo,      &comboStrike, &comboCharge,
                                   &glitter, &explosion, &flames,      &topFlourish};
    for (int32_t k = 0; k < kEffects; ++k) {
        out[k] = all[k];
    }
    return kEffects;
}

void cCharFXMan::setup() {
    if (m_count != 0 || m_records != nullptr) {
        purge();
    }
    const int32_t type = cCommonBE::Data.gameType;
    if (type == kGameTypeCutScene || type == kGameTypePractice) {
        return;
    }
    const int32_t count = Population::cPopulationMan::getNumPeeps<Population::eLOD>();
    if (count <= 0) {
        return;
    }
    m_records = std::make_unique<tRiderFX[]>(static_cast<size_t>(count));
    m_count = count;
    for (int32_t i = 0; i < count; ++i) {
        const Population::cPeep* peep =
            Population::cPopulationMan::getPeepByType<Population::eLOD>(i);
        const cBaseBrain* brain = peep != nullptr ? peep->getBrain() : nullptr;
        tRiderFX& record = m_records[static_cast<size_t>(i)];
        record.character = brain != nullptr ? brain->getRider() : nullptr;
        if (record.character != nullptr) {
            ClearEffectLinks(*record.character);
        }
        cRiderFXBase* effects[kEffects];
        const int32_t n = record.activeEffects(effects);
        for (int32_t k = 0; k < n; ++k) {
            effects[k]->linkToRider(record.character);
        }
    }
}

void cCharFXMan::update() {
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_records[static_cast<size_t>(i)].released) {
            continue;
        }
        cRiderFXBase* effects[kEffects];
        const int32_t n = m_records[static_cast<size_t>(i)].activeEffects(effects);
        for (int32_t k = 0; k < n; ++k) {
            effects[k]->update(kEffectStep);
        }
    }
}

void cCharFXMan::render() {
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_records[static_cast<size_t>(i)].released) {
            continue;
        }
        cRiderFXBase* effects[kEffects];
        const int32_t n = m_records[static_cast<size_t>(i)].activeEffects(effects);
        for (int32_t k = 0; k < n; ++k) {
            effects[k]->render();
        }
    }
}

void cCharFXMan::resetMyFX(const cRider* character) {
    for (int32_t i = 0; i < m_count; ++i) {
        tRiderFX& record = m_records[static_cast<size_t>(i)];
        if (record.character != character || record.released) {
            continue;
        }
        cRiderFXBase* effects[kEffects];
        const int32_t n = record.activeEffects(effects);
        for (int32_t k = 0; k < n; ++k) {
            effects[k]->reset();
        }
        return;
    }
}

void cCharFXMan::release(cRider* character) {
    if (character == nullptr) {
        return;
    }
    for (int32_t i = 0; i < m_count; ++i) {
        tRiderFX& record = m_records[static_cast<size_t>(i)];
        if (record.character == character) {
            record.released = true;
            record.character = nullptr;
        }
    }
    ClearEffectLinks(*character);
}

void cCharFXMan::purge() {
    for (int32_t i = 0; i < m_count; ++i) {
        if (cRider* character = m_records[static_cast<size_t>(i)].character) {
            ClearEffectLinks(*character);
        }
    }
    m_records.reset();
    m_count = 0;
}
