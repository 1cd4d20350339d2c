#pragma once

// The loaded stage scenery of a game: the world cache (hull database, stream
// reader, hull manager), the world-painter manager and the name map. One
// world exists at a time; other subsystems find its records by name hash.

#include <cstdint>
#include <memory>

#include "world/cHashMap.h"
#include "world/cObjectInterface.h"
#include "world/painter/cWorldPainterMan.h"
#include "world/stream/cWorldCache.h"
#include "world/world_records.h"

class cVKNash;

class cWorld final : public iObjectWorld {
public:
    cWorld();
    ~cWorld() override;
    cWorld(const cWorld&) = delete;
    cWorld& operator=(const cWorld&) = delete;

    // False (reported) when the hull database cannot be had: the world then
    // stays empty and no focus streams.
    bool load(const char* name, cVKNash* hash);
    void update();

    tInstanceRecord* getInstanceByHash(uint64_t hash);
    tLightRecord* getLightByHash(uint64_t hash);

    // iObjectWorld
    void freeCustomInstance(tInstanceRecord* record) override;
    const tModelRecord* findModel(tResourceID model) override;
    bool splineEndPoint(tResourceID spline, t4Vector& end) override;

    cWorldCache& cache() { return *m_worldCache; }
    cWorldPainterMan& painter() { return *m_painterMan; }
    const cHashMap* hashMap() const { return m_hashMap.get(); }

    // The game's front-end-start flag is the cache's variant flag.
    bool frontEndStart() const { return m_worldCache->m_variantFlag; }
    void setFrontEndStart(bool start) { m_worldCache->m_variantFlag = start; }

    // Written by the game: the hulls around the players are in.
    bool m_loaded = false;

    static cWorld* m_pTheWorld;

private:
    std::unique_ptr<cWorldCache> m_worldCache;
    std::unique_ptr<cWorldPainterMan> m_painterMan;
    std::unique_ptr<cHashMap> m_hashMap;
};
