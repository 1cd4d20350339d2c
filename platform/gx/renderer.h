#pragma once

// Draws primitives with the current state: transform, clipping, culling,
// rasterisation and the per-pixel pipeline (texture units, TEV, alpha test,
// depth, fog, blending) into the embedded frame buffer.
//
// Pixels may be shaded by the raster threads after the draw call returns:
// Finish waits for them. Until then neither the frame buffer nor the memory
// the draws' textures lie in may be looked at or changed by anyone else.

#include <cstdint>
#include <memory>
#include <vector>

#include "gx/clipper.h"
#include "gx/draw_state.h"
#include "gx/efb.h"
#include "gx/gpu_state.h"
#include "gx/gx_memory.h"
#include "gx/pixel_shader.h"
#include "gx/rasterizer.h"
#include "gx/transform.h"

namespace gx {

// Whether draws and copies fill pixels (host::gx::SetDrawing). Off, every
// command still runs at its modelled cost, from the covered pixels counted
// at set-up and the bytes a copy would write, but nothing is shaded, copied
// or cleared. On unless the host turns it off.
bool DrawingPixels();
void SetDrawingPixels(bool on);

// Whether the raster threads go on shading a command run's draws after the
// run ends, while the CPU goes on (host::gx::SetShadingBesideCpu). Off, the
// run waits for its pixels before the CPU runs again.
bool ShadingBesideCpu();
void SetShadingBesideCpu(bool on);

class RasterWorkers;
struct RasterJob;

class Renderer {
public:
    Renderer(const GpuState& state, Efb& efb, const AddressMap& memory)
        : state_(state), efb_(efb), memory_(memory) {}
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Takes the state of one draw (texture images and what the pixels need);
    // call before the draw's primitives. A draw with the state of the one
    // before it (no StateChanged between, or the state compared equal, and
    // the same memory epoch) goes on with that one's, so the raster threads
    // keep what they made of it.
    void BeginDraw();
    // A command other than a primitive ran since the last BeginDraw.
    void CommandRan() { commandRan_ = true; }
    // A command wrote state a draw takes (TEV, pixel, texture and scissor
    // state, the generated coordinates' count): the next draw compares the
    // state with the one before's. Commands that write nothing of it (the
    // vertex stage's matrices, formats and arrays, a register written again
    // with its value) call CommandRan alone, and the draw goes on without
    // the comparison, which could only find the state as it was.
    void StateChanged() {
        commandRan_ = true;
        stateChanged_ = true;
    }

    // How a primitive's vertices make triangles.
    enum class TriangleOrder { Quads, List, Strip, Fan };
    // The triangles of a primitive's `count` vertices. Each vertex is tested
    // against the view volume and mapped to the screen once, however many
    // triangles share it; triangles wholly inside go to the screen as they
    // are, the rest through the clipper.
    void DrawTriangles(TriangleOrder order, const ClipVertex* vertices, uint32_t count);
    void DrawLine(const ClipVertex& a, const ClipVertex& b);
    void DrawPoint(const ClipVertex& a);

    // Waits until every pixel drawn so far is in the frame buffer. Memory
    // may change after it, so textures are decoded afresh.
    void Finish();
    // A command run ends and the CPU runs next: the queued triangles may
    // still be shading (Finish waits for them), the next draws decode their
    // textures afresh.
    void EndRun();
    // Whether the raster threads may still be shading queued draws.
    bool PixelsPending() const { return workers_ != nullptr; }
    // Memory the textures lie in may have changed (a copy wrote it, or the
    // texture cache was invalidated).
    void InvalidateTextures();

    // Pixels inside the frame buffer the draws covered (shaded or not yet),
    // up to the last CollectPixels, Finish or EndRun: the raster threads
    // count the pixels of the triangles they shade.
    uint64_t pixelsShaded() const { return pixelsShaded_; }
    // Waits until the raster threads have counted every queued triangle's
    // pixels (not for the pixels themselves).
    void CollectPixels();

private:
    DrawState& NewDraw();
    // Whether every part of the state a draw takes is as `d` took it.
    bool SameSources(const DrawState& d) const;
    // A texture map's image in memory (a short one is counted).
    MemorySpan ResolveImage(const TextureMap& map) const;
    RasterBounds Bounds() const;
    // Triangle a, b, c of the primitive DrawTriangles is drawing.
    void DrawTriangle(const ClipVertex* vertices, uint32_t a, uint32_t b, uint32_t c);
    // Quad i, i + 1, i + 2, i + 3 of that primitive: its two triangles (i,
    // i + 1, i + 2 and i, i + 2, i + 3) in one raster job where both are
    // drawn unclipped on the threads.
    void DrawQuad(const ClipVertex* vertices, uint32_t i);
    void ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c);
    // Whether a triangle of this winding is left out (degenerate or culled).
    bool Culled(Winding winding) const;
    // A clipped polygon's screen vertices and their fixed positions: culled
    // by its winding, then drawn as a fan of triangles.
    void DrawScreenPolygon(const ScreenVertex* screen, const FixedPosition* fixed, size_t count);
    void RasterizeScreen(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
    // The same with the vertices' fixed positions made already.
    void RasterizeScreen(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                         const FixedTriangle& fixed);
    // Hands the triangles queued for the raster threads to them (at the end
    // of each primitive).
    void PublishJobs();

    enum class Mode { Undecided, Inline, Threads };

    const GpuState& state_;
    Efb& efb_;
    const AddressMap& memory_;
    // Draw states in use since the last Finish (queued triangles point at
    // them); reused afterwards.
    std::vector<std::unique_ptr<DrawState>> draws_;
    size_t drawsUsed_ = 0;
    DrawState* draw_ = nullptr;
    bool stateChanged_ = true;
    bool commandRan_ = true;
    // The vertices of the primitive being drawn: Outcode of each, and the
    // screen vertex and its fixed position of each inside the view volume
    // (a quad's triangles share two).
    std::vector<uint8_t> outcodes_;
    std::vector<ScreenVertex> screen_;
    std::vector<FixedPosition> fixed_;
    // The clipper's polygons and their screen vertices, made at the first
    // triangle that needs them.
    struct ClipScratch {
        ClipBuffers buffers;
        ScreenVertex screen[kMaxClipOutput];
        FixedPosition fixed[kMaxClipOutput];
    };
    std::unique_ptr<ClipScratch> clip_;
    // Both are unique in the process: the raster threads and their texture
    // caches serve every graphics processor in turn.
    uint64_t epoch_ = 0;
    Mode mode_ = Mode::Undecided;
    RasterWorkers* workers_ = nullptr;
    // A quad's first triangle is drawn (DrawQuad): its job waits in
    // `openJob_` for the second instead of being queued.
    bool quadFirst_ = false;
    RasterJob* openJob_ = nullptr;
    PixelShader shader_;  // shading on this thread
    uint64_t pixelsShaded_ = 0;
};

}  // namespace gx
