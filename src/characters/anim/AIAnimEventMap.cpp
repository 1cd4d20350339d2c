#include "characters/anim/AIAnimEventMap.h"

#include "core/hash/Random.h"

void cAIAnimEventMap::initMaps() {
    for (tRange& r : m_ranges) {
        r = tRange{0, 0};
    }
    tAIAnimID previous = kAIAnimNone;
    for (int row = 0; row < kAnimProbVarCount; ++row) {
        const tAIAnimID owner = AnimProbVarOwner[row];
        if (owner < 0 || owner >= kAIAnimCount) {
            continue;
        }
        if (owner != previous) {
            m_ranges[owner].first = static_cast<int16_t>(row);
            previous = owner;
        }
        ++m_ranges[owner].count;
    }
}

const tAnimPlayAttr* cAIAnimEventMap::getAnimPlayAttr(tAIAnimID id) {
    if (id < 0 || id >= kAIAnimCount) {
        return nullptr;
    }
    return &AnimPlayAttr[id];
}

uint32_t cAIAnimEventMap::mapAIDToGAD(tAIAnimID id, uint32_t filter) const {
    if (id < 0 || id >= kAIAnimCount) {
        return kNoGameAnim;
    }
    const tRange& r = m_ranges[id];
    if (r.count <= 0) {
        return kNoGameAnim;
    }
    const tAnimProbVar* rows = AnimProbVar + r.first;
    if (r.count == 1) {
        return rows[0].gad;
    }
    uint32_t total = 0;
    for (int k = 0; k < r.count; ++k) {
        if ((rows[k].filter & filter) == filter) {
            total += rows[k].weight;
        }
    }
    // The generator is drawn even when nothing matches, so the gameplay
    // sequence of draws does not depend on the filter.
    const uint32_t number = _AIrand();
    if (total == 0) {
        return rows[r.count - 1].gad;
    }
    int64_t remaining = number % total;
    for (int k = 0; k < r.count; ++k) {
        if ((rows[k].filter & filter) != filter) {
            continue;
        }
        remaining -= rows[k].weight;
        if (remaining <= 0) {
            return rows[k].gad;
        }
    }
    return rows[r.count - 1].gad;
}
