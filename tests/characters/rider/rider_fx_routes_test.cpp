// The dance logic's triggers reach a dancer's effects through its
// back-pointers, and a dancer without linked effects ignores them.

#include <gtest/gtest.h>

#include "characters/rider/Rider.h"
#include "characters/rider/RiderFX.h"
#include "dance/control/control_services.h"

namespace {

TEST(RiderFXRoutes, TriggersReachTheLinkedEffects) {
    cRider rider;
    cComboStrikeFX strike;
    cComboChargeFX charge;
    cOnFireFX flames;
    cLuminaroFX top;
    strike.linkToRider(&rider);
    charge.linkToRider(&rider);
    flames.linkToRider(&rider);
    top.linkToRider(&rider);
    cRiderControlBody body;
    body.bind(&rider);

    body.comboChargeState(1);
    EXPECT_EQ(charge.m_state, 1);
    body.comboChargeState(3);
    EXPECT_EQ(charge.m_state, 3);
    body.comboStrike();
    EXPECT_EQ(strike.m_strikePending, 1);
    // The flourish effects start only while neither a charge nor a strike
    // runs.
    body.comboChargeState(0);
    body.onFireStart();
    EXPECT_FALSE(flames.running()) << "refused while the strike winds up";
    strike.m_strikePending = 0;
    body.onFireStart();
    EXPECT_TRUE(flames.running());
    body.onFireStop(false, true);
    EXPECT_FALSE(flames.running());
    body.luminaroStart();
    EXPECT_TRUE(top.running());
    body.luminaroStop(true);
    EXPECT_TRUE(top.stopping());
}

TEST(RiderFXRoutes, ADancerWithoutEffectsIgnoresEveryTrigger) {
    // A cut scene or practice: no effect was ever linked.
    cRider rider;
    cRiderControlBody body;
    body.bind(&rider);
    body.comboChargeState(1);
    body.comboStrike();
    body.onFireStart();
    body.onFireStop(true, true);
    body.luminaroStart();
    body.luminaroStop(false);
    EXPECT_EQ(rider.m_comboChargeFX, nullptr);
    EXPECT_EQ(rider.m_onFireFX, nullptr);
    // And a body bound to nobody.
    cRiderControlBody unbound;
    unbound.comboStrike();
    unbound.luminaroStart();
}

}  // namespace
