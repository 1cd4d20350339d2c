// The loaded game frame of the game-frame benchmark (a stage of 120 world
// instances, two 85-bone Kits posed, skinned and drawn in three passes and
// as their floor reflections, 40 sprites and 200 glyphs) through DrawFrame
// at 640 × 448, anti-aliased as the game draws it and on the game's default
// raster threads, with and without its particles: a
// static emitter of 2,000 slots drawn with two motion-blur samples each and
// the two dynamic flame emitters of a dancer on fire (one at each Kit).
// Frames with and without the particles alternate; the difference is the
// particles' cost, reported as their share of the frame with them and of
// the 16.7 ms a 60-frame second allows. Every other pair of frames is drawn
// with the host GX's paths of before (`SetGxPathsBefore`), so the ratio of
// the particles' cost now over before comes from the same binary and the
// same stretch of the machine's load; ParticleFrameAgainstNoPrefetch draws
// every other pair with the raster threads fetching no job slot ahead, and
// ParticleFrameAgainstTriangleJobs with each triangle of a quad a job of
// its own.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../game_frame/game_frame_scene.h"
#include "character_scenes.h"
#include "characters/model/AnimModel.h"
#include "core/math/Vector2.h"
#include "core/memory/MemorySystem.h"
#include "figure_archives.h"
#include "font_writer.h"
#include "gx/raster_workers.h"
#include "host/machine.h"
#include "queued_quads.h"
#include "render/DeferMan.h"
#include "render/ImmediateTypes.h"
#include "render/cDynamicColourEmitter.h"
#include "render/cFont.h"
#include "render/cStaticEmitter.h"
#include "render/ngc_graphics_man.h"
#include "render_scenes.h"
#include "rvl/os.h"
#include "rvl/vi.h"
#include "world_scenes.h"

namespace {

using namespace game_frame_scene;

constexpr int kStaticSlots = 2000;
constexpr int kBlurSamples = 2;
constexpr int kParticleSlot = 20;

tParticleData QuietRecord() {
    const t3Vector zero(0.0f, 0.0f, 0.0f);
    const tARGB clear(0.0f, 0.0f, 0.0f, 0.0f);
    tParticleData d{};
    d.origin = d.extentA = d.extentB = d.velocity = zero;
    d.velocityVariation1 = d.velocityVariation2 = d.velocityVariation3 = zero;
    d.terminalVelocity = zero;
    d.startColour = d.endColour = d.colourVariation1 = d.colourVariation2 = clear;
    d.timeScale = 1.0f;
    d.textureFrames = 1;
    d.particlesPerFrame = 1;
    return d;
}

// A fountain between the two Kits, prewarmed: every slot alive.
void SetUpFountain(cStaticEmitter& fountain) {
    tParticleData d = QuietRecord();
    d.duration = -1.0f;
    d.life = 1.6f;
    d.lifeVariation = 0.4f;
    d.startSize = 2.0f;
    d.endSize = 1.0f;
    d.blurSamples = kBlurSamples;
    d.blurStep = 0.03f;
    d.origin = t3Vector(0.0f, 0.0f, 0.0f);
    d.extentA = t3Vector(10.0f, 0.0f, 0.0f);
    d.velocity = t3Vector(0.0f, 160.0f, 0.0f);
    d.velocityVariation1 = t3Vector(120.0f, 0.0f, 0.0f);
    d.velocityVariation2 = t3Vector(0.0f, 0.0f, 120.0f);
    d.terminalVelocity = t3Vector(0.0f, -100.0f, 0.0f);
    d.startColour = tARGB(1.0f, 1.0f, 0.8f, 0.3f);
    d.endColour = tARGB(0.0f, 1.0f, 0.2f, 0.0f);
    fountain.duration = d.duration;
    fountain.texture = kParticleSlot;
    fountain.blendMode = 0;
    fountain.textureFrames = 1;
    fountain.emitter.init(kStaticSlots, d.blurSamples, d.life + 0.5f * d.lifeVariation, d.blurStep,
                          t4Vector(d.terminalVelocity, 0.0f), d.timeScale);
    fountain.emitter.setupEmitter(t4Matrix(t4mat::Identity), &d, fountain.bounds, -1.0f, true);
}

// One flame of the on-fire effect: 0.7 s of 1/60 s slots, six particles a
// slot rising and fading from yellow to red.
void SetUpFlame(cDynamicColourEmitter& flame, int texture) {
    tParticleData d = QuietRecord();
    d.duration = -1.0f;
    d.life = 0.6f;
    d.lifeVariation = 0.2f;
    d.particlesPerFrame = 6;
    d.startSize = 6.0f;
    d.endSize = 2.0f;
    d.sizeVariation = 2.0f;
    d.sizePulseRate = 4.0f;
    d.sizePulseAmount = 1.0f;
    d.extentA = t3Vector(14.0f, 0.0f, 0.0f);
    d.extentB = t3Vector(0.0f, 0.0f, 14.0f);
    d.velocity = t3Vector(0.0f, 60.0f, 0.0f);
    d.velocityVariation1 = t3Vector(30.0f, 0.0f, 0.0f);
    d.velocityVariation2 = t3Vector(0.0f, 30.0f, 0.0f);
    d.terminalVelocity = t3Vector(0.0f, 90.0f, 0.0f);
    d.startColour = tARGB(0.8f, 1.0f, 0.9f, 0.3f);
    d.endColour = tARGB(0.0f, 1.0f, 0.1f, 0.0f);
    d.texture = texture;
    flame.setupEmitter(&d, -1.0f);
    flame.useAlphaThreshold = 1;
}

// The host GX's forms before the last passes on the particles: every raster
// thread set each triangle up again, once to count and once to shade, and
// the producer at a full ring waited for the slowest thread job by job.
void SetGxPathsBefore(bool before) {
    gx::UseSetUpPerThread(before);
    gx::UseRingWaitOnly(before);
}

// The raster threads fetching no job slot ahead of the one they read (the
// peer of ParticleFrameAgainstNoPrefetch: the paths of now otherwise).
void SetNoJobPrefetch(bool before) {
    gx::UseNoJobPrefetch(before);
}

// Each triangle of a quad a raster job of its own (the peer of
// ParticleFrameAgainstTriangleJobs).
void SetTriangleJobs(bool before) {
    gx::UseTriangleJobs(before);
}

// Frames alternating with and without the particles, every other pair
// drawn with `setBefore(true)` (the peer).
void ParticleFrames(benchmark::State& state, void (*setBefore)(bool)) {
    // The game's own raster threads.
    gx::SetRasterThreads(0);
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
    // Indexed by the paths: 0 now, 1 before.
    double withParticles[2] = {};
    double without[2] = {};
    int framesWith[2] = {};
    int framesWithout[2] = {};
    double ringFullMs = 0;
    double finishMs = 0;
    double countMs = 0;
    double countWaits = 0;
    double sleeps = 0;
    double wakes = 0;
    double idleMs = 0;
    double takenJobs = 0;
    double splitJobs = 0;
    uint32_t refused = 0;
    int flameParticles = 0;
    bool built = true;
    host::Run(config, [&] {
        cNGCGraphicsMan* man = renderscene::StartGraphicsManager();
        man->EnableAA(true);
        auto font = std::make_unique<cFont>("bench", reinterpret_cast<const char*>(image.data()),
                                            static_cast<int>(image.size()), 0);
        const int texture = AddPanelTexture(*man);
        const int spark = AddFlatTexture(*man, 255, 220, 160);
        man->setEffectTexMap(kParticleSlot, spark);
        const auto stage = BuildStage(texture);
        auto cast = std::make_unique<Characters>();
        built = BuildCharacters(*man, *cast);
        cStaticEmitter fountain;
        SetUpFountain(fountain);
        fountain.update(1.0f / 60.0f);
        cDynamicColourEmitter flames[kCharacters];
        for (int c = 0; c < kCharacters; ++c) {
            SetUpFlame(flames[c], spark);
            const t4Vector at(c == 0 ? -60.0f : 60.0f, 40.0f, 0.0f, 1.0f);
            const t4Vector colour(1.0f, 0.6f, 0.2f, 1.0f);
            for (int u = 0; u < 60; ++u) {
                flames[c].update(&at, nullptr, &colour, true, 1.0f / 60.0f);
            }
        }
        flameParticles = flames[0].emitter.numParticles;
        const char line[] = "Sing along tonight with all of your friends";
        const t4Matrix view = CameraView();
        t4Matrix mirrored = view;
        for (int c = 0; c < 4; ++c) {
            mirrored.m[1][c] = -mirrored.m[1][c];
        }
        tAnimModelRenderPart records[cAnimModel::kMaxRenderParts];
        bool particles = true;
        int paths = 0;
        // The first two rounds of the four kinds of frame are left out: a
        // run's first frame is cold and always one of the paths of now
        // (counted, the same paths both ways read 1.16-1.25 now over
        // before).
        int warmUp = 8;
        for (auto _ : state) {
            if (!built) {
                break;
            }
            setBefore(paths == 1);
            const auto start = Clock::now();
            const gx::RasterWorkers::Waits waitsBefore = gx::RasterWorkerWaits();
            while (!man->IsRenderReady()) {
                VIWaitForRetrace();
            }
            for (auto& model : cast->models) {
                renderscene::PoseBind(*model);
            }
            man->SetViewportPerspective(0.7f, 10.0f, 2000.0f, 640.0f / 448.0f);
            man->PushDrawState();
            sDrawState& drawState = *man->CurrentDrawState();
            DS_SET(drawState, 2, LAYER, static_cast<uint32_t>(GM_LAYER_WORLD));
            DS_SET(drawState, 2, ALPHASORTKEY, 100u);
            for (int c = 0; c < kCharacters; ++c) {
                cAnimModel& model = *cast->models[static_cast<size_t>(c)];
                for (const bool reflection : {true, false}) {
                    t4Matrix placed = reflection ? mirrored : view;
                    placed.m[3][0] += c == 0 ? -60.0f : 60.0f;
                    man->SetView(placed);
                    const int count = model.buildRenderPartList(
                        0, records, cAnimModel::kMaxRenderParts, nullptr, 0, 0);
                    for (int k = 0; k < count; ++k) {
                        man->PushDrawState();
                        man->DrawCharModel(
                            &records[k], reflection ? kShaderPlayerQOXReflection : kShaderPlayerQOX,
                            false, 1.0f, t4Vector(1, 1, 1, 1));
                        man->PopDrawState();
                    }
                }
            }
            man->PopDrawState();
            man->SetView(view);
            man->PushDrawState();
            for (const auto& model : stage) {
                man->RenderModel(&model->m_instance, nullptr, nullptr, 0);
            }
            if (particles) {
                fountain.update(1.0f / 60.0f);
                fountain.render();
                const t4Vector colour(1.0f, 0.6f, 0.2f, 1.0f);
                for (int c = 0; c < kCharacters; ++c) {
                    flames[c].update(nullptr, nullptr, &colour, true, 1.0f / 60.0f);
                    flames[c].render(static_cast<eGMDrawLayer>(man->mAdditiveLayer), false);
                }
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
                font->text(pos, line);
            }
            man->PopDrawState();
            man->DrawFrame();
            while (!man->IsRenderIdle()) {
                VIWaitForRetrace();
            }
            const double frame = Seconds(start, Clock::now());
            const gx::RasterWorkers::Waits waitsAfter = gx::RasterWorkerWaits();
            const bool counted = warmUp == 0;
            warmUp = std::max(0, warmUp - 1);
            if (counted && particles && paths == 0 && waitsAfter.threads == waitsBefore.threads) {
                // The producer's waits for the raster threads in the frame
                // with the particles, by kind, and each thread's idle time.
                ringFullMs += 1000.0 * (waitsAfter.ringFullSeconds - waitsBefore.ringFullSeconds);
                finishMs += 1000.0 * (waitsAfter.finishSeconds - waitsBefore.finishSeconds);
                countMs += 1000.0 * (waitsAfter.countSeconds - waitsBefore.countSeconds);
                countWaits += static_cast<double>(waitsAfter.countWaits - waitsBefore.countWaits);
                sleeps += static_cast<double>(waitsAfter.sleeps - waitsBefore.sleeps);
                wakes += static_cast<double>(waitsAfter.wakes - waitsBefore.wakes);
                takenJobs += static_cast<double>(waitsAfter.takenJobs - waitsBefore.takenJobs);
                splitJobs += static_cast<double>(waitsAfter.splitJobs - waitsBefore.splitJobs);
                for (int i = 0; i < waitsAfter.threads; ++i) {
                    idleMs += 1000.0 * (waitsAfter.idleSeconds[i] - waitsBefore.idleSeconds[i]) /
                              waitsAfter.threads;
                }
            }
            if (particles) {
                withParticles[paths] += counted ? frame : 0.0;
                framesWith[paths] += counted ? 1 : 0;
            } else {
                without[paths] += counted ? frame : 0.0;
                framesWithout[paths] += counted ? 1 : 0;
                paths = 1 - paths;
            }
            particles = !particles;
        }
        setBefore(false);
        refused = tDeferredElement::mListRefused + gDeferMan.mLayerRefused +
                  tDeferredElement::mPoolRefused;
        cast.reset();
        font.reset();
        return 0;
    });
    gx::SetRasterThreads(0);
    if (!built) {
        state.SkipWithError("Kit's figure did not build");
        return;
    }
    const auto perFrame = [](double seconds, int frames) {
        return frames > 0 ? 1000.0 * seconds / frames : 0.0;
    };
    const double withMs = perFrame(withParticles[0], framesWith[0]);
    const double withoutMs = perFrame(without[0], framesWithout[0]);
    const double particlesMs = withMs - withoutMs;
    const double particlesBeforeMs =
        perFrame(withParticles[1], framesWith[1]) - perFrame(without[1], framesWithout[1]);
    if (framesWith[0] > 0) {
        const double frames = framesWith[0];
        state.counters["wait_ring_full_ms"] = ringFullMs / frames;
        state.counters["wait_finish_ms"] = finishMs / frames;
        state.counters["wait_count_ms"] = countMs / frames;
        state.counters["count_waits"] = countWaits / frames;
        state.counters["producer_sleeps"] = sleeps / frames;
        state.counters["thread_wakes"] = wakes / frames;
        state.counters["thread_idle_ms"] = idleMs / frames;
        // Jobs the producer shaded for a thread behind, and jobs whose rows
        // a thread behind shared (with the producer or a thread out of work).
        state.counters["producer_taken_jobs"] = takenJobs / frames;
        state.counters["shared_jobs"] = splitJobs / frames;
    }
    state.counters["frame_ms_with_particles_before"] = perFrame(withParticles[1], framesWith[1]);
    state.counters["particles_ms_before"] = particlesBeforeMs;
    state.counters["particles_now_over_before"] =
        particlesBeforeMs > 0 ? particlesMs / particlesBeforeMs : 0;
    state.counters["frame_ms_with_particles"] = withMs;
    state.counters["frame_ms_without"] = withoutMs;
    state.counters["particles_ms"] = particlesMs;
    state.counters["particles_share_of_frame"] = withMs > 0 ? particlesMs / withMs : 0;
    state.counters["particles_share_of_16_7ms"] = particlesMs / (1000.0 / 60.0);
    state.counters["static_quads"] = kStaticSlots * (kBlurSamples + 1);
    state.counters["flame_particles_each"] = flameParticles;
    state.counters["refused"] = refused;
}
void ParticleFrame(benchmark::State& state) {
    ParticleFrames(state, SetGxPathsBefore);
}
BENCHMARK(ParticleFrame)->Unit(benchmark::kMillisecond);

// The same frames against the threads fetching no job slot ahead
// (`..._before` and `particles_now_over_before` are that peer's).
void ParticleFrameAgainstNoPrefetch(benchmark::State& state) {
    ParticleFrames(state, SetNoJobPrefetch);
}
BENCHMARK(ParticleFrameAgainstNoPrefetch)->Unit(benchmark::kMillisecond);

// The same frames against each triangle of a quad in a job of its own.
void ParticleFrameAgainstTriangleJobs(benchmark::State& state) {
    ParticleFrames(state, SetTriangleJobs);
}
BENCHMARK(ParticleFrameAgainstTriangleJobs)->Unit(benchmark::kMillisecond);

}  // namespace
