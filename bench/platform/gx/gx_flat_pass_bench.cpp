// BM_FlatPasses: full-screen flat-coloured passes as the karaoke close-up
// draws them (no texture, one TEV stage passing the vertex colour on,
// blended by source alpha; four a frame over 640 x 448), with no depth
// test and with the test that always passes writing its one depth, on one
// raster thread: each triangle shaded once and its colour blended over its
// rows, against span by span through weights, TEV and alpha test
// (`gx::UseShadedFlatSpans`, the way before) in the same binary. The two
// frames' bytes are compared first; `ratio` is the frame's wall time over
// the peer's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gx/gx_context.h"
#include "gx/pixel_shader.h"
#include "gx/raster_workers.h"
#include "gx_pass_through.h"
#include "host/gx.h"
#include "rvl/gx.h"

namespace {

void SetUpFlatPasses(std::vector<uint8_t>& fifo, bool depthWrite) {
    GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
    Mtx44 ortho;
    C_MTXOrtho(ortho, 0.0f, 448.0f, 0.0f, 640.0f, 0.0f, 1.0f);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    GXSetCullMode(GX_CULL_NONE);
    SetColourPassThrough();
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetZMode(depthWrite ? TRUE : FALSE, GX_ALWAYS, depthWrite ? TRUE : FALSE);
}

// Four passes of different colours; the frame's milliseconds.
double DrawFlatPasses() {
    const auto start = std::chrono::steady_clock::now();
    const uint32_t colours[4] = {0x20406080u, 0xC0A08040u, 0x10FF2030u, 0x808080C0u};
    for (uint32_t colour : colours) {
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        const float corners[4][2] = {{0, 0}, {640, 0}, {640, 448}, {0, 448}};
        for (const auto& c : corners) {
            GXPosition3f32(c[0], c[1], -0.25f);
            GXColor1u32(colour);
        }
    }
    GXFlush();
    host::gx::ReadEfbColour(0, 0);  // waits for the pixels
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

std::vector<uint8_t> FrameBytes() {
    std::vector<uint8_t> bytes;
    gx::Efb& efb = gx::Ctx().efb;
    for (int y = 0; y < 448; ++y) {
        const auto* colour = reinterpret_cast<const uint8_t*>(efb.colourRow(y));
        bytes.insert(bytes.end(), colour, colour + 640 * 4);
        const auto* depth = reinterpret_cast<const uint8_t*>(efb.depthRow(y));
        bytes.insert(bytes.end(), depth, depth + 640 * 4);
    }
    return bytes;
}

// Argument: whether the passes write their depth.
void BM_FlatPasses(benchmark::State& state) {
    const bool depthWrite = state.range(0) != 0;
    gx::SetRasterThreads(1);
    std::vector<uint8_t> fifo(4u << 20);
    std::vector<uint8_t> frames[2];
    for (int before = 0; before < 2; ++before) {
        gx::ResetContext();
        gx::UseShadedFlatSpans(before != 0);
        SetUpFlatPasses(fifo, depthWrite);
        DrawFlatPasses();
        frames[before] = FrameBytes();
    }
    gx::UseShadedFlatSpans(false);
    if (frames[0] != frames[1]) {
        state.SkipWithError("the two forms differ");
        gx::SetRasterThreads(0);
        return;
    }
    double own = 0.0, peer = 0.0;
    for (auto _ : state) {
        own += DrawFlatPasses();
        gx::UseShadedFlatSpans(true);
        peer += DrawFlatPasses();
        gx::UseShadedFlatSpans(false);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = own / n;
    state.counters["before_ms"] = peer / n;
    state.counters["ratio"] = peer > 0.0 ? own / peer : 0.0;
    gx::SetRasterThreads(0);
}
BENCHMARK(BM_FlatPasses)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
