#pragma once

// Game code names clips by a fixed list of game-animation names; banks know
// their clips only by the names' hashes. The map turns a name's index (GAD)
// into the clip currently bound to it, and binds or unbinds a whole bank
// when the bank loader loads or purges it.

#include <cstdint>

#include "characters/anim/AnimID.h"

class cAdfDataSource;

class cGameAnimMap {
public:
    static constexpr int kGameAnimCount = 451;

    // Registers the instance; initMap fills it.
    cGameAnimMap();
    ~cGameAnimMap();
    cGameAnimMap(const cGameAnimMap&) = delete;
    cGameAnimMap& operator=(const cGameAnimMap&) = delete;

    // Hashes every name, orders the GADs by hash and unbinds them all.
    void initMap();
    // The GAD whose name has this hash, or -1.
    int lookupGAD(uint32_t hash) const;
    // Binds the GAD of the hash to `id`; a hash not in the list does nothing.
    void setMap(uint32_t hash, tAnimID id);
    // Binds every entry of the bank: entry e becomes bank << 24 | e.
    void addSource(int bank, const cAdfDataSource* src);
    // Unbinds every name the bank holds, even one another bank also has.
    void remSource(const cAdfDataSource* src);
    // The game's bank set-up calls it after loading the banks; there is
    // nothing to resolve beyond what addSource did.
    void testResolve() {}

    static const char* const GameAnimNames[kGameAnimCount];
    static cGameAnimMap* TheGameAnimMap;

    uint32_t m_hash[kGameAnimCount];
    uint32_t m_sorted[kGameAnimCount];
    tAnimID m_anim[kGameAnimCount];

private:
    // Orders two GADs by unsigned hash, equal hashes by GAD: a strict order,
    // so the sort's result never depends on the sort's own choices.
    static int gameanimcmp(const void* a, const void* b);
    static const cGameAnimMap* gameanimcmphack;
};
