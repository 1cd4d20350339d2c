// The whole effect set's cost inside the loaded game frame of
// game_frame_bench, as a busy moment of a two-player dance shows it: both
// Kits with their projected shadows, their halos, their glitter, on fire and
// with the combo strike's after-images (each strikes again every 0.5 s, so
// the silhouette capture comes in its share of frames), plus the demo
// stage's screen tint and bloom, both spotlight stars settled on target, the
// Luminaro screen tint with its stars and the disco ball's glints, with the
// disc's effect pictures bound. Queued after the frame and drawn with it
// through DrawFrame at 640 x 448, anti-aliased, on the default raster threads.
// The measurement is effects_frame.h's: the frame without the effects is
// the peer; effects_of_60hz_frame is the effects' time against the 16.7 ms
// of a 60 Hz frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "characters/rider/RiderFX.h"
#include "core/app/app_man.h"
#include "effect_textures.h"
#include "effects/cBloom.h"
#include "effects/cDiscoBallFX.h"
#include "effects/cLuminaroTintFX.h"
#include "effects/cScreenTint.h"
#include "effects/cSpotFX.h"
#include "effects/cVisualEffectsMan.h"
#include "effects/effect_tweakables.h"
#include "effects/fx_random.h"
#include "effects_frame.h"

namespace {

using namespace game_frame_scene;
using Core = cGraphicsManCore<cNGCGraphicsMan>;

constexpr float kStep = 1.0f / 60.0f;
constexpr int kGameColumn = 12;
// A new strike this long after the last one.
constexpr float kStrikeEvery = 0.5f;
// The frame's camera sees the Kits' middles at x = +60 and -60.
constexpr float kDancerX = 60.0f;

// An application whose frame counter the set steps, for the Luminaro tint's
// stars.
class cBenchClock final : public cAppMan {
public:
    cBenchClock() : mSaved(cAppMan::TheAppMan) { cAppMan::TheAppMan = this; }
    ~cBenchClock() override { cAppMan::TheAppMan = mSaved; }
    void step() { ++mFrameCount; }
    bool isHomeButtonAvailable() override { return false; }
    void init(int, char**) override {}
    void purge() override {}
    int flush() override { return 0; }
    bool preUpdate() override { return true; }
    void timerCallback() override {}

private:
    cAppMan* mSaved;
};

// A dancer over one of the frame's models with every effect of a dance
// game linked, updated and drawn in the character effects manager's order.
struct tDancer {
    KitRider kit;
    cShadowFX shadow;
    cHaloFX halo;
    cComboStrikeFX strike;
    cComboChargeFX charge;
    cCharacterGlitter glitter;
    cExplosionFX burst;
    cOnFireFX fire;

    tDancer(cAnimModel& posed, int32_t peep)
        : kit(posed, peep, kKitInView | kKitProjectedShadow | kKitGlitters) {
        shadow.linkToRider(&kit.rider);
        halo.linkToRider(&kit.rider);
        strike.linkToRider(&kit.rider);
        charge.linkToRider(&kit.rider);
        glitter.linkToRider(&kit.rider);
        burst.linkToRider(&kit.rider);
        fire.linkToRider(&kit.rider);
        halo.reset();
        charge.reset();
        burst.reset();
        fire.start();
    }
    void update() {
        if (strike.m_active == 0 || strike.m_timer >= kStrikeEvery) {
            strike.strike();
        }
        shadow.update(kStep);
        halo.update(kStep);
        strike.update(kStep);
        charge.update(kStep);
        glitter.update(kStep);
        burst.update(kStep);
        fire.update(kStep);
    }
    void render() {
        shadow.render();
        halo.render();
        strike.render();
        charge.render();
        glitter.render();
        burst.render();
        fire.render();
    }
};

// The two dancers and the scene effects of the manager's slots, over the
// game's two full-size grabs made as the game makes them.
class cEffectSet final : public FrameEffects {
public:
    cEffectSet(cNGCGraphicsMan& man, Characters& cast) {
        renderscene::BindEffectTextures({{"sblb", cShadowFX::kBlobTextureSlot},
                                         {"glit", 3},
                                         {"xgf0", cDiscoBallFX::kTextureSlot},
                                         {"fifl", 23},
                                         {"fito", 24},
                                         {"fipa", 25},
                                         {"fima", 26},
                                         {"spot", cSpotFX::kDecalTexture},
                                         {"spob", cSpotFX::kBandTexture},
                                         {"expa", 32},
                                         {"sust", cLuminaroTintFX::kStarSlot}});
        const unsigned w = man.GetScreenWidth();
        const unsigned h = man.GetScreenHeight();
        man.CreateScreenGrabTexture(mIntensity, w, h, -1, static_cast<eGMTexelFormat>(17), nullptr);
        man.CreateScreenGrabTexture(mColour, w, h, -1, static_cast<eGMTexelFormat>(0), nullptr);
        cBloom::s_gameColourGrab = &mColour;
        cBloom::s_gameIntensityGrab = &mIntensity;
        // The manager clears the views' render settings: the stage's tint
        // and Belin intensity are painted after it.
        mEffects = cVisualEffectsMan::construct();
        const float painted[7] = {1.0f, 0.93f, 0.86f, 0.15f, 0.05f, 0.0f, 0.35f};
        for (int i = 0; i < 7; ++i) {
            man.mRenderSettings[Core::kTintScaleRed + i][kGameColumn] = painted[i];
        }
        gFXRandSeed = 0x047CCB19u;
        mDancers.push_back(std::make_unique<tDancer>(*cast.models[0], 0));
        mDancers.push_back(std::make_unique<tDancer>(*cast.models[1], 1));
        // Steady: past the flames' phases, the stars' pops and the glints'
        // first delays.
        for (int i = 0; i < 150; ++i) {
            update();
        }
    }
    ~cEffectSet() override {
        mDancers.clear();
        delete mEffects;
        cBloom::s_gameColourGrab = nullptr;
        cBloom::s_gameIntensityGrab = nullptr;
        TheGraphicsMan->RemoveScreenGrabTexture(mColour);
        TheGraphicsMan->RemoveScreenGrabTexture(mIntensity);
    }
    // Every effect the set draws exists.
    bool complete() const {
        return mEffects != nullptr && mEffects->mScreenTint != nullptr &&
               mEffects->mBloom != nullptr && mEffects->mSpotFX != nullptr &&
               mEffects->mLuminaroTintFX != nullptr && mEffects->mDiscoBall != nullptr &&
               mDancers[0]->shadow.m_projected != 0 && mDancers[1]->shadow.m_projected != 0;
    }
    void queue(cNGCGraphicsMan&) override {
        update();
        for (auto& dancer : mDancers) {
            dancer->render();
        }
        mEffects->mScreenTint->render();
        mEffects->mBloom->render();
        mEffects->mSpotFX->render();
        mEffects->mLuminaroTintFX->render();
        disco().RenderGlitterAround(kBallCentre);
    }

private:
    static constexpr t4Vector kBallCentre{0.0f, 150.0f, 0.0f, 1.0f};

    cDiscoBallFX& disco() const { return *static_cast<cDiscoBallFX*>(mEffects->mDiscoBall); }

    void update() {
        mClock.step();
        for (auto& dancer : mDancers) {
            dancer->update();
        }
        if (!complete()) {
            return;
        }
        auto& spot = *static_cast<cSpotFX*>(mEffects->mSpotFX);
        spot.update(0, true, t4Vector(kDancerX, 0.0f, 0.0f, 1.0f), true, cSpotFX::kStarMode0,
                    false);
        spot.update(1, true, t4Vector(-kDancerX, 0.0f, 0.0f, 1.0f), true, cSpotFX::kStarMode2,
                    false);
        spot.update();
        auto& luminaro = *static_cast<cLuminaroTintFX*>(mEffects->mLuminaroTintFX);
        luminaro.setPlayerTintColor(kLuminaroTintColor, 0);
        luminaro.update();
        mEffects->mScreenTint->update();
        mEffects->mBloom->update();
        disco().TickDiscoBallSprites();
    }

    cBenchClock mClock;
    tScreenGrabHandle mColour;
    tScreenGrabHandle mIntensity;
    cVisualEffectsMan* mEffects = nullptr;
    std::vector<std::unique_ptr<tDancer>> mDancers;
};

void EffectSet(benchmark::State& state) {
    MeasureEffectsFrame(
        state,
        [](cNGCGraphicsMan& man, Characters& cast,
           std::string& error) -> std::unique_ptr<FrameEffects> {
            auto effects = std::make_unique<cEffectSet>(man, cast);
            if (!effects->complete()) {
                error = "an effect of the set is missing or the shadows are not projected";
                return nullptr;
            }
            return effects;
        });
}
BENCHMARK(EffectSet)->Unit(benchmark::kMillisecond);

}  // namespace
