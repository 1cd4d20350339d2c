#pragma once

// Queues flat-coloured screen rectangles through the deferred queue's
// protocol (push the draw state, take an element, record its list, key it,
// queue it, pop), the way the game's drawing calls do.

#include <cstdint>

namespace renderscene {

struct QuadStyle {
    uint32_t layer = 3;
    uint32_t asort = 0;  // 0 opaque, 1-2 fixed alpha classes, 3 sorted by key
    uint32_t alphaSortKey = 0;
    uint32_t blend = 5;      // ABLEND
    int textureId = -1;      // slot 0; -1 none
    uint32_t alphaTest = 3;  // ATEST (3: alpha above the reference passes)
    uint32_t clamp = 0;      // slot 0's CLAMP bits (3: clamp both directions)
    float depth = 0.0f;      // view-space z of a colour quad (0 the near plane)
};

// Screen pixels, origin top left, at the style's depth (by default on the
// near plane, where stacking comes from the layers and the sort alone).
void QueueColourQuad(const QuadStyle& style, float x, float y, float w, float h, uint8_t r,
                     uint8_t g, uint8_t b, uint8_t a);

// A quad sampling texture map 0 through texture coordinates (0, 0) to
// (repeatS, 1) with a white vertex colour, drawn with `shader`. Its texture
// is the style's texture id.
void QueueTexturedQuad(const QuadStyle& style, int shader, float x, float y, float w, float h,
                       float repeatS);

// The same quad in the current draw state as it stands (layer, blending,
// texture), its texture coordinates running from s0 to s1 across and its
// vertex colour (r, g, b, a).
void QueueTexturedQuadAsSet(int shader, float x, float y, float w, float h, float s0, float s1,
                            uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// A pixel-space orthographic viewport over the whole screen and the
// identity view.
void UseScreenProjection();

}  // namespace renderscene
