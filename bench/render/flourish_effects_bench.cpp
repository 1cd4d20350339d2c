// The flourish effects' cost inside the loaded game frame of
// game_frame_bench: one Kit on fire (steady flames, head flame, sparks and
// halo) and one at the Luminaro level (turning rays, avatar sparks, halo)
// with the Luminaro screen tint and its stars, queued after the frame and
// drawn with it through DrawFrame on one raster thread.
// Each iteration draws the frame twice, without and with the effects, and
// reports the effects' share of the frame with them: the extra frame time
// (queueing and drawing) and the part of it spent updating and queueing.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "characters/rider/Rider.h"
#include "characters/rider/RiderAnimModel.h"
#include "characters/rider/RiderFX.h"
#include "effects/cVisualEffectsMan.h"
#include "effects/fx_random.h"
#include "game_frame_scene.h"

namespace {

using namespace game_frame_scene;

constexpr float kStep = 1.0f / 60.0f;

// A dancer over one of the frame's models with the flourish effects linked
// in the character effects manager's order.
struct tFlourishDancer {
    cRiderAnimModel model;
    cBaseBrain brain{kBrainCPU};
    cRider rider;
    cHaloFX halo;
    cComboStrikeFX strike;
    cComboChargeFX charge;
    cExplosionFX burst;
    cOnFireFX fire;
    cLuminaroFX top;

    tFlourishDancer(cAnimModel& posed, int32_t peep) {
        model.setWiiIPAnimModel(&posed, kCharacterKit);
        rider.m_character = kCharacterKit;
        rider.m_brain = &brain;
        rider.m_model = &model;
        rider.m_peepIndex = peep;
        rider.updateBoundBox(nullptr);
        halo.linkToRider(&rider);
        strike.linkToRider(&rider);
        charge.linkToRider(&rider);
        burst.linkToRider(&rider);
        fire.linkToRider(&rider);
        top.linkToRider(&rider);
        halo.reset();
        charge.reset();
        burst.reset();
    }
    ~tFlourishDancer() {
        rider.m_model = nullptr;
        rider.m_brain = nullptr;
    }
    void update() {
        halo.update(kStep);
        strike.update(kStep);
        charge.update(kStep);
        burst.update(kStep);
        fire.update(kStep);
        top.update(kStep);
    }
    void render() {
        halo.render();
        strike.render();
        charge.render();
        burst.render();
        fire.render();
        top.render();
    }
};

void WaitIdle(cNGCGraphicsMan& man) {
    while (!man.IsRenderIdle()) {
        VIWaitForRetrace();
    }
}

void FlourishEffects(benchmark::State& state) {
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
        auto burning = std::make_unique<tFlourishDancer>(*cast->models[0], 0);
        auto luminaro = std::make_unique<tFlourishDancer>(*cast->models[1], 1);
        burning->fire.start();
        luminaro->top.start();
        // Steady: past the flames' phases and the Luminaro growth.
        for (int i = 0; i < 150; ++i) {
            burning->update();
            luminaro->update();
            if (effects != nullptr && effects->mLuminaroTintFX != nullptr) {
                effects->mLuminaroTintFX->update();
            }
        }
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
                    burning->update();
                    luminaro->update();
                    if (effects != nullptr && effects->mLuminaroTintFX != nullptr) {
                        effects->mLuminaroTintFX->update();
                    }
                    burning->render();
                    luminaro->render();
                    if (effects != nullptr && effects->mLuminaroTintFX != nullptr) {
                        effects->mLuminaroTintFX->render();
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
        burning.reset();
        luminaro.reset();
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
    state.counters["effects_share"] =
        effectSeconds > 0 ? (effectSeconds - plainSeconds) / effectSeconds : 0.0;
    state.counters["effects_queue_share"] =
        effectSeconds > 0 ? effectQueueSeconds / effectSeconds : 0.0;
    state.counters["refused"] = refused;
}
BENCHMARK(FlourishEffects)->Unit(benchmark::kMillisecond);

}  // namespace
