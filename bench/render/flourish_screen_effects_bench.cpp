// The screen effects' cost inside the loaded game frame of game_frame_bench:
// both Kits' projected shadows (their 128 x 128 textures drawn and laid on
// the floor), the demo stage's screen tint (scale (1, 0.93, 0.86), offset
// (0.15, 0.05, 0)) and the bloom chain at the stage's Belin intensity 0.35
// over the game's colour and intensity grabs, queued after the frame and
// drawn with it through DrawFrame at 640 x 448, anti-aliased, on the
// default raster threads.
// The measurement is effects_frame.h's: the frame without the effects is
// the peer. The argument picks the effects: 1 the shadows, 2 the tint, 4
// the bloom, 7 all.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "characters/rider/RiderFX.h"
#include "effects/cBloom.h"
#include "effects/cScreenTint.h"
#include "effects_frame.h"

namespace {

using namespace game_frame_scene;
using Core = cGraphicsManCore<cNGCGraphicsMan>;

constexpr float kStep = 1.0f / 60.0f;
constexpr int kGameColumn = 12;

// A dancer over one of the frame's models with her projected shadow.
struct tShadowDancer {
    KitRider kit;
    cShadowFX shadow;

    tShadowDancer(cAnimModel& posed, int32_t peep)
        : kit(posed, peep, kKitInView | kKitProjectedShadow) {
        shadow.linkToRider(&kit.rider);
    }
};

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

// Both dancers' shadows and the stage's tint and bloom, as the argument
// picks them, over the game's two full-size grabs made as the game makes
// them.
class cScreenFrameEffects final : public FrameEffects {
public:
    cScreenFrameEffects(cNGCGraphicsMan& man, Characters& cast, int64_t parts) : mParts(parts) {
        PaintStage(man);
        const unsigned w = man.GetScreenWidth();
        const unsigned h = man.GetScreenHeight();
        man.CreateScreenGrabTexture(mIntensity, w, h, -1, static_cast<eGMTexelFormat>(17), nullptr);
        man.CreateScreenGrabTexture(mColour, w, h, -1, static_cast<eGMTexelFormat>(0), nullptr);
        cBloom::s_gameColourGrab = &mColour;
        cBloom::s_gameIntensityGrab = &mIntensity;
        mBloom = std::make_unique<cBloom>();
        mTint = std::make_unique<cScreenTint>();
        mFirst = std::make_unique<tShadowDancer>(*cast.models[0], 0);
        mSecond = std::make_unique<tShadowDancer>(*cast.models[1], 1);
    }
    ~cScreenFrameEffects() override {
        mFirst.reset();
        mSecond.reset();
        mBloom.reset();
        mTint.reset();
        cBloom::s_gameColourGrab = nullptr;
        cBloom::s_gameIntensityGrab = nullptr;
        TheGraphicsMan->RemoveScreenGrabTexture(mColour);
        TheGraphicsMan->RemoveScreenGrabTexture(mIntensity);
    }
    bool projected() const {
        return mFirst->shadow.m_projected != 0 && mSecond->shadow.m_projected != 0;
    }
    void queue(cNGCGraphicsMan&) override {
        if ((mParts & kShadows) != 0) {
            mFirst->shadow.update(kStep);
            mSecond->shadow.update(kStep);
            mFirst->shadow.render();
            mSecond->shadow.render();
        }
        if ((mParts & kTint) != 0) {
            mTint->update();
            mTint->render();
        }
        if ((mParts & kBloom) != 0) {
            mBloom->update();
            mBloom->render();
        }
    }

private:
    int64_t mParts;
    tScreenGrabHandle mColour;
    tScreenGrabHandle mIntensity;
    std::unique_ptr<cBloom> mBloom;
    std::unique_ptr<cScreenTint> mTint;
    std::unique_ptr<tShadowDancer> mFirst;
    std::unique_ptr<tShadowDancer> mSecond;
};

void ScreenEffects(benchmark::State& state) {
    const int64_t parts = state.range(0);
    MeasureEffectsFrame(state,
                        [parts](cNGCGraphicsMan& man, Characters& cast,
                                std::string& error) -> std::unique_ptr<FrameEffects> {
                            auto effects = std::make_unique<cScreenFrameEffects>(man, cast, parts);
                            if (!effects->projected()) {
                                error = "the shadows are not in projected mode";
                                return nullptr;
                            }
                            return effects;
                        });
}
BENCHMARK(ScreenEffects)
    ->Arg(kShadows | kTint | kBloom)
    ->Arg(kShadows)
    ->Arg(kTint)
    ->Arg(kBloom)
    ->Unit(benchmark::kMillisecond);

}  // namespace
