// A loaded game frame through DrawFrame at 640 × 448: a stage of 120 world
// instances of 21 textured quads each (5,040 triangles) through RenderModel,
// two of the demo disc's 85-bone Kits each posed, skinned and drawn in three
// passes and again as her floor reflection, 40 sprites and 200 glyphs, plain
// and anti-aliased, on one raster thread and on the host's default count.
// Reports frames per second, the factor of the 60 frames per second the game
// needs, and the share of the frame the game's own code takes outside the
// host GX: skeleton matrices, skinning records (the blended matrices of
// buildRenderPartList) and building the queue (every draw call up to
// DrawFrame), each also on its own.

#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "character_scenes.h"
#include "characters/model/AnimModel.h"
#include "core/math/Vector2.h"
#include "core/memory/MemorySystem.h"
#include "figure_archives.h"
#include "font_writer.h"
#include "game_frame_scene.h"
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

using namespace game_frame_scene;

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
    double matrices = 0;
    double skinning = 0;
    double queueing = 0;
    uint32_t refused = 0;
    int litElements = 0;
    int passes = 0;
    int bones = 0;
    bool built = true;
    host::Run(config, [&] {
        cNGCGraphicsMan* man = renderscene::StartGraphicsManager();
        if (antiAliased) {
            man->EnableAA(true);
        }
        auto font = std::make_unique<cFont>("bench", reinterpret_cast<const char*>(image.data()),
                                            static_cast<int>(image.size()), 0);
        const int texture = AddPanelTexture(*man);
        const auto stage = BuildStage(texture);
        auto cast = std::make_unique<Characters>();
        built = BuildCharacters(*man, *cast);
        passes = std::popcount(cast->passes);
        bones = built ? cast->models[0]->totalBones() : 0;
        const char line[] = "Sing along tonight with all of your friends";  // 43 characters
        const t4Matrix view = CameraView();
        // The floor reflection: the same view of the world mirrored in y = 0.
        t4Matrix mirrored = view;
        for (int c = 0; c < 4; ++c) {
            mirrored.m[1][c] = -mirrored.m[1][c];
        }
        tAnimModelRenderPart records[cAnimModel::kMaxRenderParts];
        for (auto _ : state) {
            if (!built) {
                break;
            }
            const auto start = Clock::now();
            while (!man->IsRenderReady()) {
                VIWaitForRetrace();
            }
            const auto begin = Clock::now();
            for (auto& model : cast->models) {
                renderscene::PoseBind(*model);
            }
            const auto posed = Clock::now();
            double skinned = 0;
            man->SetViewportPerspective(0.7f, 10.0f, 2000.0f, 640.0f / 448.0f);
            man->PushDrawState();
            sDrawState& drawState = *man->CurrentDrawState();
            DS_SET(drawState, 2, LAYER, static_cast<uint32_t>(GM_LAYER_WORLD));
            DS_SET(drawState, 2, ALPHASORTKEY, 100u);
            const int before = gDeferMan.LayerCount(GM_LAYER_WORLD);
            for (int c = 0; c < kCharacters; ++c) {
                cAnimModel& model = *cast->models[static_cast<size_t>(c)];
                for (const bool reflection : {true, false}) {
                    t4Matrix placed = reflection ? mirrored : view;
                    placed.m[3][0] += c == 0 ? -60.0f : 60.0f;
                    man->SetView(placed);
                    const auto skinStart = Clock::now();
                    const int count = model.buildRenderPartList(
                        0, records, cAnimModel::kMaxRenderParts, nullptr, 0, 0);
                    skinned += Seconds(skinStart, Clock::now());
                    for (int k = 0; k < count; ++k) {
                        man->PushDrawState();
                        man->DrawCharModel(
                            &records[k], reflection ? kShaderPlayerQOXReflection : kShaderPlayerQOX,
                            false, 1.0f, t4Vector(1, 1, 1, 1));
                        man->PopDrawState();
                    }
                }
            }
            litElements = gDeferMan.LayerCount(GM_LAYER_WORLD) - before;
            man->PopDrawState();
            man->SetView(view);
            man->PushDrawState();
            for (const auto& model : stage) {
                man->RenderModel(&model->m_instance, nullptr, nullptr, 0);
            }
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
            const auto queued = Clock::now();
            man->DrawFrame();
            while (!man->IsRenderIdle()) {
                VIWaitForRetrace();
            }
            const auto end = Clock::now();
            seconds += Seconds(start, end);
            matrices += Seconds(begin, posed);
            skinning += skinned;
            queueing += Seconds(posed, queued) - skinned;
        }
        refused = tDeferredElement::mListRefused + gDeferMan.mLayerRefused +
                  tDeferredElement::mPoolRefused;
        cast.reset();
        font.reset();
        return 0;
    });
    if (!built) {
        state.SkipWithError("Kit's figure did not build");
        return;
    }
    gx::SetRasterThreads(0);
    const double fps = seconds > 0 ? static_cast<double>(state.iterations()) / seconds : 0;
    state.counters["frames_per_second"] = fps;
    state.counters["factor_of_60fps"] = fps / 60.0;
    const auto share = [seconds](double part) { return seconds > 0 ? part / seconds : 0; };
    state.counters["outside_gx_share"] = share(matrices + skinning + queueing);
    state.counters["matrices_share"] = share(matrices);
    state.counters["skinning_share"] = share(skinning);
    state.counters["queue_share"] = share(queueing);
    state.counters["lit_elements"] = litElements;
    state.counters["passes_per_character"] = passes;
    state.counters["bones_per_character"] = bones;
    state.counters["refused"] = refused;
}
// Arguments: raster threads (1, or 0 for the host's default), anti-aliased.
BENCHMARK(GameFrame)->Args({1, 0})->Args({0, 0})->Args({1, 1})->Args({0, 1})->Unit(
    benchmark::kMillisecond);

}  // namespace
