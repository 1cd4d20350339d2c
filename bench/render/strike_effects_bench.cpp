// The combo strike's and the character glitter's cost inside the loaded
// game frame of game_frame_bench: two Kits, each with her glitter (glitter
// pass, half-size copy, brightened centre, four streaks, second copy and
// composite) and her strike's after-images with the last striker's wash,
// queued after the frame and drawn with it through DrawFrame on one raster
// thread. Each dancer strikes again every 0.5 s, so the silhouette capture
// comes in its share of frames as it does in play.
// Each iteration draws the frame twice, without and with the effects, and
// reports the effects' share of the frame with them: the extra frame time
// (queueing and drawing) and the part of it spent updating and queueing.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "characters/rider/CharacterGlitter.h"
#include "characters/rider/ComboChargeFX.h"
#include "characters/rider/ComboStrikeFX.h"
#include "characters/rider/HaloFX.h"
#include "characters/rider/Rider.h"
#include "characters/rider/RiderAnimModel.h"
#include "effects/cVisualEffectsMan.h"
#include "effects/fx_random.h"
#include "game_frame_scene.h"

namespace {

using namespace game_frame_scene;

constexpr float kStep = 1.0f / 60.0f;
// A new strike this long after the last one.
constexpr float kStrikeEvery = 0.5f;

// A dancer over one of the frame's models with the halo, the charge, the
// glitter and the strike linked in the character effects manager's order.
struct tStrikeDancer {
    cRiderAnimModel model;
    cBaseBrain brain{kBrainCPU};
    cRider rider;
    cHaloFX halo;
    cComboChargeFX charge;
    cCharacterGlitter glitter;
    cComboStrikeFX strike;

    tStrikeDancer(cAnimModel& posed, int32_t peep) {
        model.setWiiIPAnimModel(&posed, kCharacterKit);
        model.m_flags[1] = 1;  // a dancer's outfit glitters
        rider.m_character = kCharacterKit;
        rider.m_brain = &brain;
        rider.m_model = &model;
        rider.m_peepIndex = peep;
        rider.m_visible = true;
        rider.updateBoundBox(nullptr);
        halo.linkToRider(&rider);
        charge.linkToRider(&rider);
        glitter.linkToRider(&rider);
        strike.linkToRider(&rider);
        halo.reset();
        charge.reset();
    }
    ~tStrikeDancer() {
        rider.m_model = nullptr;
        rider.m_brain = nullptr;
    }
    void update() {
        if (strike.m_active == 0 || strike.m_timer >= kStrikeEvery) {
            strike.strike();
        }
        halo.update(kStep);
        charge.update(kStep);
        strike.update(kStep);
    }
    void render() {
        halo.render();
        charge.render();
        glitter.render();
        strike.render();
    }
};

void WaitIdle(cNGCGraphicsMan& man) {
    while (!man.IsRenderIdle()) {
        VIWaitForRetrace();
    }
}

void StrikeEffects(benchmark::State& state) {
    gx::SetRasterThreads(1);
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    double plainSeconds = 0;
    double effectSeconds = 0;
    double effectQueueSeconds = 0;
    uint32_t refused = 0;
    bool built = true;
    host::Run(config, [&] {
        cNGCGraphicsMan* man = renderscene::StartGraphicsManager();
        const int texture = AddPanelTexture(*man);
        const auto stage = BuildStage(texture);
        auto cast = std::make_unique<Characters>();
        built = BuildCharacters(*man, *cast);
        if (!built) {
            return 0;
        }
        for (auto& model : cast->models) {
            renderscene::PoseBind(*model);
        }
        cVisualEffectsMan* effects = cVisualEffectsMan::construct();
        gFXRandSeed = 0x047CCB19u;
        std::vector<std::unique_ptr<tStrikeDancer>> dancers;
        dancers.push_back(std::make_unique<tStrikeDancer>(*cast->models[0], 0));
        dancers.push_back(std::make_unique<tStrikeDancer>(*cast->models[1], 1));
        FrameParts parts;
        parts.stage = &stage;
        parts.cast = cast.get();
        parts.texture = texture;
        for (auto _ : state) {
            for (const bool withEffects : {false, true}) {
                while (!man->IsRenderReady()) {
                    VIWaitForRetrace();
                }
                const auto start = Clock::now();
                QueueGameFrame(*man, parts);
                if (withEffects) {
                    const auto queueStart = Clock::now();
                    man->SetView(CameraView());
                    for (auto& dancer : dancers) {
                        dancer->update();
                    }
                    for (auto& dancer : dancers) {
                        dancer->render();
                    }
                    effectQueueSeconds += Seconds(queueStart, Clock::now());
                }
                man->DrawFrame();
                WaitIdle(*man);
                (withEffects ? effectSeconds : plainSeconds) += Seconds(start, Clock::now());
            }
        }
        refused = tDeferredElement::mListRefused + gDeferMan.mLayerRefused +
                  tDeferredElement::mPoolRefused;
        dancers.clear();
        delete effects;
        cast.reset();
        return 0;
    });
    gx::SetRasterThreads(0);
    if (!built) {
        state.SkipWithError("Kit's figure did not build");
        return;
    }
    const auto perFrame = [&state](double seconds) {
        return state.iterations() > 0 ? 1000.0 * seconds / static_cast<double>(state.iterations())
                                      : 0.0;
    };
    state.counters["frame_ms"] = perFrame(plainSeconds);
    state.counters["frame_with_effects_ms"] = perFrame(effectSeconds);
    state.counters["effects_ms"] = perFrame(effectSeconds - plainSeconds);
    state.counters["effects_share"] =
        effectSeconds > 0 ? (effectSeconds - plainSeconds) / effectSeconds : 0.0;
    state.counters["effects_queue_share"] =
        effectSeconds > 0 ? effectQueueSeconds / effectSeconds : 0.0;
    // Of the 16.7 ms a frame of a 60-frame second allows.
    state.counters["effects_of_60hz_frame"] =
        perFrame(effectSeconds - plainSeconds) / (1000.0 / 60.0);
    state.counters["refused"] = refused;
}
BENCHMARK(StrikeEffects)->Unit(benchmark::kMillisecond);

}  // namespace
