#pragma once

// Random screen triangles for the raster benches: each bench fills the
// vertices its own way (three a triangle), then sets them up against the
// 640 × 480 screen; the triangles that set up are kept.

#include <cstddef>
#include <vector>

#include "gx/rasterizer.h"

namespace gxbench {

struct TriangleScene {
    std::vector<gx::ScreenVertex> vertices;  // three a triangle
    std::vector<gx::TriangleSetup> setups;

    void SetUp() {
        const gx::RasterBounds bounds{0, 0, 639, 479};
        setups.clear();
        for (size_t n = 0; n + 2 < vertices.size(); n += 3) {
            gx::TriangleSetup t;
            if (gx::SetUpTriangle(vertices[n], vertices[n + 1], vertices[n + 2], bounds, t)) {
                setups.push_back(t);
            }
        }
    }
};

}  // namespace gxbench
