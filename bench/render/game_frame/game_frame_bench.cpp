// A loaded game frame through DrawFrame at 640 × 448: a stage of 120 world
// instances of 21 textured quads each (5,040 triangles) through RenderModel,
// two of the demo disc's 85-bone Kits through DrawCharModel, 40 sprites and
// 200 glyphs, plain and anti-aliased, on one raster thread and on the host's
// default count. Reports frames per second, the factor of the 60 frames per
// second the game needs, and the share of the frame spent queueing it (the
// CPU's part, outside the host GX: matrices, skinning records, the queue).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "character_scenes.h"
#include "core/math/Vector2.h"
#include "core/memory/MemorySystem.h"
#include "font_writer.h"
#include "gx/raster_workers.h"
#include "host/machine.h"
#include "queued_quads.h"
#include "render/DeferMan.h"
#include "render/ImmediateTypes.h"
#include "render/cFont.h"
#include "render/ngc_graphics_man.h"
#include "render_scenes.h"
#include "rvl/os.h"
#include "rvl/vi.h"
#include "world_scenes.h"

namespace {

constexpr int kInstances = 120;
constexpr int kQuadsPerInstance = 21;

int AddPanelTexture(cNGCGraphicsMan& man) {
    auto* texels = static_cast<uint8_t*>(operator new[](64 * 64 * 2, 0, 32));
    for (int i = 0; i < 64 * 64 * 2; ++i) {
        texels[i] = static_cast<uint8_t>(i * 37);
    }
    DCStoreRange(texels, 64 * 64 * 2);
    return man.AddTexture(reinterpret_cast<const char*>(texels), "stage", 64, 64, 0,
                          GM_TEXFMT_RGB565, GM_CLUT_NONE, nullptr, GM_TEXLOCK_NONE, false, false,
                          -1);
}

// 120 instances on a 12 × 10 grid, each a fan of 21 squares spread along
// its parts' local translations.
std::vector<std::unique_ptr<renderscene::WorldSquareModel>> BuildStage(int texture) {
    std::vector<std::unique_ptr<renderscene::WorldSquareModel>> stage;
    for (int i = 0; i < kInstances; ++i) {
        auto model = std::make_unique<renderscene::WorldSquareModel>(kQuadsPerInstance, 6.0f);
        for (int p = 0; p < kQuadsPerInstance; ++p) {
            tModelPart& part = model->m_model.m_parts[static_cast<size_t>(p)];
            part.m_identity = false;
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) {
                    part.m_matrix[r][c] = r == c ? 1.0f : 0.0f;
                }
            }
            part.m_matrix[3][0] = static_cast<float>(p % 7) * 12.0f - 36.0f;
            part.m_matrix[3][1] = static_cast<float>(p / 7) * 12.0f - 12.0f;
            tMaterialRecord& material = model->m_materials[static_cast<size_t>(p)];
            material.m_textureIds[0] = static_cast<int16_t>(texture);
            material.m_textureIds[1] = static_cast<int16_t>(texture);
        }
        t4Matrix& m = model->m_instance.m_matrix;
        m = t4mat::Identity;
        m.m[3][0] = static_cast<float>(i % 12) * 90.0f - 495.0f;
        m.m[3][1] = static_cast<float>(i / 12) * 45.0f - 200.0f;
        m.m[3][2] = 900.0f;
        stage.push_back(std::move(model));
    }
    return stage;
}

void GameFrame(benchmark::State& state) {
    gx::SetRasterThreads(static_cast<int>(state.range(0)));
    const bool antiAliased = state.range(1) != 0;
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
    double queueing = 0;
    uint32_t refused = 0;
    host::Run(config, [&] {
        cNGCGraphicsMan* man = renderscene::StartGraphicsManager();
        if (antiAliased) {
            man->EnableAA(true);
        }
        auto font = std::make_unique<cFont>("bench", reinterpret_cast<const char*>(image.data()),
                                            static_cast<int>(image.size()), 0);
        const int texture = AddPanelTexture(*man);
        const auto stage = BuildStage(texture);
        const char line[] = "Sing along tonight with all of your friends";  // 43 characters
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            while (!man->IsRenderReady()) {
                VIWaitForRetrace();
            }
            const auto begin = std::chrono::steady_clock::now();
            // Two Kits (the scene sets the camera the stage is seen from).
            renderscene::DrawKitBindPose();
            renderscene::DrawKitBindPose();
            for (const auto& model : stage) {
                man->RenderModel(&model->m_instance, nullptr, nullptr, 0);
            }
            man->PushDrawState();
            man->SetTexture(texture, 0);
            for (int s = 0; s < 40; ++s) {
                const t4Vector centre(static_cast<float>(s % 10) * 40.0f - 180.0f,
                                      static_cast<float>(s / 10) * 40.0f + 60.0f, 600.0f, 1.0f);
                man->DrawSprite(centre, t2Vector{8.0f, 8.0f}, t2Vector{0.0f, 0.0f},
                                t2Vector{1.0f, 1.0f}, tARGB(1.0f, 1.0f, 1.0f, 1.0f));
            }
            renderscene::UseScreenProjection();
            DS_SET(*man->CurrentDrawState(), 2, LAYER, 13u);
            for (int s = 0; s < 5; ++s) {
                t4Vector pos(20.0f, 20.0f + 18.0f * static_cast<float>(s), 0.0f, 1.0f);
                font->text(pos, line);  // 40 glyphs and the spaces'
            }
            man->PopDrawState();
            const auto queued = std::chrono::steady_clock::now();
            man->DrawFrame();
            while (!man->IsRenderIdle()) {
                VIWaitForRetrace();
            }
            const auto end = std::chrono::steady_clock::now();
            seconds += std::chrono::duration<double>(end - start).count();
            queueing += std::chrono::duration<double>(queued - begin).count();
        }
        refused = tDeferredElement::mListRefused + gDeferMan.mLayerRefused +
                  tDeferredElement::mPoolRefused;
        renderscene::FinishKitBindPose();
        font.reset();
        return 0;
    });
    gx::SetRasterThreads(0);
    const double fps = seconds > 0 ? static_cast<double>(state.iterations()) / seconds : 0;
    state.counters["frames_per_second"] = fps;
    state.counters["factor_of_60fps"] = fps / 60.0;
    state.counters["queue_share"] = seconds > 0 ? queueing / seconds : 0;
    state.counters["refused"] = refused;
}
// Arguments: raster threads (1, or 0 for the host's default), anti-aliased.
BENCHMARK(GameFrame)->Args({1, 0})->Args({0, 0})->Args({1, 1})->Args({0, 1})->Unit(
    benchmark::kMillisecond);

}  // namespace
