// A front-end-like frame through the immediate drawing calls: 1,400
// textured rectangles on layer 14 (c2DRender) and 2,000 glyphs in 50
// strings (cFont, a generated DejaVu Sans font), queued, sorted and drawn by
// DrawFrame at 640 × 448, on one raster thread and on the host's default
// count. Reports frames per second and the factor of the 60 frames per
// second the game needs, and the display lists the queue refused (0 when
// the whole frame fitted).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/memory/MemorySystem.h"
#include "font_writer.h"
#include "gx/raster_workers.h"
#include "host/machine.h"
#include "queued_quads.h"
#include "render/DeferMan.h"
#include "render/c2DRender.h"
#include "render/cFont.h"
#include "render/ngc_graphics_man.h"
#include "render_scenes.h"
#include "rvl/os.h"
#include "rvl/vi.h"

namespace {

void FrontEndFrame(benchmark::State& state) {
    gx::SetRasterThreads(static_cast<int>(state.range(0)));
    fontwriter::FontRequest request;
    request.face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    request.pixelSize = 20;
    std::vector<uint8_t> image;
    std::string error;
    if (!fontwriter::WriteFont(request, image, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    double seconds = 0;
    uint32_t refused = 0;
    host::Run(config, [&] {
        cNGCGraphicsMan* man = renderscene::StartGraphicsManager();
        auto font = std::make_unique<cFont>("bench", reinterpret_cast<const char*>(image.data()),
                                            static_cast<int>(image.size()), 0);
        auto* texels = static_cast<uint8_t*>(operator new[](64 * 64 * 2, 0, 32));
        for (int i = 0; i < 64 * 64 * 2; ++i) {
            texels[i] = static_cast<uint8_t>(i * 37);
        }
        DCStoreRange(texels, 64 * 64 * 2);
        const int texture = man->AddTexture(reinterpret_cast<const char*>(texels), "panel", 64, 64,
                                            0, GM_TEXFMT_RGB565, GM_CLUT_NONE, nullptr,
                                            GM_TEXLOCK_NONE, false, false, -1);
        c2DRender r2d;
        const char line[] = "Choose a song and sing along with friends";  // 41 characters
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            while (!man->IsRenderReady()) {
                VIWaitForRetrace();
            }
            renderscene::UseScreenProjection();
            man->PushDrawState();
            sDrawState& ds = *man->CurrentDrawState();
            DS_SET(ds, 2, LAYER, 14u);
            DS_SET(ds, 1, ASORT, 1u);
            DS_SET(ds, 1, ABLEND, 5u);
            man->SetTexture(texture, 0);
            for (int i = 0; i < 1400; ++i) {
                const float x = static_cast<float>(i % 40) * 16.0f;
                const float y = static_cast<float>(i / 40) * 12.8f;
                r2d.drawRect(tRect{x, y, 14.0f, 11.0f}, tRect{0.0f, 0.0f, 1.0f, 1.0f},
                             tARGB(0.8f, 1.0f, 1.0f, 1.0f), 0.0f, 0.0f, 0);
            }
            DS_SET(ds, 2, LAYER, 13u);
            for (int s = 0; s < 50; ++s) {
                t4Vector pos(20.0f + static_cast<float>(s % 2) * 300.0f,
                             static_cast<float>(s / 2) * 17.0f, 0.0f, 1.0f);
                font->text(pos, line);  // 40 glyphs and a space's
            }
            man->PopDrawState();
            man->DrawFrame();
            while (!man->IsRenderIdle()) {
                VIWaitForRetrace();
            }
            seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        refused = tDeferredElement::mListRefused + gDeferMan.mLayerRefused;
        font.reset();
        return 0;
    });
    gx::SetRasterThreads(0);
    const double fps = seconds > 0 ? static_cast<double>(state.iterations()) / seconds : 0;
    state.counters["frames_per_second"] = fps;
    state.counters["factor_of_60fps"] = fps / 60.0;
    state.counters["refused"] = refused;
}
// Argument: raster threads (1, or 0 for the host's default).
BENCHMARK(FrontEndFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
