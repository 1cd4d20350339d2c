/*
 * Connects name hashes to clip ids through three parallel steps: hash to GAD by binary search, GAD
 * to clip by array index, and whole banks bound or unbound entry by entry. initMap has to run
 * before any lookup or binding, because it builds the sorted index and clears the clip table. The
 * search relies on m_sorted staying in unsigned hash order while m_hash stays in GAD order.
 */
#include "characters/anim/GameAnimMap.h"

#include <cstdlib>

#include "characters/anim/AdfDataSource.h"
#include "core/hash/HashName.h"

cGameAnimMap* cGameAnimMap::TheGameAnimMap = nullptr;
const cGameAnimMap* cGameAnimMap::gameanimcmphack = nullptr;

cGameAnimMap::cGameAnimMap() {
    TheGameAnimMap = this;
}

cGameAnimMap::~cGameAnimMap() {
    // Clears the global only if it still names this object, so a map constructed later stays
    // registered.
    if (TheGameAnimMap == this) {
        TheGameAnimMap = nullptr;
    }
}

int cGameAnimMap::gameanimcmp(const void* a, const void* b) {
    const uint32_t first = *static_cast<const uint32_t*>(a);
    const uint32_t second = *static_cast<const uint32_t*>(b);
    const uint32_t firstHash = gameanimcmphack->m_hash[first];
    const uint32_t secondHash = gameanimcmphack->m_hash[second];
    if (firstHash != secondHash) {
        return firstHash < secondHash ? -1 : 1;
    }
    return first < second ? -1 : (first > second ? 1 : 0);
}

void cGameAnimMap::initMap() {
    for (int gad = 0; gad < kGameAnimCount; ++gad) {
        m_hash[gad] = GetHashValue32(GameAnimNames[gad]);
        m_sorted[gad] = static_cast<uint32_t>(gad);
    }
    // qsort passes no context to its comparator, so gameanimcmp reaches the hashes through this
    // static pointer. It is set only for the duration of the sort, which means two maps must not
    // be sorted at once.
    gameanimcmphack = this;
    std::qsort(m_sorted, kGameAnimCount, sizeof(m_sorted[0]), &gameanimcmp);
    gameanimcmphack = nullptr;
    for (tAnimID& anim : m_anim) {
        anim = kAnimIDInvalid;
    }
}

int cGameAnimMap::lookupGAD(uint32_t hash) const {
    // The candidates are the half-open range low to high - 1, starting with mid = 225 of 451. An
    // empty range means the hash is unknown.
    int low = 0;
    int high = kGameAnimCount;
    while (low < high) {
        const int mid = (low + high) / 2;
        const uint32_t gad = m_sorted[mid];
        if (hash == m_hash[gad]) {
            return static_cast<int>(gad);
        }
        if (hash < m_hash[gad]) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return -1;
}

void cGameAnimMap::setMap(uint32_t hash, tAnimID id) {
    const int gad = lookupGAD(hash);
    if (gad >= 0) {
        m_anim[gad] = id;
    }
}

void cGameAnimMap::addSource(int bank, const cAdfDataSource* src) {
    if (src == nullptr) {
        return;
    }
    for (int e = 0; e < src->entryCount(); ++e) {
        // The entry index becomes part of the clip id, and a bank added later takes over names
        // that an earlier one had bound.
        setMap(src->entry(e).nameHash, MakeAnimID(bank, e));
    }
}

void cGameAnimMap::remSource(const cAdfDataSource* src) {
    if (src == nullptr) {
        return;
    }
    for (int e = 0; e < src->entryCount(); ++e) {
        setMap(src->entry(e).nameHash, kAnimIDInvalid);
    }
}
