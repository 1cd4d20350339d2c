#pragma once

// The table of loaded animation banks, one slot per bank index (0-254).
// Start-up makes the one instance; the game flow's bank loader fills and
// clears the slots.

#include "characters/anim/AnimID.h"

class cAdfDataSource;

class cAnimDataBase {
public:
    // Registers the instance, clears every slot and sets up the chunk cache.
    cAnimDataBase();
    // Flushes the cache and unregisters; the banks stay their owners'.
    ~cAnimDataBase();
    cAnimDataBase(const cAnimDataBase&) = delete;
    cAnimDataBase& operator=(const cAnimDataBase&) = delete;

    // Empties the chunk cache. Must run before any bank's buffer is freed.
    static void flushChanCache();

    // The bank of a clip id, or null when its slot is empty.
    cAdfDataSource* sourceOf(tAnimID id) const;

    cAdfDataSource* m_sources[kAnimBankCount];

    static cAnimDataBase* TheAnimDataBase;
};
