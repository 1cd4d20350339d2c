// One game frame's work of the scene effects over the demo stage's painter
// images: the render-state refreshes of the frame (the game camera's record
// 12 and two dancers' records as they walk the floor), the scene-effects
// manager's update (its effects and the per-view copy into the tables and
// the fog settings) and its render. Its peer in this program is the game
// frame of bench/render/game_frame on one raster thread (GameFrame/1/0); the
// share is this frame's time over that one's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "effects/cNGCVisualEffectsMan.h"
#include "effects/cRenderStateMan.h"
#include "host/machine.h"
#include "painter_layout.h"
#include "render/ngc_graphics_man.h"
#include "render_scenes.h"
#include "world/painter/cWorldPainterMan.h"
#include "world_source.h"

namespace {

using Clock = std::chrono::steady_clock;

bool DemoStagePainter(std::vector<uint8_t>& image, std::string* error) {
    std::ifstream in(std::string(ENCORE_SOURCE_DIR) +
                     "/content/data/worlds/vaduzaderozurid.world.txt");
    std::stringstream text;
    text << in.rdbuf();
    worldgen::WorldSource source;
    return worldgen::ParseWorldSource(text.str(), source, error) &&
           worldgen::BuildPainterImage(source, image, error) && !image.empty();
}

void EffectsFrame(benchmark::State& state) {
    std::vector<uint8_t> image;
    std::string error;
    if (!DemoStagePainter(image, &error)) {
        state.SkipWithError(error.empty() ? "the demo stage paints nothing" : error.c_str());
        return;
    }
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    double seconds = 0;
    host::Run(config, [&] {
        renderscene::StartGraphicsManager();
        cWorldPainterMan painter;
        const tWPHeader header{image.data(), static_cast<uint32_t>(image.size())};
        painter.load(1, &header);
        SetCurrentWorldPainterMan(&painter);
        cRenderStateMan::init();
        std::unique_ptr<cVisualEffectsMan> effects(cVisualEffectsMan::construct());
        int frame = 0;
        for (auto _ : state) {
            // The dancers cross the lit floor and the fog's edge; the camera
            // sways behind them.
            const float step = static_cast<float>(frame % 240) * 10.0f - 1200.0f;
            ++frame;
            const auto start = Clock::now();
            cRenderStateMan::update(kRenderStateView0, step * 0.5f, -1500.0f, kWPFreshDistance);
            cRenderStateMan::update(static_cast<eRenderStateQueryId>(0), step, -100.0f,
                                    kWPFreshDistance);
            cRenderStateMan::update(static_cast<eRenderStateQueryId>(1), -step, 100.0f,
                                    kWPFreshDistance);
            benchmark::DoNotOptimize(
                cRenderStateMan::IrradianceR(static_cast<eRenderStateQueryId>(0)));
            benchmark::DoNotOptimize(
                cRenderStateMan::IrradianceR(static_cast<eRenderStateQueryId>(1)));
            effects->update();
            effects->render();
            seconds += std::chrono::duration<double>(Clock::now() - start).count();
        }
        effects.reset();
        cRenderStateMan::purge();
        SetCurrentWorldPainterMan(nullptr);
        return 0;
    });
    state.counters["microseconds_per_frame"] =
        state.iterations() > 0 ? seconds * 1e6 / static_cast<double>(state.iterations()) : 0;
}
BENCHMARK(EffectsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
