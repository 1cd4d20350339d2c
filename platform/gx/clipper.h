#pragma once

// Clipping and set-up: polygons are clipped in clip space against the near
// and far planes (z in [-w, 0]) and a wide guard band in x and y, then mapped
// through the viewport into screen vertices whose attributes are divided by
// w for perspective-correct interpolation.

#include <algorithm>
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

// The viewport's mapping of a vertex, its attributes divided by w. Inline:
// the renderer maps every vertex inside the view volume into its array, and
// the call returned the whole vertex through a temporary copied there.
inline ScreenVertex ToScreen(const GpuState& s, const ClipVertex& v) {
    ScreenVertex out;
    float invW = 1.0f / v.clip[3];
    const float* vp = s.viewport;
    out.x = vp[3] - 342.0f + vp[0] * v.clip[0] * invW;
    out.y = vp[4] - 342.0f + vp[1] * v.clip[1] * invW;
    out.z = std::clamp(vp[5] + vp[2] * v.clip[2] * invW, 0.0f, 16777215.0f);
    out.invW = invW;
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < 4; ++i)
            out.colour[c][i] = v.colour[c][i] * invW;
    }
    for (int g = 0; g < 8; ++g) {
        for (int i = 0; i < 3; ++i)
            out.texCoord[g][i] = v.texCoord[g][i] * invW;
    }
    return out;
}
// The same out of line, as it was: the peer of gx_vertex_bench's
// BM_ScreenVertices.
ScreenVertex ToScreenCalled(const GpuState& state, const ClipVertex& v);

}  // namespace gx
