// The combo strike's and the character glitter's cost inside the loaded
// game frame of game_frame_bench: two Kits, each with her glitter (glitter
// pass, half-size copy, brightened centre, four streaks, second copy and
// composite) and her strike's after-images with the last striker's wash,
// queued after the frame and drawn with it through DrawFrame, anti-aliased,
// on the default raster threads. Each dancer strikes again every 0.5 s, so the silhouette capture
// comes in its share of frames as it does in play.
// The measurement is effects_frame.h's: the frame without the effects is
// the peer.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "characters/rider/CharacterGlitter.h"
#include "characters/rider/ComboChargeFX.h"
#include "characters/rider/ComboStrikeFX.h"
#include "characters/rider/HaloFX.h"
#include "effects/cVisualEffectsMan.h"
#include "effects/fx_random.h"
#include "effects_frame.h"

namespace {

using namespace game_frame_scene;

constexpr float kStep = 1.0f / 60.0f;
// A new strike this long after the last one.
constexpr float kStrikeEvery = 0.5f;

// A dancer over one of the frame's models with the halo, the charge, the
// glitter and the strike linked in the character effects manager's order.
struct tStrikeDancer {
    KitRider kit;
    cHaloFX halo;
    cComboChargeFX charge;
    cCharacterGlitter glitter;
    cComboStrikeFX strike;

    tStrikeDancer(cAnimModel& posed, int32_t peep) : kit(posed, peep, kKitInView | kKitGlitters) {
        halo.linkToRider(&kit.rider);
        charge.linkToRider(&kit.rider);
        glitter.linkToRider(&kit.rider);
        strike.linkToRider(&kit.rider);
        halo.reset();
        charge.reset();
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

// The two dancers and the effects manager (the glitter's switch, the
// bloom's strike weight) the strike writes into.
class cStrikeFrameEffects final : public FrameEffects {
public:
    explicit cStrikeFrameEffects(Characters& cast) : mEffects(cVisualEffectsMan::construct()) {
        gFXRandSeed = 0x047CCB19u;
        mDancers.push_back(std::make_unique<tStrikeDancer>(*cast.models[0], 0));
        mDancers.push_back(std::make_unique<tStrikeDancer>(*cast.models[1], 1));
    }
    ~cStrikeFrameEffects() override {
        mDancers.clear();
        delete mEffects;
    }
    void queue(cNGCGraphicsMan&) override {
        for (auto& dancer : mDancers) {
            dancer->update();
        }
        for (auto& dancer : mDancers) {
            dancer->render();
        }
    }

private:
    cVisualEffectsMan* mEffects;
    std::vector<std::unique_ptr<tStrikeDancer>> mDancers;
};

void StrikeEffects(benchmark::State& state) {
    MeasureEffectsFrame(state, [](cNGCGraphicsMan&, Characters& cast, std::string&) {
        return std::make_unique<cStrikeFrameEffects>(cast);
    });
}
BENCHMARK(StrikeEffects)->Unit(benchmark::kMillisecond);

}  // namespace
