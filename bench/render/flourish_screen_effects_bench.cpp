// The screen effects' cost inside the loaded game frame of game_frame_bench:
// both Kits' projected shadows (their 128 x 128 textures drawn and laid on
// the floor), the demo stage's screen tint (scale (1, 0.93, 0.86), offset
// (0.15, 0.05, 0)) and the bloom chain at the stage's Belin intensity 0.35
// over the game's colour and intensity grabs, queued after the frame and
// drawn with it through DrawFrame at 640 x 448 on one raster thread.
// Each iteration draws the frame twice, without and with the effects (the
// peer is the same frame without them), and reports the effects' share of
// the frame with them and the part of it spent updating and queueing. The
// argument picks the effects: 1 the shadows, 2 the tint, 4 the bloom, 7 all.

#include <benchmark/benchmark.h>

#include <memory>

#include "characters/rider/Rider.h"
#include "characters/rider/RiderAnimModel.h"
#include "characters/rider/RiderFX.h"
#include "effects/cBloom.h"
#include "effects/cScreenTint.h"
#include "game_frame_scene.h"

namespace {

using namespace game_frame_scene;
using Core = cGraphicsManCore<cNGCGraphicsMan>;

constexpr float kStep = 1.0f / 60.0f;
constexpr int kGameColumn = 12;

// A dancer over one of the frame's models with her projected shadow.
struct tShadowDancer {
    cRiderAnimModel model;
    cBaseBrain brain{kBrainCPU};
    cRider rider;
    cShadowFX shadow;

    tShadowDancer(cAnimModel& posed, int32_t peep) {
        model.setWiiIPAnimModel(&posed, kCharacterKit);
        rider.m_character = kCharacterKit;
        rider.m_brain = &brain;
        rider.m_model = &model;
        rider.m_peepIndex = peep;
        rider.m_shadowEnabled = true;
        rider.m_visible = true;
        rider.updateBoundBox(nullptr);
        shadow.linkToRider(&rider);
    }
    ~tShadowDancer() {
        rider.m_model = nullptr;
        rider.m_brain = nullptr;
    }
};

void WaitIdle(cNGCGraphicsMan& man) {
    while (!man.IsRenderIdle()) {
        VIWaitForRetrace();
    }
}

// The demo stage's painted tint and Belin intensity in the game camera's
// record.
void PaintStage(cNGCGraphicsMan& man) {
    const float values[7] = {1.0f, 0.93f, 0.86f, 0.15f, 0.05f, 0.0f, 0.35f};
    for (int i = 0; i < 7; ++i) {
        man.mRenderSettings[Core::kTintScaleRed + i][kGameColumn] = values[i];
    }
}

constexpr int64_t kShadows = 1;
constexpr int64_t kTint = 2;
constexpr int64_t kBloom = 4;

void ScreenEffects(benchmark::State& state) {
    const int64_t parts = state.range(0);
    gx::SetRasterThreads(1);
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    double plainSeconds = 0;
    double effectSeconds = 0;
    double effectQueueSeconds = 0;
    uint32_t refused = 0;
    bool built = true;
    bool projected = true;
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
        PaintStage(*man);
        // The game's two full-size grabs, made as the game makes them.
        tScreenGrabHandle colour;
        tScreenGrabHandle intensity;
        const unsigned w = man->GetScreenWidth();
        const unsigned h = man->GetScreenHeight();
        man->CreateScreenGrabTexture(intensity, w, h, -1, static_cast<eGMTexelFormat>(17), nullptr);
        man->CreateScreenGrabTexture(colour, w, h, -1, static_cast<eGMTexelFormat>(0), nullptr);
        cBloom::s_gameColourGrab = &colour;
        cBloom::s_gameIntensityGrab = &intensity;
        auto bloom = std::make_unique<cBloom>();
        auto tint = std::make_unique<cScreenTint>();
        auto first = std::make_unique<tShadowDancer>(*cast->models[0], 0);
        auto second = std::make_unique<tShadowDancer>(*cast->models[1], 1);
        projected = first->shadow.m_projected != 0 && second->shadow.m_projected != 0;
        FrameParts frame;
        frame.stage = &stage;
        frame.cast = cast.get();
        frame.texture = texture;
        for (auto _ : state) {
            for (const bool withEffects : {false, true}) {
                while (!man->IsRenderReady()) {
                    VIWaitForRetrace();
                }
                const auto start = Clock::now();
                QueueGameFrame(*man, frame);
                if (withEffects) {
                    const auto queueStart = Clock::now();
                    man->SetView(CameraView());
                    if ((parts & kShadows) != 0) {
                        first->shadow.update(kStep);
                        second->shadow.update(kStep);
                        first->shadow.render();
                        second->shadow.render();
                    }
                    if ((parts & kTint) != 0) {
                        tint->update();
                        tint->render();
                    }
                    if ((parts & kBloom) != 0) {
                        bloom->update();
                        bloom->render();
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
        first.reset();
        second.reset();
        bloom.reset();
        tint.reset();
        cBloom::s_gameColourGrab = nullptr;
        cBloom::s_gameIntensityGrab = nullptr;
        man->RemoveScreenGrabTexture(colour);
        man->RemoveScreenGrabTexture(intensity);
        cast.reset();
        return 0;
    });
    gx::SetRasterThreads(0);
    if (!built) {
        state.SkipWithError("Kit's figure did not build");
        return;
    }
    if (!projected) {
        state.SkipWithError("the shadows are not in projected mode");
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
BENCHMARK(ScreenEffects)
    ->Arg(kShadows | kTint | kBloom)
    ->Arg(kShadows)
    ->Arg(kTint)
    ->Arg(kBloom)
    ->Unit(benchmark::kMillisecond);

}  // namespace
