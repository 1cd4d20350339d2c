// Overlap queries through the overlap list against a scan of every record's
// box, on 10,000 instance records spread over a stage; and the focus
// re-query of two dancers' boxes against a scan of every record.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench_random.h"
#include "peer_ratio.h"
#include "world/cFocusMan.h"
#include "world/cInstanceNode.h"
#include "world/cObjectInterface.h"
#include "world/cOverlapList.h"
#include "world/cVKNash.h"
#include "world/host_cell_pool.h"
#include "world/world_records.h"

namespace {

constexpr size_t kRecordCount = 10000;
constexpr size_t kQueryCount = 64;

using worldbench::NextRandom;
using worldbench::Uniform;

// x, y and z are the lowest corner here, and the box is a cube with sides of length size.
tBoundBox BoxAt(float x, float y, float z, float size) {
    tBoundBox box;
    box.min = t4Vector(x, y, z, 1.0f);
    box.max = t4Vector(x + size, y + size, z + size, 1.0f);
    return box;
}

// Props of 10-400 units over 40,000 x 40,000 x 2,000, each tested by its
// own box.
struct Stage {
    // The records get their full number at once and are never added to, because the hash keeps the
    // addresses of the nodes inside them.
    Stage() : pool(4096), hash(pool), records(kRecordCount) {
        uint32_t state = 2024;
        for (tInstanceRecord& record : records) {
            record.m_flags = kInstanceDrawn | kInstanceOwnBox;
            record.m_box = BoxAt(Uniform(state, -20000, 20000), Uniform(state, -20000, 20000),
                                 Uniform(state, 0, 2000), Uniform(state, 10, 400));
            hash.insert(nash::kNashInstance, &record.m_node, record.m_box);
        }
        uint32_t queryState = 99;
        for (size_t index = 0; index < kQueryCount; ++index) {
            // The corners start 1,000 units lower than the records' range, which centres the 2,000
            // unit boxes on the stage: a corner at -21,000 has its centre at -20,000. All records
            // start between 0 and 2,000 in height, so z rules none out.
            queries.push_back(BoxAt(Uniform(queryState, -21000, 19000),
                                    Uniform(queryState, -21000, 19000), 0, 2000));
        }
    }
    // Purges the pool and then has the hash forget its cells, while both are still alive.
    ~Stage() {
        pool.purge();
        hash.forgetCells();
    }

    // out needs room for kMaxInstances pointers. Once it is full, further matches are dropped, but
    // the loop still tests every record, so a scan costs the same number of box tests whatever it
    // finds.
    int32_t scan(const tBoundBox& query, tInstanceRecord** out) {
        int32_t count = 0;
        for (tInstanceRecord& record : records) {
            if (BoxesOverlap(record.m_box, query) && count < cOverlapList::kMaxInstances) {
                out[count++] = &record;
            }
        }
        return count;
    }

    // Declared before hash, which is constructed with it; the members are built in this order and
    // destroyed in reverse.
    nash::HostCellPool pool;
    cVKNash hash;
    std::vector<tInstanceRecord> records;
    std::vector<tBoundBox> queries;
};

// Both find the same records for every query (in their own orders).
bool SameResults(Stage& stage) {
    cOverlapList list(&stage.hash);
    tInstanceRecord* scanned[cOverlapList::kMaxInstances];
    for (const tBoundBox& query : stage.queries) {
        list.geteverything(query);
        const int32_t count = stage.scan(query, scanned);
        // A full result counts as a failure even when the counts match: it may have been cut off,
        // and two lists cut off in different orders can hold different records.
        if (count != list.m_numInstances || count == cOverlapList::kMaxInstances) {
            return false;
        }
        std::vector<tInstanceRecord*> ours(list.m_instances, list.m_instances + count);
        std::vector<tInstanceRecord*> theirs(scanned, scanned + count);
        // The walk and the scan deliver records in different orders, so the pointers are sorted
        // before they are compared.
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        if (ours != theirs) {
            return false;
        }
    }
    return true;
}

// Must run after CompareWithPeer has set the counters. One timed pass covers all 64 queries: at
// 640,000 ns that is 100,000 queries per second, and with a ratio of 4 the peer reaches 25,000. A
// zero time or ratio reports 0 instead of dividing by it.
void ReportQueriesPerSecond(benchmark::State& state, const char* peerCounter) {
    const double oursNs = state.counters["ours_ns"];
    const double ratio = state.counters[peerCounter];
    const double oursPerSecond = oursNs > 0 ? 1e9 * kQueryCount / oursNs : 0.0;
    state.counters["queries_per_s"] = oursPerSecond;
    state.counters["peer_queries_per_s"] = ratio > 0 ? oursPerSecond / ratio : 0.0;
}

void BM_OverlapEverything(benchmark::State& state) {
    Stage stage;
    // Checked once before the timing, so the timed bodies need not compare anything.
    if (!SameResults(stage)) {
        state.SkipWithError("the overlap list and the scan found different records");
        return;
    }
    cOverlapList list(&stage.hash);
    tInstanceRecord* scanned[cOverlapList::kMaxInstances];
    int64_t found = 0;
    benchpeer::CompareWithPeer(
        state, "scan", 1,
        [&] {
            for (const tBoundBox& query : stage.queries) {
                list.geteverything(query);
                found += list.m_numInstances;
            }
            benchmark::DoNotOptimize(found);
        },
        [&] {
            for (const tBoundBox& query : stage.queries) {
                found += stage.scan(query, scanned);
            }
            benchmark::DoNotOptimize(found);
        });
    ReportQueriesPerSecond(state, "vs_scan");
}
BENCHMARK(BM_OverlapEverything);

void BM_FocusUpdate(benchmark::State& state) {
    Stage stage;
    tObjectServices& services = ObjectServices();
    // The services are global and are about to point at this function's locals, so the old values
    // are kept by value and put back at the end.
    const tObjectServices saved = services;
    int32_t tick = 0;
    services.m_nash = &stage.hash;
    services.m_aiTick = &tick;
    auto focus = std::make_unique<cFocusMan>();
    cFocusBox dancers[2];
    dancers[0].setPosition(t4Vector(-5000.0f, 0.0f, 0.0f, 1.0f));
    dancers[1].setPosition(t4Vector(9000.0f, -3000.0f, 0.0f, 1.0f));
    cFocusMan::addbox(&dancers[0]);
    cFocusMan::addbox(&dancers[1]);
    int64_t scanned = 0;
    benchpeer::CompareWithPeer(
        state, "scan", 1,
        [&] {
            // The tick stays at 0 throughout, so the last update tick is set to a different value
            // before every pass; otherwise repeated updates would all fall on the same tick.
            cFocusMan::m_lastUpdateTick = -1;
            cFocusMan::update();
            benchmark::DoNotOptimize(cFocusMan::m_numFocusInstances);
        },
        [&] {
            for (const tInstanceRecord& record : stage.records) {
                // A record that touches both boxes counts once, and the second box is tested only
                // when the first one misses.
                scanned += BoxesOverlap(record.m_box, dancers[0].getBox()) ||
                           BoxesOverlap(record.m_box, dancers[1].getBox());
            }
            benchmark::DoNotOptimize(scanned);
        });
    state.counters["in_focus"] = cFocusMan::m_numFocusInstances;
    // The manager was given the addresses of these local boxes, so they are taken out before they
    // go out of scope.
    cFocusMan::removebox(&dancers[0]);
    cFocusMan::removebox(&dancers[1]);
    cFocusMan::reset();
    focus.reset();
    services = saved;
}
BENCHMARK(BM_FocusUpdate);

}  // namespace
