// A UI shape of 64 four-vertex strips drawn per step: cVexShape::Draw
// (vertex colours from the colour transform, positions through the object
// matrix, one queued strip each) beside its named peer, the renderer's own
// RenderTriStrip of the same strips prepared once (the queuing alone), in the
// same loop; reports ratio_vs_queue_only = (shape time) / (peer time).

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "host/machine.h"
#include "render/DeferMan.h"
#include "render/ImmediateTypes.h"
#include "render/ngc_graphics_man.h"
#include "render_scenes.h"
#include "ui/host/cVexAnimation.h"
#include "ui/host/cVexIntegration.h"

namespace {

constexpr int kStrips = 64;

// Builds the single shape, id 1, that the benchmark fetches with GetGEO(1). Its strips lie on an 8
// by 8 grid with a pitch of 70 by 50, so rectangles of 60 by 40 never touch: strip 10 has s % 8 =
// 2 and s / 8 = 1, which puts its corner at (140, 50).
std::vector<tVexGeoShape> Shapes() {
    tVexGeoShape shape;
    shape.id = 1;
    tVexGeoElement& element = shape.elements.emplace_back();
    element.kind = 1;
    element.colour = 0xC08040F0u;
    for (int s = 0; s < kStrips; ++s) {
        const float x = float(s % 8) * 70.0f;
        const float y = float(s / 8) * 50.0f;
        // The corners zigzag from side to side, as a triangle strip needs: in perimeter order the
        // two triangles would not cover the rectangle.
        element.strips.push_back({{x, y}, {x + 60, y}, {x, y + 40}, {x + 60, y + 40}});
    }
    return {shape};
}

void ShapeDraw(benchmark::State& state) {
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    config.trace = false;
    host::Run(config, [&] {
        cNGCGraphicsMan* man = renderscene::StartGraphicsManager();
        {
            cVexGeometryInfo geometry(Shapes(), false);
            cVexShape& shape = *geometry.GetGEO(1);
            const tVexStrip& first = static_cast<cVexVectorUnit*>(shape.mUnits[0])->GetStrip(0);
            std::vector<tVkVertex> prepared(first.vertices, first.vertices + first.count);
            VexMatrix m{0.5f, 0.1f, -0.1f, 0.5f, 40.0f, 30.0f};
            t4Matrix matrix;
            cVexIntegration::SetVexMatrix(matrix, &m);
            tARGB scale(1.0f, 0.8f, 1.0f, 1.0f);
            tARGB translate(0.0f, 0.1f, 0.0f, 0.0f);
            shape.Draw(matrix, 0.5f, scale, translate);
            // Copied again after a first Draw, so that the peer queues the vertices as Draw leaves
            // them in the strip.
            prepared.assign(first.vertices, first.vertices + first.count);
            double shapeSeconds = 0;
            double peerSeconds = 0;
            for (auto _ : state) {
                // Each half starts from an emptied queue, and the emptying stays outside both
                // clocks.
                man->ResetDeferredRender();
                auto start = std::chrono::steady_clock::now();
                shape.Draw(matrix, 0.5f, scale, translate);
                const double own =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                man->ResetDeferredRender();
                start = std::chrono::steady_clock::now();
                for (int s = 0; s < kStrips; ++s) {
                    man->SetTexture(-1, 0);
                    // The peer queues the first strip's vertices 64 times; the number of calls
                    // matches the shape, the positions do not vary.
                    man->RenderTriStrip(int(prepared.size()), prepared.data(), false, false);
                }
                const double peer =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                shapeSeconds += own;
                peerSeconds += peer;
                // Only the shape's time becomes the benchmark's own figure, which is why the
                // registration asks for manual time.
                state.SetIterationTime(own);
            }
            state.counters["ratio_vs_queue_only"] =
                peerSeconds > 0 ? shapeSeconds / peerSeconds : 0;
            // Empties the queue while geometry and prepared are still alive, since both end with
            // this block.
            man->ResetDeferredRender();
        }
        GrMan = nullptr;
        return 0;
    });
}

BENCHMARK(ShapeDraw)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
