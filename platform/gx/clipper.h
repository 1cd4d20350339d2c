#pragma once

// Clipping and set-up: polygons are clipped in clip space against the near
// and far planes (z in [-w, 0]) and a wide guard band in x and y, then mapped
// through the viewport into screen vertices whose attributes are divided by
// w for perspective-correct interpolation.

#include <cstddef>
#include <cstdint>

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

// The clip planes in the order they cut: near, far, w above zero, then the
// guard band's right, left, bottom and top.
constexpr int kClipPlanes = 7;
// Polygons of up to this many vertices are clipped (a triangle or a quad).
constexpr size_t kMaxClipInput = 4;
// A plane keeps a polygon's inside vertices and adds one at each change of
// side, and the sides change at most twice per outside vertex and twice per
// inside one, so each plane makes at most 3/2 of the vertices it is given
// (rounded down): convex polygons only ever gain one, but rounding, NaNs and
// infinities may give any pattern of sides. From four vertices through the
// seven planes that is at most 63.
constexpr size_t kMaxClipOutput = 64;

// Where ClipPolygon builds its polygons, plane by plane.
struct ClipBuffers {
    ClipVertex polygon[2][kMaxClipOutput];
};

// Bit p set when the vertex is outside plane p (its distance to the plane is
// below zero or NaN): 0 for a vertex inside the view volume.
uint32_t Outcode(const ClipVertex& v);

// Clips a convex polygon of `count` vertices (at most kMaxClipInput); the
// result has 0 or at least 3 vertices, returned with their count in
// `count`. They lie in `buffers`, or are `polygon` itself when nothing of it
// is cut.
const ClipVertex* ClipPolygon(const ClipVertex* polygon, size_t& count, ClipBuffers& buffers);
// Clips a segment; false when nothing of it is visible.
bool ClipSegment(ClipVertex& a, ClipVertex& b);
bool PointVisible(const ClipVertex& v);

ScreenVertex ToScreen(const GpuState& state, const ClipVertex& v);

}  // namespace gx
