// A loaded game frame through DrawFrame at 640 × 448: a stage of 120 world
// instances of 21 textured quads each (5,040 triangles) through RenderModel,
// two of the demo disc's 85-bone Kits each posed, skinned and drawn in three
// passes and again as her floor reflection, 40 sprites and 200 glyphs, plain
// and anti-aliased, on one, two and four raster threads and on the host's
// default count, with the processor's command stream on the game's thread
// (as the console's would be if it had no processor of its own) or beside
// it on the stream's own thread, shading beside it too; each frame waited
// for, or pipelined as the game runs (the anti-aliased frame: the next
// frame's queue built while the processor draws this one).
// Reports frames per second, the factor of the 60 frames per second the game
// needs, and the share of the frame the game's own code takes outside the
// host GX: skeleton matrices, skinning records (the blended matrices of
// buildRenderPartList) and building the queue (every draw call up to
// DrawFrame), each also on its own. Beside the CPU, the frame's time is set
// against the larger of its two sides, each timed in the same run: the game's
// thread (its processor time: its own work, writing the FIFO, the copies) and
// the stream's thread (its wall time on the frame's runs, shading included):
// 1.0 is perfect overlap, their sum over the larger of the two none at all.
// The raster threads' counters say where their time goes: each thread's time
// on jobs, and the producer's waits for them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <ctime>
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
#include "gx/gx_context.h"
#include "gx/raster_workers.h"
#include "host/gx.h"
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

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The stream thread's time on its work so far (none before its first run).
double StreamSeconds() {
    const gx::Context& c = gx::Ctx();
    return c.stream ? c.stream->busySeconds() : 0.0;
}

double StreamWaitSeconds() {
    const gx::Context& c = gx::Ctx();
    return c.stream ? c.stream->waitSeconds() : 0.0;
}

// The raster threads' waits between two readings, summed over frames.
struct WorkerWaits {
    double idle[gx::kMaxRasterThreads] = {};
    double ringFull = 0;
    double finish = 0;
    double count = 0;
    uint64_t ringFullWaits = 0;
    uint64_t finishWaits = 0;
    uint64_t countWaits = 0;
    uint64_t sleeps = 0;
    uint64_t takenJobs = 0;
    uint64_t splitJobs = 0;
    int threads = 0;

    void Add(const gx::RasterWorkers::Waits& before, const gx::RasterWorkers::Waits& after) {
        threads = after.threads;
        for (int i = 0; i < after.threads && before.threads == after.threads; ++i) {
            idle[i] += after.idleSeconds[i] - before.idleSeconds[i];
        }
        if (before.threads == after.threads) {
            ringFull += after.ringFullSeconds - before.ringFullSeconds;
            finish += after.finishSeconds - before.finishSeconds;
            count += after.countSeconds - before.countSeconds;
            ringFullWaits += after.ringFullWaits - before.ringFullWaits;
            finishWaits += after.finishWaits - before.finishWaits;
            countWaits += after.countWaits - before.countWaits;
            sleeps += after.sleeps - before.sleeps;
            takenJobs += after.takenJobs - before.takenJobs;
            splitJobs += after.splitJobs - before.splitJobs;
        }
    }
};

// One frame queued, drawn and waited for: a function of its own, so an
// instruction count can be limited to it (callgrind's --toggle-collect).
// Pipelined, it returns once the frame is handed to the processor, as the
// game does: the next frame's queue is built while the processor draws.
[[gnu::noinline]] QueueTimes DrawGameFrame(cNGCGraphicsMan& man, FrameParts& parts,
                                           bool pipelined) {
    const QueueTimes times = QueueGameFrame(man, parts);
    man.DrawFrame();
    while (!pipelined && !man.IsRenderIdle()) {
        VIWaitForRetrace();
    }
    return times;
}

void GameFrame(benchmark::State& state) {
    gx::SetRasterThreads(static_cast<int>(state.range(0)));
    const bool antiAliased = state.range(1) != 0;
    const bool beside = state.range(2) != 0;
    const bool pipelined = state.range(3) != 0;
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
    double mainThread = 0;
    double streamBusy = 0;
    double streamWait = 0;
    WorkerWaits workerWaits;
    uint32_t refused = 0;
    int litElements = 0;
    int passes = 0;
    int bones = 0;
    bool built = true;
    host::Run(config, [&] {
        host::gx::SetStreamBesideCpu(beside);
        host::gx::SetShadingBesideCpu(beside);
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
        FrameParts parts;
        parts.stage = &stage;
        parts.cast = cast.get();
        parts.font = font.get();
        parts.texture = texture;
        for (auto _ : state) {
            if (!built) {
                break;
            }
            const auto start = Clock::now();
            const double threadStart = ThreadSeconds();
            const double streamStart = StreamSeconds();
            const double streamWaitStart = StreamWaitSeconds();
            const gx::RasterWorkers::Waits waitsBefore = gx::RasterWorkerWaits();
            while (!man->IsRenderReady()) {
                VIWaitForRetrace();
            }
            const QueueTimes times = DrawGameFrame(*man, parts, pipelined);
            const auto end = Clock::now();
            mainThread += ThreadSeconds() - threadStart;
            streamBusy += StreamSeconds() - streamStart;
            streamWait += StreamWaitSeconds() - streamWaitStart;
            workerWaits.Add(waitsBefore, gx::RasterWorkerWaits());
            seconds += Seconds(start, end);
            matrices += times.matrices;
            skinning += times.skinning;
            queueing += times.queueing;
        }
        while (!man->IsRenderIdle()) {
            VIWaitForRetrace();
        }
        litElements = parts.litElements;
        refused = tDeferredElement::mListRefused + gDeferMan.mLayerRefused +
                  tDeferredElement::mPoolRefused;
        cast.reset();
        font.reset();
        host::gx::SetStreamBesideCpu(false);
        host::gx::SetShadingBesideCpu(false);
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
    // The processor time of the game's thread (its own work, the host GX's
    // command stream and copies, waits for the raster threads): the part of
    // the frame more raster threads cannot shorten, whatever else the
    // machine runs meanwhile.
    state.counters["main_thread_ms"] =
        state.iterations() > 0 ? 1000.0 * mainThread / static_cast<double>(state.iterations()) : 0;
    if (beside && state.iterations() > 0) {
        const double frames = static_cast<double>(state.iterations());
        const double larger = std::max(mainThread, streamBusy) / frames;
        state.counters["stream_ms"] = 1000.0 * streamBusy / frames;
        state.counters["frame_over_larger_side"] = larger > 0 ? seconds / frames / larger : 0;
    }
    if (state.iterations() > 0 && workerWaits.threads > 1) {
        // Each raster thread's time on jobs (the frame less its waits for
        // them), and the producer's waits for the threads: a full ring, all
        // jobs done (copies, the frame's end), the pixel counts.
        const double frames = static_cast<double>(state.iterations());
        double busiest = 0;
        double idlest = seconds;
        for (int i = 0; i < workerWaits.threads; ++i) {
            const double busy = seconds - workerWaits.idle[i];
            busiest = std::max(busiest, busy);
            idlest = std::min(idlest, busy);
        }
        state.counters["worker_busy_max_ms"] = 1000.0 * busiest / frames;
        state.counters["worker_busy_min_ms"] = 1000.0 * idlest / frames;
        state.counters["wait_ring_full_ms"] = 1000.0 * workerWaits.ringFull / frames;
        state.counters["ring_full_waits"] = static_cast<double>(workerWaits.ringFullWaits) / frames;
        state.counters["wait_finish_ms"] = 1000.0 * workerWaits.finish / frames;
        state.counters["wait_count_ms"] = 1000.0 * workerWaits.count / frames;
        state.counters["finish_waits"] = static_cast<double>(workerWaits.finishWaits) / frames;
        state.counters["count_waits"] = static_cast<double>(workerWaits.countWaits) / frames;
        state.counters["producer_sleeps"] = static_cast<double>(workerWaits.sleeps) / frames;
        state.counters["jobs_taken"] = static_cast<double>(workerWaits.takenJobs) / frames;
        state.counters["jobs_split"] = static_cast<double>(workerWaits.splitJobs) / frames;
    }
    if (beside && state.iterations() > 0) {
        // The CPU's wall time waiting for the stream's thread to settle.
        state.counters["cpu_wait_stream_ms"] =
            1000.0 * streamWait / static_cast<double>(state.iterations());
    }
    state.counters["outside_gx_share"] = share(matrices + skinning + queueing);
    state.counters["matrices_share"] = share(matrices);
    state.counters["skinning_share"] = share(skinning);
    state.counters["queue_share"] = share(queueing);
    state.counters["lit_elements"] = litElements;
    state.counters["passes_per_character"] = passes;
    state.counters["bones_per_character"] = bones;
    state.counters["refused"] = refused;
}
// Arguments: raster threads (0 for the host's default), anti-aliased, the
// command stream (and shading) beside the CPU, and pipelined (the next
// frame built while the processor draws this one, as the game runs).
BENCHMARK(GameFrame)
    ->ArgsProduct({{1, 2, 4, 0}, {0, 1}, {0, 1}, {0}})
    ->ArgsProduct({{1, 2, 4, 0}, {1}, {0, 1}, {1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
