#pragma once

// One decoded picture as the decoders and renderers exchange it. Only its
// colour-space formats are declared here; the frame pool that prepares the
// planes fills in the rest of the record.

#include <cstdint>

namespace qz::movie {

struct VideoRenderable {
    enum ColorSpaceFormat : uint32_t {
        kColorSpaceYuv420Planar = 0,
        kColorSpaceRgb24 = 1,
        kColorSpaceRgb32 = 2,
        kColorSpaceYuv420PlanarTiled = 3,
        kColorSpaceNotPrepared = 4,
    };
};

}  // namespace qz::movie
