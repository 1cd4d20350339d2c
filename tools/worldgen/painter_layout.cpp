#include "painter_layout.h"

#include <algorithm>
#include <cmath>

#include "world/painter/painter_image_writer.h"
#include "world/painter/tWPInGameData.h"

namespace worldgen {

namespace {

constexpr int32_t kTreeCells = 32768;
constexpr size_t kMaxNodes = 32768;  // node indices are 15 bits

// A region's cells: the half-open range of cells its rectangle touches on
// each axis, clamped to the tree. A cell partly inside counts as inside.
struct CellRect {
    int32_t lo[2];
    int32_t hi[2];
    uint32_t region;  // index in the layer's region table
};

int32_t ToCell(double cells) {
    return static_cast<int32_t>(std::clamp(cells, 0.0, static_cast<double>(kTreeCells)));
}

class TreeBuilder {
public:
    TreeBuilder(std::vector<CellRect> rects, tWPImageLayer& layer)
        : m_rects(std::move(rects)), m_layer(layer) {}

    // False when the tree needs more than kMaxNodes nodes.
    bool build() {
        m_layer.nodes.clear();
        m_layer.nodes.emplace_back();
        return fill(0, 0, 0, kTreeCells);
    }

private:
    // The first region touching the square, and whether it covers it whole.
    const CellRect* firstTouching(int32_t x, int32_t y, int32_t size, bool& covers) const {
        for (const CellRect& r : m_rects) {
            if (r.lo[0] < x + size && r.hi[0] > x && r.lo[1] < y + size && r.hi[1] > y) {
                covers = r.lo[0] <= x && r.hi[0] >= x + size && r.lo[1] <= y && r.hi[1] >= y + size;
                return &r;
            }
        }
        return nullptr;
    }

    bool fill(size_t node, int32_t x, int32_t y, int32_t size) {
        bool covers = false;
        const CellRect* first = firstTouching(x, y, size, covers);
        if (first == nullptr || covers || size == 1) {
            m_layer.nodes[node].region = first != nullptr ? first->region : 0xFFFFFFFFu;
            return true;
        }
        if (m_layer.nodes.size() + 4 > kMaxNodes) {
            return false;
        }
        const size_t children = m_layer.nodes.size();
        m_layer.nodes.resize(children + 4);
        m_layer.nodes[node].internal = true;
        const int32_t half = size / 2;
        // Child order: x half times two plus y half.
        for (uint32_t c = 0; c < 4; ++c) {
            m_layer.nodes[node].children[c] = static_cast<uint16_t>(children + c);
            if (!fill(children + c, x + ((c & 2) != 0 ? half : 0), y + ((c & 1) != 0 ? half : 0),
                      half)) {
                return false;
            }
        }
        return true;
    }

    std::vector<CellRect> m_rects;
    tWPImageLayer& m_layer;
};

}  // namespace

bool BuildPainterImage(const WorldSource& source, std::vector<uint8_t>& image, std::string* error) {
    image.clear();
    if (source.painterLayers.empty()) {
        return true;
    }
    tWPImageSource painter;
    painter.slots.resize(kWPRegionTypeCount);
    for (const SourcePainterLayer& layer : source.painterLayers) {
        tWPImageLayer& out = painter.slots[layer.type].emplace();
        out.scale = layer.scale;
        out.originX = layer.origin[0];
        out.originY = layer.origin[1];
        std::vector<CellRect> rects;
        for (const SourceRegion& region : source.regions) {
            if (region.type != layer.type) {
                continue;
            }
            CellRect rect;
            for (int axis = 0; axis < 2; ++axis) {
                const double scale = layer.scale;
                const double origin = layer.origin[axis];
                rect.lo[axis] = ToCell(std::floor(scale * (region.lo[axis] - origin)));
                rect.hi[axis] = ToCell(std::ceil(scale * (region.hi[axis] - origin)));
            }
            rect.region = static_cast<uint32_t>(out.regions.size());
            out.regions.push_back({region.type, region.payload});
            rects.push_back(rect);
        }
        TreeBuilder builder(std::move(rects), out);
        if (!builder.build()) {
            if (error != nullptr) {
                *error = std::string("the painter layer of ") + WPRegionTypeName(layer.type) +
                         " needs more than 32,768 tree nodes";
            }
            return false;
        }
    }
    image = WritePainterImage(painter);
    return true;
}

}  // namespace worldgen
