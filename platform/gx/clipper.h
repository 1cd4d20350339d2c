#pragma once

// Clipping and set-up: polygons are clipped in clip space against the near
// and far planes (z in [-w, 0]) and a wide guard band in x and y, then mapped
// through the viewport into screen vertices whose attributes are divided by
// w for perspective-correct interpolation.

#include <cstdint>
#include <vector>

#include "gx/gpu_state.h"
#include "gx/transform.h"

namespace gx {

struct ScreenVertex {
    float x = 0.0f, y = 0.0f;  // screen pixels (before the scissor box offset)
    float z = 0.0f;            // 0-16777215
    float invW = 1.0f;
    float colour[2][4] = {};    // divided by w
    float texCoord[8][3] = {};  // divided by w
};

// Clips a convex polygon; the result has 0 or at least 3 vertices.
std::vector<ClipVertex> ClipPolygon(const std::vector<ClipVertex>& polygon);
// Clips a segment; false when nothing of it is visible.
bool ClipSegment(ClipVertex& a, ClipVertex& b);
bool PointVisible(const ClipVertex& v);

ScreenVertex ToScreen(const GpuState& state, const ClipVertex& v);

}  // namespace gx
