#pragma once

// The loading half of the world: reads the hull database, registers the
// stream file and owns the stream reader; each world update steps the hull
// manager, then the reader.

#include "world/stream/cStreamMan.h"

class cVKNash;
struct tStreamHullDatabase;

class cWorldCache {
public:
    // The reader's ring: 10 x 32 KiB + 96 KiB.
    static constexpr int kStreamSize = 10;

    cWorldCache();
    ~cWorldCache();
    cWorldCache(const cWorldCache&) = delete;
    cWorldCache& operator=(const cWorldCache&) = delete;

    // False (reported) when NAME".gdb" is missing or malformed: the world
    // then stays empty and no focus ever streams.
    bool init(const char* name, cVKNash* hash);
    // The part after the read, over the database's bytes.
    bool initFromImage(const char* name, const uint8_t* image, size_t size, cVKNash* hash);
    // The part after the parse.
    bool initFromDatabase(const char* name, const tStreamHullDatabase& database, cVKNash* hash);
    void update();
    void purge();

    cStreamMan m_streamMan;
    bool m_variantFlag = true;
};
