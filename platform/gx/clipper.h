#pragma once

// Clipping and set-up: polygons are clipped in clip space against the near
// and far planes (z in [-w, 0]) and a wide guard band in x and y, then mapped
// through the viewport into screen vertices whose attributes are divided by
// w for perspective-correct interpolation.

#include <bit>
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
// The guard band reaches 16 w to each side; w must be at least kMinW.
constexpr float kGuardBand = 16.0f;
constexpr float kMinW = 1.0e-6f;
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
inline uint32_t Outcode(const ClipVertex& v) {
    // The clipper's distances to the planes written out, as in PointVisible.
    const float* c = v.clip;
    const float band = kGuardBand * c[3];
    return (c[2] + c[3] >= 0.0f ? 0u : 1u) | (-c[2] >= 0.0f ? 0u : 2u) |
           (c[3] - kMinW >= 0.0f ? 0u : 4u) | (band - c[0] >= 0.0f ? 0u : 8u) |
           (band + c[0] >= 0.0f ? 0u : 16u) | (band - c[1] >= 0.0f ? 0u : 32u) |
           (band + c[1] >= 0.0f ? 0u : 64u);
}

// Whether a primitive draws nothing whose vertices' outcodes give
// `outsideAll` when and-ed and `outsideAny` when or-ed: every vertex is
// outside the first plane any of them is outside. Each of its triangles is
// then dropped before the clipper (Renderer::DrawTriangle), each segment
// at that plane (ClipSegment) and each point by PointVisible, so nothing of
// its vertices but their clip positions is ever read.
inline bool DrawsNothing(uint32_t outsideAll, uint32_t outsideAny) {
    return outsideAny != 0 && (outsideAll >> std::countr_zero(outsideAny) & 1u) != 0;
}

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
