/*
 * Brings up the streaming half of the world and steps it. The three init functions form a chain,
 * from file to bytes to parsed database, and can be entered at any stage; the last one registers
 * the stream file and hands its index to the hull manager. The hull manager is static, so its
 * state is shared by all caches.
 */
#include "world/stream/cWorldCache.h"

#include <cstdio>
#include <string>
#include <vector>

#include "world/stream/cHullMan.h"
#include "world/stream/cWorldInterface.h"
#include "world/world_format.h"
#include "world/world_log.h"

cWorldCache::cWorldCache() : m_streamMan(kStreamSize) {
    cHullMan::clear();
}

cWorldCache::~cWorldCache() {
    // Runs while m_streamMan is still whole, since members are destroyed only after this body.
    purge();
    if (cHullMan::WorldCache == this) {
        cHullMan::WorldCache = nullptr;
    }
}

bool cWorldCache::init(const char* name, cVKNash* hash) {
    char path[256];
    std::snprintf(path, sizeof path, "big:%s%s", name, ".gdb");
    std::vector<uint8_t> image;
    if (!cWorldInterface::files().load(path, image)) {
        WorldReport("cWorldCache: cannot read %s; the world stays empty\n", path);
        return false;
    }
    return initFromImage(name, image.data(), image.size(), hash);
}

bool cWorldCache::initFromImage(const char* name, const uint8_t* image, size_t size,
                                cVKNash* hash) {
    // Set again in initFromDatabase, which can also be called directly.
    m_streamMan.setWorldCache(this);
    tStreamHullDatabase database;
    std::string error;
    if (!ReadHullDatabase(image, size, database, &error)) {
        WorldReport(
            "cWorldCache: the hull database of %s is malformed (%s); the world stays "
            "empty\n",
            name, error.c_str());
        return false;
    }
    return initFromDatabase(name, database, hash);
}

bool cWorldCache::initFromDatabase(const char* name, const tStreamHullDatabase& database,
                                   cVKNash* hash) {
    m_streamMan.setWorldCache(this);
    char path[256];
    std::snprintf(path, sizeof path, "big:%s%s", name, ".gsb");
    const int file = m_streamMan.addStreamFile(path);
    // A negative index means the reader has no slot left; returning here leaves the hull manager
    // uninitialised for this database.
    if (file < 0) {
        return false;
    }
    cHullMan::init(this, hash, database);
    cHullMan::updateHullData(file, database, false);
    return true;
}

void cWorldCache::update() {
    cHullMan::update();
    m_streamMan.update();
}

void cWorldCache::purge() {
    // A cache that is not the current one must not empty the hull manager under the one that is.
    if (cHullMan::WorldCache == this) {
        cHullMan::purge();
    }
}
