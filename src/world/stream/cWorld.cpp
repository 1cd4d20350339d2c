/*
 * Publishes the world's managers through globals while it lives, loads its data and answers
 * lookups in it. Loading needs the cache's hull database and then adds the name maps if their
 * files can be read. A lookup by hash goes in two steps: the name map turns the hash into a
 * resource id, and the static hull manager turns the id into a record. Either step can come up
 * empty, so callers must expect null.
 */
#include "world/stream/cWorld.h"

#include <cstdio>
#include <vector>

#include "world/stream/cChunkResolve.h"
#include "world/stream/cHullMan.h"
#include "world/stream/cWorldInterface.h"
#include "world/world_log.h"

cWorld* cWorld::m_pTheWorld = nullptr;

cWorld::cWorld() {
    m_pTheWorld = this;
    m_worldCache = std::make_unique<cWorldCache>();
    m_painterMan = std::make_unique<cWorldPainterMan>();
    cChunkResolve::PainterMan = m_painterMan.get();
    SetCurrentWorldPainterMan(m_painterMan.get());
    // The first world to register here keeps the slot, whereas m_pTheWorld above moves to the
    // newest.
    if (ObjectServices().m_world == nullptr) {
        ObjectServices().m_world = this;
    }
}

cWorld::~cWorld() {
    // The cache purges the hull manager, which hands painter images back.
    m_worldCache.reset();
    // Each global is cleared only while it still points at this world's object, so tearing down
    // one world leaves another's registration in place.
    if (cChunkResolve::PainterMan == m_painterMan.get()) {
        cChunkResolve::PainterMan = nullptr;
    }
    if (CurrentWorldPainterMan() == m_painterMan.get()) {
        SetCurrentWorldPainterMan(nullptr);
    }
    m_painterMan.reset();
    m_hashMap.reset();
    if (ObjectServices().m_world == this) {
        ObjectServices().m_world = nullptr;
    }
    if (m_pTheWorld == this) {
        m_pTheWorld = nullptr;
    }
}

bool cWorld::load(const char* name, cVKNash* hash) {
    // Only this step can make the load fail; without name files the result is still true.
    if (!m_worldCache->init(name, hash)) {
        return false;
    }
    // The name map as cHashMap(name) reads it, through the world's files so
    // that a world held in memory (tools, tests) has names too.
    m_hashMap = std::make_unique<cHashMap>();
    char path[256];
    std::vector<uint8_t> image;
    // A name of "stage1" gives "big:stage1.ghm"; snprintf cuts a path that would pass 255
    // characters.
    std::snprintf(path, sizeof path, "big:%s%s", name, ".ghm");
    if (cWorldInterface::files().load(path, image)) {
        m_hashMap->resolveHashMap(image.data(), image.size());
    } else {
        WorldReport("cWorld: cannot read %s; the world has no names to look up\n", path);
    }
    std::snprintf(path, sizeof path, "big:%s%s", name, ".gsm");
    if (cWorldInterface::files().load(path, image)) {
        m_hashMap->resolveStringMap(image.data(), image.size());
    }
    return true;
}

void cWorld::update() {
    m_worldCache->update();
}

tInstanceRecord* cWorld::getInstanceByHash(uint64_t hash) {
    // The map exists only once load has got past the cache, so a lookup made earlier ends here.
    if (m_hashMap == nullptr) {
        return nullptr;
    }
    const tResourceID id = m_hashMap->getResourceIDByHash(kMapInstanceNames, hash);
    return id == kNoResourceID ? nullptr
                               : cHullMan::findRecord<tInstanceRecord>(kStreamInstance, id);
}

tLightRecord* cWorld::getLightByHash(uint64_t hash) {
    if (m_hashMap == nullptr) {
        return nullptr;
    }
    const tResourceID id = m_hashMap->getResourceIDByHash(kMapLightNames, hash);
    return id == kNoResourceID ? nullptr : cHullMan::findRecord<tLightRecord>(kStreamLight, id);
}

void cWorld::freeCustomInstance(tInstanceRecord* record) {
    cHullMan::freeCustomInstance(record);
}

const tModelRecord* cWorld::findModel(tResourceID model) {
    return cHullMan::findRecord<tModelRecord>(kStreamModel, model);
}

bool cWorld::splineEndPoint(tResourceID spline, t4Vector& end) {
    const tSplineRecord* record = cHullMan::findRecord<tSplineRecord>(kStreamSpline, spline);
    if (record == nullptr || record->m_segments.empty()) {
        return false;
    }
    // The native segment keeps only its box: the box's centre stands for the
    // end of the first segment. Nothing tracks a spline yet.
    const tBoundBox& box = record->m_segments.front().m_box;
    // A box from (0, 2, -4) to (10, 6, 4) gives (5, 4, 0, 1). On the false return above, end keeps
    // what the caller had in it.
    end = t4Vector((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                   (box.min.z + box.max.z) * 0.5f, 1.0f);
    return true;
}
