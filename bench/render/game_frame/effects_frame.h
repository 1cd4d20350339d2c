#pragma once

// The measurement the effect benchmarks share: the loaded game frame of
// game_frame_bench (its stage, its two posed Kits, no text) drawn through
// DrawFrame at 640 x 448, anti-aliased as the game draws it and on the
// game's default raster threads, twice in each iteration,
// without and with a set of effects updated and queued after the frame's
// own calls. The frame without them is the peer; the counters give the
// effects' share of the frame with them, the part of it spent updating and
// queueing, and their milliseconds against the 16.7 ms of a 60 Hz frame.
// Each iteration draws the pair again with the host GX's paths of before
// (`SetGxPathsBefore`), so the effects' cost now over before is a ratio from
// the same binary and the same stretch of the machine's load.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "characters/rider/Rider.h"
#include "characters/rider/RiderAnimModel.h"
#include "game_frame_scene.h"
#include "gx/pixel_shader.h"
#include "gx/tev.h"
#include "gx/texture_sampler.h"

namespace game_frame_scene {

// What a benchmark's Kit has set before her effects link, as bits.
enum KitRiderTrait : uint32_t {
    kKitPlain = 0,
    // Her in-view flag, which the shadow, the glitter and the strike's
    // capture read.
    kKitInView = 1,
    // Her projected-shadow flag: the shadow links in projected mode.
    kKitProjectedShadow = 2,
    // Her model's glitter flag, as the dancer handler sets it.
    kKitGlitters = 4,
};

// Kit as a dancer over one of the frame's posed models: the rider model, the
// brain and the rider that a benchmark's effects link to. Declare it before
// the effects, so that they go first.
struct KitRider {
    cRiderAnimModel model;
    cBaseBrain brain{kBrainCPU};
    cRider rider;

    KitRider(cAnimModel& posed, int32_t peep, uint32_t traits) {
        model.setWiiIPAnimModel(&posed, kCharacterKit);
        if ((traits & kKitGlitters) != 0) {
            model.m_flags[1] = 1;
        }
        rider.m_character = kCharacterKit;
        rider.m_brain = &brain;
        rider.m_model = &model;
        rider.m_peepIndex = peep;
        rider.m_shadowEnabled = (traits & kKitProjectedShadow) != 0;
        rider.m_visible = (traits & kKitInView) != 0;
        rider.updateBoundBox(nullptr);
    }
    // The rider does not own her model or brain.
    ~KitRider() {
        rider.m_model = nullptr;
        rider.m_brain = nullptr;
    }
    KitRider(const KitRider&) = delete;
    KitRider& operator=(const KitRider&) = delete;
};

// The effects under measurement, made once the frame's characters exist
// and destroyed before them.
class FrameEffects {
public:
    virtual ~FrameEffects() = default;
    // One update and the queueing of one frame's effects, after the frame's
    // own calls and with the frame's camera set.
    virtual void queue(cNGCGraphicsMan& man) = 0;
};

// Makes the effects over the posed characters; null with `error` set when
// the benchmark cannot run.
using MakeFrameEffects = std::function<std::unique_ptr<FrameEffects>(
    cNGCGraphicsMan& man, Characters& cast, std::string& error)>;

// The host GX's forms before the last passes: anti-aliased spans copied
// each sample plane's old colours and chose them pixel by pixel (and wrote
// RGB565's bits in a pass of their own), spans decoded the tiles of large
// maps within two texels of their points' coordinates each way, and the
// TEV ran every program combiner by combiner.
inline void SetGxPathsBefore(bool before) {
    gx::UseGeneralSampledWrites(before);
    gx::UseWideSpanFootprints(before);
    gx::UseGeneralTevPrograms(before);
}

inline void WaitRenderIdle(cNGCGraphicsMan& man) {
    while (!man.IsRenderIdle()) {
        VIWaitForRetrace();
    }
}

inline void MeasureEffectsFrame(benchmark::State& state, const MakeFrameEffects& make) {
    // The game's own raster threads.
    gx::SetRasterThreads(0);
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    double plainSeconds = 0;
    double effectSeconds = 0;
    double plainBeforeSeconds = 0;
    double effectBeforeSeconds = 0;
    double effectQueueSeconds = 0;
    uint32_t refused = 0;
    std::string error;
    host::Run(config, [&] {
        cNGCGraphicsMan* man = renderscene::StartGraphicsManager();
        man->EnableAA(true);
        const int texture = AddPanelTexture(*man);
        const auto stage = BuildStage(texture);
        auto cast = std::make_unique<Characters>();
        if (!BuildCharacters(*man, *cast)) {
            error = "Kit's figure did not build";
            return 0;
        }
        for (auto& model : cast->models) {
            renderscene::PoseBind(*model);
        }
        std::unique_ptr<FrameEffects> effects = make(*man, *cast, error);
        if (effects == nullptr) {
            if (error.empty()) {
                error = "the effects could not be made";
            }
            return 0;
        }
        FrameParts parts;
        parts.stage = &stage;
        parts.cast = cast.get();
        parts.texture = texture;
        for (auto _ : state) {
            for (const int pass : {0, 1, 2, 3}) {
                const bool withEffects = (pass & 1) != 0;
                const bool before = pass >= 2;
                SetGxPathsBefore(before);
                while (!man->IsRenderReady()) {
                    VIWaitForRetrace();
                }
                const auto start = Clock::now();
                QueueGameFrame(*man, parts);
                if (withEffects) {
                    const auto queueStart = Clock::now();
                    man->SetView(CameraView());
                    effects->queue(*man);
                    if (!before) {
                        effectQueueSeconds += Seconds(queueStart, Clock::now());
                    }
                }
                man->DrawFrame();
                WaitRenderIdle(*man);
                const double seconds = Seconds(start, Clock::now());
                if (before) {
                    (withEffects ? effectBeforeSeconds : plainBeforeSeconds) += seconds;
                } else {
                    (withEffects ? effectSeconds : plainSeconds) += seconds;
                }
            }
        }
        SetGxPathsBefore(false);
        refused = tDeferredElement::mListRefused + gDeferMan.mLayerRefused +
                  tDeferredElement::mPoolRefused;
        effects.reset();
        cast.reset();
        return 0;
    });
    gx::SetRasterThreads(0);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto perFrame = [&state](double seconds) {
        return state.iterations() > 0 ? 1000.0 * seconds / static_cast<double>(state.iterations())
                                      : 0.0;
    };
    const double effectsMs = perFrame(effectSeconds - plainSeconds);
    state.counters["frame_ms"] = perFrame(plainSeconds);
    state.counters["frame_with_effects_ms"] = perFrame(effectSeconds);
    state.counters["effects_ms"] = effectsMs;
    state.counters["effects_share"] =
        effectSeconds > 0 ? (effectSeconds - plainSeconds) / effectSeconds : 0.0;
    state.counters["effects_queue_share"] =
        effectSeconds > 0 ? effectQueueSeconds / effectSeconds : 0.0;
    // Of the 16.7 ms a frame of a 60-frame second allows.
    state.counters["effects_of_60hz_frame"] = effectsMs / (1000.0 / 60.0);
    state.counters["frame_with_effects_of_60hz_frame"] = perFrame(effectSeconds) / (1000.0 / 60.0);
    const double effectsBeforeMs = perFrame(effectBeforeSeconds - plainBeforeSeconds);
    state.counters["frame_with_effects_before_ms"] = perFrame(effectBeforeSeconds);
    state.counters["effects_before_ms"] = effectsBeforeMs;
    state.counters["effects_now_over_before"] =
        effectsBeforeMs > 0 ? effectsMs / effectsBeforeMs : 0.0;
    state.counters["refused"] = refused;
}

}  // namespace game_frame_scene
