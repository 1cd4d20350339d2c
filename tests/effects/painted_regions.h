#pragma once

// Painter images for the effects' tests: every layer is a tree over 0..100 on
// both axes whose root splits it into four quadrant leaves; (10, 10) lies in
// child 0, (60, 60) in another child.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "world/painter/painter_image_writer.h"
#include "world/painter/tWPInGameData.h"

namespace effectstest {

inline constexpr float kSide = 100.0f;
inline constexpr float kScale = 32768.0f / kSide;

inline tWPImageLayer QuadrantLayer(std::vector<tWPImageRegion> regions,
                                   std::array<uint32_t, 4> leaves) {
    tWPImageLayer layer;
    layer.scale = kScale;
    layer.regions = std::move(regions);
    layer.nodes.push_back({true, {1, 2, 3, 4}, 0});
    for (uint32_t leaf : leaves) {
        layer.nodes.push_back({false, {}, leaf});
    }
    return layer;
}

inline tWPImageSource EmptySource() {
    tWPImageSource source;
    source.slots.resize(kWPRegionTypeCount);
    return source;
}

}  // namespace effectstest
