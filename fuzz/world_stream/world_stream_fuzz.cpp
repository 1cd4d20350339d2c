// One hull's chunk run from outside, through the stream reader and the chunk
// resolution, then unloaded. Input: byte 0 bit 0 turns the bandwidth limit
// on, bit 1 loads variant B; bytes 1-2 the hull's record count (big-endian);
// the rest is the stream file, read from offset 0. Hull 0 is a resource hull
// and hull 1 the streamed hull, each with eight entries of every type.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "reused_host_blocks.h"
#include "world/cVKNash.h"
#include "world/host_cell_pool.h"
#include "world/painter/cWorldPainterMan.h"
#include "world/stream/cChunkResolve.h"
#include "world/stream/cHullMan.h"
#include "world/stream/cWorldCache.h"
#include "world/stream/memory_world_files.h"

namespace {

class CountingTextures final : public iWorldTextures {
public:
    int addTexture(const uint8_t*, uint32_t, const char*, int id) override {
        return id >= 0 ? id : m_next++;
    }
    void removeTexture(int) override {}
    int m_next = 1536;
};

uint32_t gTicks = 0;
uint32_t Ticks() {
    return gTicks;
}

tStreamHullDatabase Database(uint16_t records) {
    tStreamHullDatabase database;
    database.totalHullCount = 2;
    database.hulls.resize(2);
    for (tStreamHullRecord& hull : database.hulls) {
        hull.box.min = t4Vector(-1000, -1000, -1000, 1);
        hull.box.max = t4Vector(1000, 1000, 1000, 1);
        for (uint16_t& count : hull.typeCounts) {
            count = 8;
        }
    }
    database.hulls[0].flags = kHullResource;
    database.hulls[1].flags = kHullStreamed;
    database.hulls[1].spatialWord = 1;
    database.hulls[1].recordCount = records;
    return database;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    // The reader's ring and record buffer, over 400 KiB whatever the input,
    // come from the same kept blocks every input.
    fuzzsupport::ReuseLargeHostBlocks();
    static nash::HostCellPool pool(1024);
    cVKNash hash(pool);
    cMemoryWorldFiles files;
    files.m_files["big:f.gsb"].assign(data + 3, data + size);
    CountingTextures textures;
    cWorldInterface::services() = {};
    cWorldInterface::services().m_files = &files;
    cWorldInterface::services().m_textures = &textures;
    cStreamMan::TickSource = &Ticks;
    // Every input starts its clock at zero: the bandwidth limit's budget
    // periods fall the same whatever ran before.
    gTicks = 0;
    cWorldPainterMan painter;
    cChunkResolve::PainterMan = &painter;
    {
        auto cache = std::make_unique<cWorldCache>();
        cache->m_variantFlag = (data[0] & 2) == 0;
        const uint16_t records = static_cast<uint16_t>(data[1] << 8 | data[2]);
        if (cache->initFromDatabase("f", Database(records), &hash)) {
            cStreamMan& reader = cache->m_streamMan;
            reader.m_bandWidthLimited = (data[0] & 1) != 0;
            cHullNode& hull = *cHullMan::hull(1);
            hull.allocResources();
            hull.m_state = kHullLoading;
            if (reader.addStreamRequest(0, 1, records, 0) == 1) {
                for (int step = 0; step < 100000 && reader.requestActive(); ++step) {
                    gTicks += 3;
                    reader.update();
                }
            }
            hull.unloadHull();
            for (int render = 0; render < 4; ++render) {
                cHullMan::render();
            }
        }
    }
    cChunkResolve::PainterMan = nullptr;
    cWorldInterface::services() = {};
    pool.purge();
    hash.forgetCells();
    return 0;
}
