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
    // The TEV's colour for a fragment; false when the alpha test rejects it.
    bool Colour(const Fragment& fragment, Rgba& colour);
    // The anti-aliased format: coverage, depth and colour per sample.
    void ShadeSampledTriangle(const TriangleSetup& setup, Efb& efb, int bandShift, int bandCount,
                              int band);
    void ShadeSamples(const Fragment& fragment, uint32_t mask, const uint32_t z[3], Efb& efb);

    const DrawState* draw_ = nullptr;
    uint64_t serial_ = 0;
    TextureCache caches_[8];
};

}  // namespace gx
