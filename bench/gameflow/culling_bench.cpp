// One view's culling pass over the spatial hash against a scan that tests
// every instance on its own, on 10,000 instances spread over a stage and a
// view volume that takes in about a quarter of it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench_random.h"
#include "gameflow/render/FrustumIntersector.h"
#include "peer_ratio.h"
#include "support/game_render_recorder.h"
#include "world/cVKNash.h"
#include "world/host_cell_pool.h"
#include "world/world_records.h"

namespace {

// Fills a stage with random boxes, finds those in view by two routes and times one against the
// other. Stage holds the records, the hash they are inserted into and the view volume;
// BM_CullingPass runs both routes once before any timing and gives up unless they found the same
// records. Listed puts the culling result into a form that can be compared with the scan's.
constexpr size_t kRecordCount = 10000;

using worldbench::Uniform;

tBoundBox BoxAt(float x, float y, float z, float size) {
    tBoundBox box;
    box.min = t4Vector(x, y, z, 1.0f);
    box.max = t4Vector(x + size, y + size, z + size, 1.0f);
    return box;
}

struct Stage {
    Stage() : pool(4096), hash(pool), records(kRecordCount) {
        uint32_t state = 57;
        // The hash is handed the address of the node inside each record, so the vector has its
        // full size before this loop and must not be resized while the hash is in use.
        for (tInstanceRecord& record : records) {
            record.m_flags = 0x7;
            record.m_enabled = 1;
            record.m_box = BoxAt(Uniform(state, -20000, 20000), Uniform(state, -20000, 20000),
                                 Uniform(state, 0, 2000), Uniform(state, 10, 400));
            hash.insert(nash::kNashInstance, &record.m_node, record.m_box);
        }
        // Spans -15000 to -3000 in x and y, and -100 to 11900 in z. No box reaches above 2000 +
        // 400, so x and y alone decide what is in view.
        renderer.recorder.volume = BoxAt(-15000.0f, -15000.0f, -100.0f, 12000.0f);
        frustum = renderer.recorder.volume;
    }
    ~Stage() {
        pool.purge();
        hash.forgetCells();
    }

    // Every drawable instance's box against the view on its own.
    void scan(std::vector<tInstanceRecord*>& out) {
        out.clear();
        const t4Matrix net = t4mat::Identity;
        for (tInstanceRecord& record : records) {
            if ((record.m_flags & 0x7) == 0x7 &&
                renderer.recorder.ClipBoundBox(record.m_box.min, record.m_box.max, net) != 1) {
                out.push_back(&record);
            }
        }
    }

    support::InstalledGameRenderer renderer;
    // Must stay declared before hash: members are built in this order, and hash takes the pool in
    // its constructor.
    nash::HostCellPool pool;
    cVKNash hash;
    std::vector<tInstanceRecord> records;
    tBoundBox frustum;
};

std::vector<tInstanceRecord*> Listed(const FrustumIntersector& culling) {
    std::vector<tInstanceRecord*> out;
    for (int i = 0; i < culling.numModelsInside(); ++i) {
        out.push_back(culling.modelInside(i));
    }
    for (int i = 0; i < culling.numModelsCrossing(); ++i) {
        out.push_back(culling.modelCrossing(i));
    }
    // Sorting by address makes the order of the two groups irrelevant, yet an instance listed
    // twice would still show up as a difference.
    std::sort(out.begin(), out.end());
    return out;
}

void BM_CullingPass(benchmark::State& state) {
    Stage stage;
    auto culling = std::make_unique<FrustumIntersector>();
    std::vector<tInstanceRecord*> scanned;
    culling->PerformFrustumCulling(&stage.hash, nullptr, &stage.frustum, nullptr, 0);
    stage.scan(scanned);
    std::sort(scanned.begin(), scanned.end());
    if (culling->dropped() != 0 || Listed(*culling) != scanned) {
        state.SkipWithError("the culling pass and the scan found different instances");
        return;
    }
    benchpeer::CompareWithPeer(
        state, "scan", 1,
        [&] {
            culling->PerformFrustumCulling(&stage.hash, nullptr, &stage.frustum, nullptr, 0);
            benchmark::DoNotOptimize(culling->numModelsInside());
        },
        [&] {
            stage.scan(scanned);
            benchmark::DoNotOptimize(scanned.data());
        });
    state.counters["listed"] = static_cast<double>(scanned.size());
}
BENCHMARK(BM_CullingPass);

}  // namespace
