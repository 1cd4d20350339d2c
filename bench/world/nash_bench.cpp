// The spatial hash on a stage-sized world: box queries walking the loose
// cells against a scan of every record's box, and small moves that keep or
// change cells against taking the record out and filing it again.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_random.h"
#include "peer_ratio.h"
#include "world/host_cell_pool.h"
#include "world/nash.h"

namespace {

// QueryCell casts a node's address straight to an Item, which holds only while node sits at offset
// zero.
struct Item {
    nash::Node node;  // first: the hash hands back the node's address
    tBoundBox box;
};

using worldbench::NextRandom;
using worldbench::Uniform;

// x and y are the centre of the box, while z is its bottom: height is added upwards only.
tBoundBox BoxAt(float x, float y, float z, float half, float height) {
    tBoundBox box;
    box.min = t4Vector(x - half, y - half, z, 1.0f);
    box.max = t4Vector(x + half, y + half, z + height, 1.0f);
    return box;
}

// Boxes that merely touch count as overlapping. QueryCell rejects a cell only when it lies
// strictly outside, so the walk keeps such touching records just as the scan does.
bool Overlaps(const tBoundBox& a, const tBoundBox& b) {
    return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y &&
           a.min.z <= b.max.z && a.max.z >= b.min.z;
}

// Records in a 40,000-unit square, mostly props of 50-400 units with a few
// large ones, as a streamed stage holds.
std::vector<Item> MakeItems(size_t count) {
    std::vector<Item> items(count);
    uint32_t state = 12345;
    for (Item& item : items) {
        // About one record in twenty is large. The sizes are half extents, so 25 to 200 gives the
        // 50 to 400 unit props and 1,000 to 4,000 gives sides of up to 8,000.
        const bool large = NextRandom(state) % 20 == 0;
        const float half = large ? Uniform(state, 1000, 4000) : Uniform(state, 25, 200);
        item.box = BoxAt(Uniform(state, -20000, 20000), Uniform(state, -20000, 20000),
                         Uniform(state, 0, 500), half, Uniform(state, 10, 600));
    }
    return items;
}

std::vector<tBoundBox> MakeQueries(size_t count) {
    std::vector<tBoundBox> queries;
    uint32_t state = 777;
    for (size_t i = 0; i < count; ++i) {
        // Each query is 3,000 units square and reaches from 0 to 2,000 in height. Records lie
        // between 0 and 1,100, so x and y alone decide what is found.
        queries.push_back(BoxAt(Uniform(state, -20000, 20000), Uniform(state, -20000, 20000), 0,
                                1500.0f, 2000.0f));
    }
    return queries;
}

// The overlap walk: cells whose loose bounds miss the query are skipped
// with everything below them.
int QueryCell(const nash::Cell* cell, const nash::CellKey& key, const tBoundBox& query) {
    float lo[3];
    float hi[3];
    // The walk works out a cell's bounds from its key and level, so the key handed down must match
    // the cell exactly.
    nash::LooseBounds(key.x, key.level, lo[0], hi[0]);
    nash::LooseBounds(key.y, key.level, lo[1], hi[1]);
    nash::LooseBounds(key.z, key.level, lo[2], hi[2]);
    if (query.max.x < lo[0] || query.min.x > hi[0] || query.max.y < lo[1] || query.min.y > hi[1] ||
        query.max.z < lo[2] || query.min.z > hi[2]) {
        return 0;
    }
    int found = 0;
    for (const nash::Node* node = cell->m_lists[nash::kNashInstance]; node != nullptr;
         node = node->m_next) {
        // Each overlap adds one; the walk counts records and does not collect them.
        found += Overlaps(reinterpret_cast<const Item*>(node)->box, query);
    }
    for (int index = 0; index < 8; ++index) {
        if (const nash::Cell* child = cell->m_children[index]) {
            // The child index holds one bit per axis: x in bit 2, y in bit 1, z in bit 0. Child 5
            // (binary 101) of key (3, -1, 0) has key (7, -2, 1), one level lower.
            const nash::CellKey childKey{2 * key.x + (index >> 2), 2 * key.y + ((index >> 1) & 1),
                                         2 * key.z + (index & 1), key.level - 1};
            found += QueryCell(child, childKey, query);
        }
    }
    return found;
}

// Sums the walks of the eight octant trees, passing over octants without a root. Each root starts
// with its own key, from which the keys below are derived.
int Query(const nash::Nash& hash, const tBoundBox& query) {
    int found = 0;
    for (int octant = 0; octant < 8; ++octant) {
        if (const nash::Cell* root = hash.octant(octant).m_root) {
            found += QueryCell(root, hash.octant(octant).m_key, query);
        }
    }
    return found;
}

void BM_BoxQuery(benchmark::State& state) {
    std::vector<Item> items = MakeItems(static_cast<size_t>(state.range(0)));
    const std::vector<tBoundBox> queries = MakeQueries(64);
    // Declared before the hash that uses it, so it is destroyed after the hash.
    nash::HostCellPool pool(2048);
    nash::Nash hash(pool);
    for (Item& item : items) {
        // The hash links the nodes inside items by address, so the vector must not be resized or
        // reordered from here on.
        hash.insert(nash::kNashInstance, &item.node, item.box);
    }
    int oursFound = 0;
    int scanFound = 0;
    benchpeer::CompareWithPeer(
        state, "scan", 4,
        [&] {
            for (const tBoundBox& query : queries) {
                oursFound += Query(hash, query);
            }
            benchmark::DoNotOptimize(oursFound);
        },
        [&] {
            for (const tBoundBox& query : queries) {
                for (const Item& item : items) {
                    scanFound += Overlaps(item.box, query);
                }
            }
            benchmark::DoNotOptimize(scanFound);
        });
    // Both totals grow over all passes, so this check relies on the two bodies having run equally
    // often.
    if (oursFound != scanFound) {
        state.SkipWithError("the hash and the scan found different records");
    }
    pool.purge();
    hash.forgetCells();
}
// The scan tests every record, so going from 1,000 to 4,000 raises its work from 64,000 to 256,000
// box tests per pass.
BENCHMARK(BM_BoxQuery)->Arg(1000)->Arg(4000);

void BM_SmallMoves(benchmark::State& state) {
    std::vector<Item> items = MakeItems(2000);
    nash::HostCellPool pool(2048);
    nash::Nash hash(pool);
    for (Item& item : items) {
        hash.insert(nash::kNashInstance, &item.node, item.box);
    }
    // Each step moves every record 30 units and back, as dancers' props do.
    auto shifted = [](const tBoundBox& box, float dx) {
        // Works on a copy: item.box keeps the home position, which both bodies need as the old or
        // new box.
        tBoundBox moved = box;
        moved.min.x += dx;
        moved.max.x += dx;
        return moved;
    };
    benchpeer::CompareWithPeer(
        state, "remove_insert", 1,
        [&] {
            for (Item& item : items) {
                const tBoundBox moved = shifted(item.box, 30.0f);
                // movenode takes the new box first and then the one the node is filed under. The
                // second call swaps them, so every node is home again when the body ends.
                hash.movenode(nash::kNashInstance, &item.node, moved, item.box);
                hash.movenode(nash::kNashInstance, &item.node, item.box, moved);
            }
        },
        [&] {
            for (Item& item : items) {
                const tBoundBox moved = shifted(item.box, 30.0f);
                // The box given must be the one the node was last filed with. This body also ends
                // with every node at home, so the two bodies can follow each other in any order.
                hash.remnode(nash::kNashInstance, &item.node, item.box);
                hash.insert(nash::kNashInstance, &item.node, moved);
                hash.remnode(nash::kNashInstance, &item.node, moved);
                hash.insert(nash::kNashInstance, &item.node, item.box);
            }
        });
    pool.purge();
    hash.forgetCells();
}
BENCHMARK(BM_SmallMoves);

}  // namespace
