// The flourish effects' cost inside the loaded game frame of
// game_frame_bench: one Kit on fire (steady flames, head flame, sparks and
// halo) and one at the Luminaro level (turning rays, avatar sparks, halo)
// with the Luminaro screen tint and its stars, queued after the frame and
// drawn with it through DrawFrame, anti-aliased, on the default raster threads.
// The measurement is effects_frame.h's: the frame without the effects is
// the peer.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "characters/rider/RiderFX.h"
#include "effects/cVisualEffectsMan.h"
#include "effects/fx_random.h"
#include "effects_frame.h"

namespace {

using namespace game_frame_scene;

constexpr float kStep = 1.0f / 60.0f;

// A dancer over one of the frame's models with the flourish effects linked
// in the character effects manager's order.
struct tFlourishDancer {
    KitRider kit;
    cHaloFX halo;
    cComboStrikeFX strike;
    cComboChargeFX charge;
    cExplosionFX burst;
    cOnFireFX fire;
    cLuminaroFX top;

    tFlourishDancer(cAnimModel& posed, int32_t peep) : kit(posed, peep, kKitPlain) {
        halo.linkToRider(&kit.rider);
        strike.linkToRider(&kit.rider);
        charge.linkToRider(&kit.rider);
        burst.linkToRider(&kit.rider);
        fire.linkToRider(&kit.rider);
        top.linkToRider(&kit.rider);
        halo.reset();
        charge.reset();
        burst.reset();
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

// One Kit on fire and one at the Luminaro level with the manager's
// Luminaro tint, stepped past the flames' phases and the Luminaro growth.
class cFlourishFrameEffects final : public FrameEffects {
public:
    explicit cFlourishFrameEffects(Characters& cast) : mEffects(cVisualEffectsMan::construct()) {
        gFXRandSeed = 0x047CCB19u;
        mBurning = std::make_unique<tFlourishDancer>(*cast.models[0], 0);
        mLuminaro = std::make_unique<tFlourishDancer>(*cast.models[1], 1);
        mBurning->fire.start();
        mLuminaro->top.start();
        for (int i = 0; i < 150; ++i) {
            update();
        }
    }
    ~cFlourishFrameEffects() override {
        mBurning.reset();
        mLuminaro.reset();
        delete mEffects;
    }
    void queue(cNGCGraphicsMan&) override {
        update();
        mBurning->render();
        mLuminaro->render();
        if (cVisualEffect* tint = luminaroTint()) {
            tint->render();
        }
    }

private:
    cVisualEffect* luminaroTint() const {
        return mEffects != nullptr ? mEffects->mLuminaroTintFX : nullptr;
    }
    void update() {
        mBurning->update();
        mLuminaro->update();
        if (cVisualEffect* tint = luminaroTint()) {
            tint->update();
        }
    }

    cVisualEffectsMan* mEffects;
    std::unique_ptr<tFlourishDancer> mBurning;
    std::unique_ptr<tFlourishDancer> mLuminaro;
};

void FlourishEffects(benchmark::State& state) {
    MeasureEffectsFrame(state, [](cNGCGraphicsMan&, Characters& cast, std::string&) {
        return std::make_unique<cFlourishFrameEffects>(cast);
    });
}
BENCHMARK(FlourishEffects)->Unit(benchmark::kMillisecond);

}  // namespace
