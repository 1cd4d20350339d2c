#pragma once

// A posed Kit carrying the flourish effects (halo, strike, charge, burst,
// flames and the Luminaro level), linked in the character effects
// manager's order, on a fresh machine with the real graphics manager; and a
// log of the flourish sounds.

#include <functional>
#include <utility>
#include <vector>

#include "characters/rider/Rider.h"
#include "characters/rider/RiderAnimModel.h"
#include "characters/rider/RiderFX.h"
#include "render/ngc_graphics_man.h"
#include "rider_fixture.h"

namespace flourish_test {

struct tFlourishStage {
    explicit tFlourishStage(int32_t peep = 0);
    ~tFlourishStage();
    tFlourishStage(const tFlourishStage&) = delete;
    tFlourishStage& operator=(const tFlourishStage&) = delete;

    // Links the effects the character effects manager links (the charge,
    // halo and burst are then reset by the dancer's reset).
    void link();
    // One game update of the effects in record order.
    void update();
    void updates(int count);
    void render();

    rider_test::tBuiltModel built;
    cBaseBrain brain{kBrainCPU};
    cRiderAnimModel model;
    cRider rider;
    cHaloFX halo;
    cComboStrikeFX strike;
    cComboChargeFX charge;
    cExplosionFX burst;
    cOnFireFX fire;
    cLuminaroFX top;
};

// A camera 330 units in front of the dancer at -y, looking along +y, z up,
// so her bound box lies on screen.
void UseFrontCamera(cNGCGraphicsMan& man);

// Runs `body` on a fresh machine with a started graphics manager.
void WithGraphics(const std::function<void(cNGCGraphicsMan&)>& body);

// The sounds played through the flourish sound seam while it lives: type
// and dancer (-1 without a place).
struct tSoundLog {
    tSoundLog();
    ~tSoundLog();
    std::vector<std::pair<int32_t, int32_t>> played;
    int count(int32_t type) const;
};

}  // namespace flourish_test
