#pragma once

// The per-pixel pipeline of one thread: texture units (with the thread's
// own decoded-texel caches), TEV, alpha test, depth, fog, blending and the
// colour write.

#include "gx/draw_state.h"
#include "gx/efb.h"
#include "gx/rasterizer.h"
#include "gx/texture_cache.h"

namespace gx {

class PixelShader {
public:
    // Takes the draw whose fragments follow.
    void Bind(const DrawState& draw);
    void Shade(const Fragment& fragment, Efb& efb);

    // Shades the rows of one band (see RasterizeRows) of a triangle.
    void ShadeTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                       Efb& efb, int bandShift, int bandCount, int band);

private:
    const DrawState* draw_ = nullptr;
    uint64_t serial_ = 0;
    TextureCache caches_[8];
};

}  // namespace gx
