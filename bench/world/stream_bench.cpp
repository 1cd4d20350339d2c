// A streamed hull of 4,000 records (3,000 instances, 500 lights, 500 halos)
// in Zindle-packed 16 KiB chunks, read by the stream reader with the limit
// off and resolved into the spatial hash, then unloaded; against the tools'
// whole-run walk that decodes the same records without filing them
// (vs_walk_decode). Counters: records and stream bytes a second, and the
// factor over the 800,000 bytes a second that play allows the reader.

#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench_random.h"
#include "core/files/ByteOrder.h"
#include "peer_ratio.h"
#include "world/cVKNash.h"
#include "world/host_cell_pool.h"
#include "world/stream/cHullMan.h"
#include "world/stream/cWorldCache.h"
#include "world/stream/memory_world_files.h"
#include "world/world_records.h"
#include "world_writer.h"

namespace {

using worldbench::Uniform;

constexpr uint32_t kInstances = 3000;
constexpr uint32_t kLights = 500;
constexpr uint32_t kHalos = 500;
// The sum, 4,000, serves as the hull's record count, the size of the stream request and the
// numerator of records_per_s. A new record type must be added here as well as to the hull's
// typeCounts.
constexpr uint32_t kRecords = kInstances + kLights + kHalos;
constexpr double kPlayBytesPerSecond = 800000.0;

// Writes four big-endian bytes at the offset. There is no bounds check, so the caller's buffer
// must reach at least to at + 4.
void Put(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    JX::Endian::big_put(&b[at], v, 4);
}
// Stores the float's bit pattern, not a converted integer: 1.0f goes out as 3F 80 00 00.
void PutF(std::vector<uint8_t>& b, size_t at, float v) {
    Put(b, at, std::bit_cast<uint32_t>(v));
}
// Writes the low corner, then the high corner, 24 bytes in all. With x = 10 and size = 400 the
// floats at the offset and 12 bytes on are 10 and 410. A box put at 96 thus ends just before 120.
void PutBox(std::vector<uint8_t>& b, size_t at, float x, float y, float z, float size) {
    PutF(b, at, x);
    PutF(b, at + 4, y);
    PutF(b, at + 8, z);
    PutF(b, at + 12, x + size);
    PutF(b, at + 16, y + size);
    PutF(b, at + 20, z + size);
}

// Builds the packed run once and keeps it, so that stream() and walk() work on the same bytes and
// neither is charged for the writing.
struct Hull {
    Hull() : pool(8192), hash(pool) {
        // A fixed seed, so repeated runs of one build measure the same hull.
        uint32_t state = 4000;
        std::vector<worldgen::RunRecord> records;
        // Records are appended in call order: instances, then lights, then halos. Indices restart
        // at 0 for each type, so instance 7 and halo 7 carry the same ID and only the type tells
        // them apart.
        auto add = [&](uint32_t type, uint32_t index, std::vector<uint8_t> data) {
            worldgen::RunRecord record;
            record.header.type = type;
            record.header.recordClass = kClassBoth;
            record.header.id = MakeResourceID(1, index);
            record.data = std::move(data);
            records.push_back(std::move(record));
        };
        for (uint32_t i = 0; i < kInstances; ++i) {
            std::vector<uint8_t> b(kInstanceRecordSize, 0);
            Put(b, 8, 0x11);
            Put(b, 12, MakeResourceID(1, i));
            PutBox(b, 96, Uniform(state, -20000, 20000), Uniform(state, -20000, 20000),
                   Uniform(state, 0, 2000), Uniform(state, 10, 400));
            Put(b, 120, kNoResourceID);
            Put(b, 172, kNoResourceID);
            add(kStreamInstance, i, std::move(b));
        }
        for (uint32_t i = 0; i < kLights; ++i) {
            std::vector<uint8_t> b(kLightRecordSize, 0);
            Put(b, 12, MakeResourceID(1, i));
            // Alternates 1 and 2 with the index, giving 250 lights of each value.
            Put(b, 16, 1 + (i & 1));
            PutF(b, 28, Uniform(state, 100, 9000));
            PutBox(b, 68, Uniform(state, -20000, 20000), Uniform(state, -20000, 20000), 0, 500);
            add(kStreamLight, i, std::move(b));
        }
        for (uint32_t i = 0; i < kHalos; ++i) {
            std::vector<uint8_t> b(kHaloRecordSize, 0);
            Put(b, 12, MakeResourceID(1, i));
            PutBox(b, 44, Uniform(state, -20000, 20000), Uniform(state, -20000, 20000), 0, 50);
            add(kStreamHalo, i, std::move(b));
        }
        worldgen::BuildOptions options;
        options.stored = false;
        options.chunkBytes = 16 * 1024;
        run = worldgen::WriteChunkRun(records, options);
        // Counts headers and data before packing, whereas run.size() is the packed length; the two
        // feed separate rate counters.
        for (const auto& record : records) {
            recordBytes += kRecordHeaderSize + record.data.size();
        }
        // Assigned rather than moved, because walk() and the counters still read run.
        files.m_files["big:b.gsb"] = run;

        database.totalHullCount = 2;
        database.hulls.resize(2);
        database.hulls[1].flags = kHullStreamed;
        database.hulls[1].recordCount = kRecords;
        // The three type counts must add up to recordCount: 3,000 + 500 + 500 = 4,000.
        database.hulls[1].typeCounts[kStreamInstance] = kInstances;
        database.hulls[1].typeCounts[kStreamLight] = kLights;
        database.hulls[1].typeCounts[kStreamHalo] = kHalos;
        for (tStreamHullRecord& hull : database.hulls) {
            hull.box.min = t4Vector(-1, -1, -1, 1);
            hull.box.max = t4Vector(1, 1, 1, 1);
        }
    }
    ~Hull() {
        pool.purge();
        hash.forgetCells();
    }

    // Streams the hull in and unloads it again.
    void stream() {
        // The file service has to be in place before the cache is built and the run is read. It
        // points at a member of this object, so it is cleared again at the end.
        cWorldInterface::services().m_files = &files;
        auto cache = std::make_unique<cWorldCache>();
        cache->initFromDatabase("b", database, &hash);
        // With the limit on, the loop below would measure the play-time allowance instead of the
        // reader's own speed.
        cache->m_streamMan.m_bandWidthLimited = false;
        cHullNode& node = *cHullMan::hull(1);
        node.allocResources();
        // The hull gets its resources and is marked as loading before the request for its records
        // is queued.
        node.m_state = kHullLoading;
        cache->m_streamMan.addStreamRequest(0, 1, kRecords, 0);
        // Nothing else drives the reader here, so updates are repeated back to back until the
        // request finishes.
        while (cache->m_streamMan.requestActive()) {
            cache->m_streamMan.update();
        }
        // The lookup has to come before the unload, while the hull's records are still held.
        benchmark::DoNotOptimize(
            cHullMan::findRecord<tHaloRecord>(kStreamHalo, MakeResourceID(1, 7)));
        node.unloadHull();
        cache.reset();
        cWorldInterface::services().m_files = nullptr;
    }

    // The peer: the tools' walk over the whole run, decoding every record.
    void walk() {
        // The vectors are local, so their allocation and growth count towards the peer's time.
        std::vector<tInstanceRecord> instances;
        std::vector<tLightRecord> lights;
        std::vector<tHaloRecord> halos;
        instances.reserve(kInstances);
        std::string error;
        WalkHullRun(
            run.data(), run.size(), 0, kRecords, true,
            [&](const tStreamRecord& record) {
                const tRecordBytes bytes{record.data, record.header.size};
                if (record.header.type == kStreamInstance) {
                    DecodeInstance(bytes, instances.emplace_back(), &error);
                } else if (record.header.type == kStreamLight) {
                    DecodeLight(bytes, lights.emplace_back(), &error);
                } else {
                    // The run holds just three types, so whatever is neither an instance nor a
                    // light is a halo.
                    DecodeHalo(bytes, halos.emplace_back(), &error);
                }
            },
            &error);
        benchmark::DoNotOptimize(halos.data());
    }

    // Declared before the hash, which is constructed on it; members are destroyed in reverse, so
    // the pool also outlives the hash.
    nash::HostCellPool pool;
    cVKNash hash;
    cMemoryWorldFiles files;
    tStreamHullDatabase database;
    std::vector<uint8_t> run;
    size_t recordBytes = 0;
};

void StreamHull(benchmark::State& state) {
    // Static because the library may call this function several times while it settles on an
    // iteration count; the hull is built on the first call alone.
    static Hull hull;
    benchpeer::CompareWithPeer(
        state, "walk_decode", 1, [&] { hull.stream(); }, [&] { hull.walk(); });
    // Read after the comparison, which supplies this counter. The guard below skips the rates when
    // no time was recorded, avoiding a division by zero.
    const double seconds = state.counters["ours_ns"] * 1e-9;
    if (seconds > 0) {
        state.counters["records_per_s"] = kRecords / seconds;
        state.counters["stream_bytes_per_s"] = double(hull.run.size()) / seconds;
        state.counters["record_bytes_per_s"] = double(hull.recordBytes) / seconds;
        // A run of 800,000 packed bytes streamed in 0.1 s would give 8,000,000 bytes a second, a
        // factor of 10.
        state.counters["vs_play_limit"] = double(hull.run.size()) / seconds / kPlayBytesPerSecond;
    }
}
BENCHMARK(StreamHull)->Unit(benchmark::kMillisecond);

}  // namespace
