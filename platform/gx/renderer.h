#pragma once

// Draws primitives with the current state: transform, clipping, culling,
// rasterisation and the per-pixel pipeline (texture units, TEV, alpha test,
// depth, fog, blending) into the embedded frame buffer.

#include <cstdint>
#include <vector>

#include "gx/efb.h"
#include "gx/gpu_state.h"
#include "gx/gx_memory.h"
#include "gx/rasterizer.h"
#include "gx/tev.h"
#include "gx/texture_cache.h"
#include "gx/texture_decoder.h"
#include "gx/transform.h"

namespace gx {

class Renderer {
public:
    Renderer(const GpuState& state, Efb& efb, const AddressMap& memory)
        : state_(state), efb_(efb), memory_(memory) {}

    // Takes the state of one draw (texture images and what the pixels need);
    // call before the draw's primitives.
    void BeginDraw();

    void DrawTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c);
    void DrawLine(const ClipVertex& a, const ClipVertex& b);
    void DrawPoint(const ClipVertex& a);

    // The per-pixel pipeline for one fragment (public for tests).
    void ShadeFragment(const Fragment& fragment);

    uint64_t pixelsShaded() const { return pixelsShaded_; }

private:
    void PrepareTextures();
    RasterBounds Bounds() const;
    void RasterizeScreen(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);

    const GpuState& state_;
    Efb& efb_;
    const AddressMap& memory_;
    TextureImage images_[8];
    TextureCache caches_[8];
    TevProgram tev_;
    // Per stage: an earlier stage that samples the same map at the same
    // coordinates (its sample is reused), or -1.
    int8_t sameSample_[16] = {};
    int colours_ = 2;  // colour channels the stages read
    bool needsDerivatives_ = false;
    uint64_t pixelsShaded_ = 0;
};

}  // namespace gx
