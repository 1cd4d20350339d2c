/*
 * Hands out storage for unpacked chunk constants and recycles it when a part class runs out of
 * slots. GetAccessor looks up the slot number kept inside the chunk record; on a miss it takes
 * over the least recently used slot and tells the caller to fill it. Chunk and slot point at each
 * other, and both directions have to change together on eviction and in Flush. The buckets and
 * ring heads are static, so one cache serves all callers.
 */
#include "characters/anim/CmpAnimCache.h"

#include "core/memory/MemorySystem.h"

tCmpCacheSlot* cCmpAnimCache::mChanCache[adf::kPartClassCount] = {};
tCmpCacheSlot* cCmpAnimCache::mChanCacheLRU[adf::kPartClassCount] = {};

void cCmpAnimCache::Init() {
    for (int k = 0; k < adf::kPartClassCount; ++k) {
        // Only drops the pointers; Flush is the call that frees existing buckets.
        mChanCache[k] = nullptr;
        mChanCacheLRU[k] = nullptr;
    }
}

void cCmpAnimCache::Flush() {
    for (int k = 0; k < adf::kPartClassCount; ++k) {
        tCmpCacheSlot* bucket = mChanCache[k];
        if (bucket == nullptr) {
            continue;
        }
        for (int j = 0; j < kSlotsPerClass; ++j) {
            if (bucket[j].owner != nullptr) {
                // This writes into the chunk record itself, so the owner's memory must still exist
                // here.
                bucket[j].owner[adf::kChunkSlotByte] = adf::kNoCacheSlot;
            }
            delete[] bucket[j].accessor.consts;
        }
        delete[] bucket;
        mChanCache[k] = nullptr;
        mChanCacheLRU[k] = nullptr;
    }
}

tCmpCacheSlot* cCmpAnimCache::genCacheBucket(int partClass, int /*channels*/) {
    auto* bucket = new (0) tCmpCacheSlot[kSlotsPerClass];
    if (bucket == nullptr) {
        return nullptr;
    }
    // Each slot gets room for the largest chunk of its class, so it can change owners without
    // reallocating.
    const int capacity = kCmpChanCachePartMaxChannelsCount[partClass];
    for (int j = 0; j < kSlotsPerClass; ++j) {
        // The modulo closes the ring: slot 0 has slot 19 before it, and slot 19 is followed by
        // slot 0.
        bucket[j].prev = &bucket[(j + kSlotsPerClass - 1) % kSlotsPerClass];
        bucket[j].next = &bucket[(j + 1) % kSlotsPerClass];
        bucket[j].owner = nullptr;
        bucket[j].accessor.consts = new (0) t4Vector[static_cast<unsigned>(capacity)];
        if (bucket[j].accessor.consts == nullptr) {
            // Slot j got no storage, so only slots 0 to j - 1 have arrays to give back before the
            // bucket goes.
            for (int freed = 0; freed < j; ++freed) {
                delete[] bucket[freed].accessor.consts;
            }
            delete[] bucket;
            return nullptr;
        }
    }
    mChanCache[partClass] = bucket;
    mChanCacheLRU[partClass] = &bucket[0];
    return bucket;
}

tCmpFrameAccessor* cCmpAnimCache::GetAccessor(uint8_t* chunk, int partClass, int channels,
                                              bool* isNew) {
    // A reference, so moving `lru` below moves the class's stored ring head.
    tCmpCacheSlot*& lru = mChanCacheLRU[partClass];
    const uint8_t slotByte = chunk[adf::kChunkSlotByte];
    if (slotByte != adf::kNoCacheSlot && mChanCache[partClass] != nullptr &&
        slotByte < kSlotsPerClass) {
        tCmpCacheSlot* slot = &mChanCache[partClass][slotByte];
        if (slot == lru) {
            // Stepping the head forward is enough: the old head now sits just before the new one,
            // which is the most recently used place. With order 0, 1, 2 and head 0, the head
            // becomes 1 and the order reads 1, 2, 0.
            lru = slot->next;
        } else if (slot != lru->prev) {
            // Unlink, then re-link just before the LRU slot: the most
            // recently used place of the ring.
            slot->prev->next = slot->next;
            slot->next->prev = slot->prev;
            slot->prev = lru->prev;
            slot->next = lru;
            lru->prev->next = slot;
            lru->prev = slot;
        }
        *isNew = false;
        return &slot->accessor;
    }
    if (mChanCache[partClass] == nullptr && genCacheBucket(partClass, channels) == nullptr) {
        return nullptr;
    }
    // After a first miss, `lru` already shows the head that genCacheBucket stored.
    tCmpCacheSlot* slot = lru;
    if (slot->owner != nullptr) {
        // Without this the evicted chunk would later hit on this slot and be decoded with another
        // chunk's constants.
        slot->owner[adf::kChunkSlotByte] = adf::kNoCacheSlot;
    }
    chunk[adf::kChunkSlotByte] = static_cast<uint8_t>(slot - mChanCache[partClass]);
    slot->owner = chunk;
    // The slot just filled becomes the most recently used, as in the hit case above.
    lru = slot->next;
    *isNew = true;
    return &slot->accessor;
}
