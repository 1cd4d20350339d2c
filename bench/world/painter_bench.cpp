// A painter query's region look-up: the quadtree walk against a scan of the
// same leaf rectangles in order (the peer), over a full tree of 4,096 leaves.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "peer_ratio.h"
#include "world/painter/cWorldPainterMan.h"
#include "world/painter/painter_image_writer.h"

namespace {

constexpr int kDepth = 6;  // 4^6 leaves
constexpr float kSide = 1000.0f;

// Covers x0 up to but not including x1, and likewise for y.
struct Rect {
    float x0, y0, x1, y1;
    int32_t region;
};

// Builds a full tree depth-first and records each leaf's rectangle.
uint16_t Build(tWPImageLayer& layer, std::vector<Rect>& rects, int depth, float x0, float y0,
               float size) {
    // The node's slot is reserved before its children are built, so the root gets index 0. A full
    // tree of depth 6 has 5,461 nodes, well within 16 bits.
    const auto index = static_cast<uint16_t>(layer.nodes.size());
    layer.nodes.push_back({});
    if (depth == 0) {
        // Regions repeat in leaf order: with 8 of them, leaf 8 gets region 0 again. The layer
        // needs at least one region before the tree is built.
        const auto region = static_cast<uint32_t>(rects.size() % layer.regions.size());
        layer.nodes[index] = {false, {}, region};
        rects.push_back({x0, y0, x0 + size, y0 + size, static_cast<int32_t>(region)});
        return index;
    }
    const float half = size / 2;
    // Filled in as a local and stored last, because the recursive calls append to layer.nodes and
    // may move its storage.
    tWPImageNode node{true, {}, 0};
    // A child's index is twice its x half plus its y half, so child 1 is low x, high y.
    node.children[0] = Build(layer, rects, depth - 1, x0, y0, half);
    node.children[1] = Build(layer, rects, depth - 1, x0, y0 + half, half);
    node.children[2] = Build(layer, rects, depth - 1, x0 + half, y0, half);
    node.children[3] = Build(layer, rects, depth - 1, x0 + half, y0 + half, half);
    layer.nodes[index] = node;
    return index;
}

void BM_RegionLookup(benchmark::State& state) {
    tWPImageSource source;
    source.slots.resize(6);
    tWPImageLayer layer;
    // Maps the side of 1,000 onto 32,768, so a coordinate of 500 becomes 16,384.
    layer.scale = 32768.0f / kSide;
    for (int r = 0; r < 8; ++r) {
        layer.regions.push_back({5, WPDefaultPayload(5, 0.0f)});
    }
    std::vector<Rect> rects;
    Build(layer, rects, kDepth, 0, 0, kSide);
    // The layer is copied into the slot, so regions and nodes must be complete by now. The same
    // slot number 5 is used to fetch the loaded layer.
    source.slots[5] = layer;
    const std::vector<uint8_t> image = WritePainterImage(source);
    cWorldPainterMan man;
    const tWPHeader header{image.data(), static_cast<uint32_t>(image.size())};
    man.load(1, &header);
    const cWorldPainterLayer* loaded = man.hull(0).layer(5);

    std::vector<std::pair<float, float>> points;
    uint32_t seed = 12345;
    for (int i = 0; i < 256; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The shift drops the low bits, which vary least in such a generator. The quotient stays
        // below 1, so every point falls inside some leaf.
        const float x = static_cast<float>((seed >> 8) % 99991u) / 99991.0f * kSide;
        seed = seed * 1103515245u + 12345u;
        const float y = static_cast<float>((seed >> 8) % 99991u) / 99991.0f * kSide;
        points.emplace_back(x, y);
    }
    int64_t ours = 0;
    int64_t peer = 0;
    benchpeer::CompareWithPeer(
        state, "scan", 4,
        [&] {
            for (const auto& [x, y] : points) {
                ours += loaded->getQuadTreeContents(x, y);
            }
            benchmark::DoNotOptimize(ours);
        },
        [&] {
            for (const auto& [x, y] : points) {
                for (const Rect& r : rects) {
                    // The upper edges are excluded, so a point on a shared edge belongs to one
                    // leaf only, and the scan can stop at the first hit.
                    if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) {
                        peer += r.region;
                        break;
                    }
                }
            }
            benchmark::DoNotOptimize(peer);
        });
    // Compares the sums of region numbers over all passes, not the single look-ups.
    if (ours != peer) {
        state.SkipWithError("the tree and the scan disagree");
    }
}
BENCHMARK(BM_RegionLookup);

}  // namespace
