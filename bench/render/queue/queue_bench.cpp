// The deferred queue's hot paths.
//
// LayerRadixSort: one full world layer (4,096 pairs) through the queue's
// byte radix sort, with std::stable_sort of the same keys as its named peer
// in the same loop; reports ratio_vs_stable_sort = (radix time) / (peer time).
//
// Frame: one frame through DrawFrame at 640 × 448 (clear, 40 textured
// full-width quads, the safe-zone box), plain and anti-aliased, on one
// raster thread and on the host's default count; reports frames per second
// and the factor of the 60 frames per second the game needs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "core/memory/MemorySystem.h"
#include "gamedata/backend/CommonBE.h"
#include "gx/raster_workers.h"
#include "host/machine.h"
#include "queued_quads.h"
#include "render/DeferMan.h"
#include "render/Shader.h"
#include "render/ngc_graphics_man.h"
#include "render_scenes.h"
#include "rvl/gx.h"
#include "rvl/os.h"
#include "rvl/vi.h"

namespace {

class tBenchElement : public tDeferredElement {
public:
    void Render() override {}
};

std::vector<tDeferredSortElement> MakeLayer(std::vector<tBenchElement>& elements) {
    std::vector<tDeferredSortElement> list(elements.size());
    uint32_t seed = 7;
    for (size_t i = 0; i < elements.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Alpha order, draw state and texture as a busy world layer has them.
        const uint32_t key = (seed >> 22 & 3u) << 20 | (seed >> 8 & 0x3Fu) << 11 | (seed & 0x7FFu);
        list[i] = {key, &elements[i]};
    }
    return list;
}

void LayerRadixSort(benchmark::State& state) {
    std::vector<tBenchElement> elements(4096);
    const std::vector<tDeferredSortElement> source = MakeLayer(elements);
    std::vector<tDeferredSortElement> work(source.size());
    double radixSeconds = 0;
    double peerSeconds = 0;
    for (auto _ : state) {
        work = source;
        const auto start = std::chrono::steady_clock::now();
        cDeferMan::radixsort(work.data(), static_cast<int>(work.size()));
        const auto middle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(work.data());
        work = source;
        const auto peerStart = std::chrono::steady_clock::now();
        std::stable_sort(work.begin(), work.end(),
                         [](const auto& a, const auto& b) { return a.key < b.key; });
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(work.data());
        const double radix = std::chrono::duration<double>(middle - start).count();
        radixSeconds += radix;
        peerSeconds += std::chrono::duration<double>(end - peerStart).count();
        state.SetIterationTime(radix);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4096);
    state.counters["ratio_vs_stable_sort"] = peerSeconds > 0 ? radixSeconds / peerSeconds : 0;
}
BENCHMARK(LayerRadixSort)->UseManualTime();

void Frame(benchmark::State& state) {
    const bool antiAliased = state.range(0) != 0;
    gx::SetRasterThreads(static_cast<int>(state.range(1)));
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    double seconds = 0;
    host::Run(config, [&] {
        cNGCGraphicsMan* man = renderscene::StartGraphicsManager();
        if (antiAliased) {
            man->SwitchDisplayModeAA(true);
        }
        auto* texels = static_cast<uint8_t*>(operator new[](64 * 64 * 2, 0, 32));
        for (int i = 0; i < 64 * 64 * 2; ++i) {
            texels[i] = static_cast<uint8_t>(i * 37);
        }
        DCStoreRange(texels, 64 * 64 * 2);
        const int texture = man->AddTexture(reinterpret_cast<const char*>(texels), "test", 64, 64,
                                            0, GM_TEXFMT_RGB565, GM_CLUT_NONE, nullptr,
                                            GM_TEXLOCK_NONE, false, false, -1);
        cCommonBE::Cheat_IsSafeZoneBoxDisplayed = 1;
        man->SetScreenClearColour(tRGB{0.1f, 0.1f, 0.2f});
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            while (!man->IsRenderReady()) {
                VIWaitForRetrace();
            }
            man->SetViewportOrthographic(0, 0, 640, 448, 0, 1, false, false);
            man->SetViewportWindow(0, 0, 640, 448, true);
            man->IdentityView();
            renderscene::QuadStyle style;
            style.textureId = texture;
            for (int q = 0; q < 40; ++q) {
                renderscene::QueueTexturedQuad(style, cShaderMan::kCLRTEX, 0.0f, 11.2f * q, 640.0f,
                                               11.2f, 4.0f);
            }
            man->DrawFrame();
            while (!man->IsRenderIdle()) {
                VIWaitForRetrace();
            }
            seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        cCommonBE::Cheat_IsSafeZoneBoxDisplayed = 0;
        return 0;
    });
    gx::SetRasterThreads(0);
    const double fps = seconds > 0 ? static_cast<double>(state.iterations()) / seconds : 0;
    state.counters["frames_per_second"] = fps;
    state.counters["factor_of_60fps"] = fps / 60.0;
}
// Arguments: anti-aliased (0/1), raster threads (1, or 0 for the default).
BENCHMARK(Frame)->Args({0, 1})->Args({0, 0})->Args({1, 1})->Args({1, 0})->Unit(
    benchmark::kMillisecond);

}  // namespace
