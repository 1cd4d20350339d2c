#pragma once

// The rasteriser: triangles in screen space with 1/16-pixel vertex
// precision, sampled at pixel centres with a top-left fill rule, so two
// triangles sharing an edge cover every pixel exactly once. Attributes are
// interpolated perspective-correctly; depth linearly in screen space.

#include <cstdint>
#include <functional>

#include "gx/clipper.h"
#include "gx/gpu_state.h"

namespace gx {

struct Fragment {
    int x = 0, y = 0;  // screen pixel
    uint32_t z = 0;
    uint8_t colour[2][4] = {};
    float texCoord[8][2] = {};  // s/q, t/q
    // Texture coordinates one pixel right and one pixel down, for LOD.
    float texCoordRight[8][2] = {};
    float texCoordDown[8][2] = {};
};

struct RasterBounds {
    int left = 0, top = 0, right = 0, bottom = 0;  // inclusive screen pixels
};

enum class Winding { Front, Back, Degenerate };

// Front faces are clockwise on screen (y down).
Winding WindingOf(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);

// Calls `emit` for every covered pixel inside `bounds`. `texCoords` and
// `colours` are the numbers of texture coordinates and colour channels to
// interpolate (the others are left as they are); `derivatives` also fills
// the neighbour coordinates.
void RasterizeTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                       const RasterBounds& bounds, int texCoords, int colours, bool derivatives,
                       const std::function<void(const Fragment&)>& emit);

}  // namespace gx
