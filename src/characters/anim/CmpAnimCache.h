#pragma once

// The cache of decoded chunk constants: per part class a ring of 20 slots in
// least-recently-used order, made on the first miss of that class. A chunk
// finds its slot through byte 5 of its table record, so the bank image is
// written to at run time; every slot points into a bank, and the cache must
// be flushed before any bank buffer is freed.

#include <cstdint>

#include "characters/anim/CmpFrameAccessor.h"
#include "characters/anim/adf_format.h"

struct tCmpCacheSlot {
    uint8_t* owner = nullptr;  // the chunk record whose constants the slot holds
    tCmpFrameAccessor accessor;
    tCmpCacheSlot* prev = nullptr;
    tCmpCacheSlot* next = nullptr;
};

class cCmpAnimCache {
public:
    static constexpr int kSlotsPerClass = 20;
    static constexpr const int* kCmpChanCachePartMaxChannelsCount = adf::kClassCapacity;

    static void Init();
    // Gives every cached chunk its "no slot" byte back and frees the buckets.
    static void Flush();
    // The accessor of the chunk record `chunk` (class `partClass`, 0-3);
    // isNew tells the caller to fill it. Null when a bucket cannot be made.
    static tCmpFrameAccessor* GetAccessor(uint8_t* chunk, int partClass, int channels, bool* isNew);
    static tCmpCacheSlot* genCacheBucket(int partClass, int channels);

    static tCmpCacheSlot* mChanCache[adf::kPartClassCount];
    static tCmpCacheSlot* mChanCacheLRU[adf::kPartClassCount];
};
