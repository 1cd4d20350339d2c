// The dancers' effect records by game type, and the surface table.

#include <gtest/gtest.h>

#include "characters/rider/CharFXMan.h"
#include "characters/rider/PopulationMan.h"
#include "characters/rider/Rider.h"
#include "characters/rider/SurfacePhysics.h"
#include "gamedata/backend/CommonBE.h"

namespace {

using Population::cPopulationMan;

struct tFXWorld {
    explicit tFXWorld(int32_t gameType) : saved(cCommonBE::Data.gameType) {
        cCommonBE::Data.gameType = static_cast<tBEGameType>(gameType);
        man = cPopulationMan::create();
        man->init(12, 1);
        for (int i = 0; i < 2; ++i) {
            brains[i].linkToRider(&riders[i]);
            riders[i].m_brain = &brains[i];
            cPopulationMan::addPeep(&riders[i]);
        }
    }
    ~tFXWorld() {
        for (cRider& rider : riders) {
            cPopulationMan::removePeep(&rider, true);
        }
        cPopulationMan::m_peeps[0] = cPopulationMan::m_peeps[1] = nullptr;
        delete man;
        cCommonBE::Data.gameType = saved;
    }
    tBEGameType saved;
    cPopulationMan* man = nullptr;
    cBaseBrain brains[2] = {cBaseBrain(kBrainLocalDancer, true), cBaseBrain(kBrainCPU)};
    cRider riders[2];
};

TEST(CharFXMan, EveryDancerGetsAllEightEffectsOutsideKaraoke) {
    tFXWorld world(kGameTypeDance);
    cCharFXMan& fx = world.man->m_charFXMan;
    fx.setup();
    ASSERT_EQ(fx.count(), 2);
    cCharFXMan::tRiderFX& record = *fx.record(0);
    EXPECT_EQ(record.character, &world.riders[0]);
    EXPECT_EQ(world.riders[0].m_comboStrikeFX, &record.comboStrike);
    EXPECT_EQ(world.riders[0].m_comboChargeFX, &record.comboCharge);
    EXPECT_EQ(world.riders[0].m_glitterFX, &record.glitter);
    EXPECT_EQ(world.riders[0].m_explosionFX, &record.explosion);
    EXPECT_EQ(world.riders[0].m_onFireFX, &record.flames);
    EXPECT_EQ(world.riders[0].m_haloFX, &record.halo);
    EXPECT_EQ(world.riders[0].m_luminaroFX, &record.topFlourish);
    EXPECT_EQ(record.shadow.rider(), &world.riders[0]);
    EXPECT_EQ(fx.record(1)->shadow.rider(), &world.riders[1]);
    // The shadow's drawn-this-frame mark is cleared by every update and by a
    // reset of its own dancer only.
    record.shadow.m_renderedThisFrame = 1;
    world.man->update();
    EXPECT_EQ(record.shadow.m_renderedThisFrame, 0);
    record.shadow.m_renderedThisFrame = 1;
    fx.record(1)->shadow.m_renderedThisFrame = 1;
    fx.resetMyFX(&world.riders[1]);
    EXPECT_EQ(fx.record(1)->shadow.m_renderedThisFrame, 0);
    EXPECT_EQ(record.shadow.m_renderedThisFrame, 1);
}

TEST(CharFXMan, KaraokeRunsOnlyTheShadowAndTheGlitter) {
    tFXWorld world(kGameTypeKaraokeSolo);
    cCharFXMan& fx = world.man->m_charFXMan;
    fx.setup();
    ASSERT_EQ(fx.count(), 2);
    cCharFXMan::tRiderFX& record = *fx.record(1);
    EXPECT_EQ(record.shadow.rider(), &world.riders[1]);
    EXPECT_EQ(world.riders[1].m_glitterFX, &record.glitter);
    record.shadow.m_renderedThisFrame = 1;
    world.man->update();
    EXPECT_EQ(record.shadow.m_renderedThisFrame, 0);
    // The rest are neither linked nor pointed at.
    EXPECT_EQ(world.riders[1].m_haloFX, nullptr);
    EXPECT_EQ(world.riders[1].m_comboStrikeFX, nullptr);
    EXPECT_EQ(world.riders[1].m_comboChargeFX, nullptr);
    EXPECT_EQ(world.riders[1].m_explosionFX, nullptr);
    EXPECT_EQ(world.riders[1].m_onFireFX, nullptr);
    EXPECT_EQ(world.riders[1].m_luminaroFX, nullptr);
    const cRiderFXBase* idle[] = {&record.halo,      &record.comboStrike, &record.comboCharge,
                                  &record.explosion, &record.flames,      &record.topFlourish};
    for (const cRiderFXBase* effect : idle) {
        EXPECT_EQ(effect->rider(), nullptr);
    }
}

TEST(CharFXMan, LinkingWithNoDancerSetsNoBackPointer) {
    cRider rider;
    cComboChargeFX charge;
    charge.linkToRider(&rider);
    ASSERT_EQ(rider.m_comboChargeFX, &charge);
    // A second effect linked to nothing leaves the dancer's pointer alone.
    cComboChargeFX other;
    other.linkToRider(nullptr);
    EXPECT_EQ(other.rider(), nullptr);
    EXPECT_EQ(rider.m_comboChargeFX, &charge);
    cHaloFX halo;
    halo.linkToRider(nullptr);
    EXPECT_EQ(rider.m_haloFX, nullptr);
}

TEST(CharFXMan, PracticeAndCutScenesHaveNoEffects) {
    for (int32_t type : {17, 32}) {
        tFXWorld world(type);
        cCharFXMan& fx = world.man->m_charFXMan;
        fx.setup();
        EXPECT_EQ(fx.count(), 0) << type;
        fx.resetMyFX(&world.riders[0]);
        world.man->update();
        EXPECT_EQ(world.riders[0].m_comboStrikeFX, nullptr);
    }
}

TEST(CharFXMan, CharactersArrivingAfterSetupWaitForTheNextOne) {
    tFXWorld world(kGameTypeDance);
    cCharFXMan& fx = world.man->m_charFXMan;
    fx.setup();
    cBaseBrain brain(kBrainCPU);
    cRider late;
    brain.linkToRider(&late);
    late.m_brain = &brain;
    cPopulationMan::addPeep(&late);
    world.man->update();
    EXPECT_EQ(fx.count(), 2);
    EXPECT_EQ(late.m_comboStrikeFX, nullptr);
    fx.resetMyFX(&late);  // no record: nothing happens
    fx.setup();
    EXPECT_EQ(fx.count(), 3);
    EXPECT_NE(late.m_comboStrikeFX, nullptr);
    cPopulationMan::removePeep(&late, true);
    cPopulationMan::m_peeps[2] = nullptr;
    fx.purge();
    EXPECT_EQ(fx.count(), 0);
}

TEST(SurfacePhysics, TheTableIsBuiltAtStartUp) {
    struct tCase {
        int32_t property;
        int32_t surface;
        float value;
    };
    const tCase cases[] = {{0, 14, 0.0001f}, {2, 4, 1350.0f}, {16, 14, 1.0f}, {0, 0, 0.3838f},
                           {1, 4, 1.0f},     {19, 18, 5.0f},  {8, 8, 37.0f},  {13, 13, 55.0f}};
    for (const tCase& c : cases) {
        EXPECT_EQ(cSurfacePhysics::getProperty(static_cast<eFloatSurfaceProperty>(c.property),
                                               static_cast<eSurfaceType>(c.surface)),
                  c.value)
            << c.property << " " << c.surface;
    }
    // Out of the table: nothing read or written.
    EXPECT_EQ(cSurfacePhysics::getProperty(static_cast<eFloatSurfaceProperty>(20),
                                           static_cast<eSurfaceType>(0)),
              0.0f);
}

}  // namespace

// The world's reset between rounds destroys the dancers that left the
// population: their records stop before that (under the sanitizers a record
// still run would read the freed dancer), the others' go on.
TEST(CharFXMan, TheWorldResetStopsTheRecordsOfTheDancersItDestroys) {
    tFXWorld world(kGameTypeDance);
    cCharFXMan& fx = world.man->m_charFXMan;
    cBaseBrain brain(kBrainCPU);
    auto* leaving = new cRider;  // the reset deletes it
    brain.linkToRider(leaving);
    leaving->m_brain = &brain;
    // Its slot, as the handler binds it in the game, so that leaving for
    // good frees the slot.
    leaving->m_peepIndex = cPopulationMan::addPeep(leaving);
    fx.setup();
    ASSERT_EQ(fx.count(), 3);
    cCharFXMan::tRiderFX* gone = nullptr;
    cCharFXMan::tRiderFX* staying = nullptr;
    for (int32_t i = 0; i < fx.count(); ++i) {
        if (fx.record(i)->character == leaving) {
            gone = fx.record(i);
        } else if (fx.record(i)->character == &world.riders[0]) {
            staying = fx.record(i);
        }
    }
    ASSERT_NE(gone, nullptr);
    ASSERT_NE(staying, nullptr);
    cPopulationMan::removePeep(leaving, false);
    ASSERT_EQ(world.man->m_spawnMan.pendingCount(), 1);
    world.man->reset();
    EXPECT_EQ(world.man->m_spawnMan.pendingCount(), 0);
    EXPECT_TRUE(gone->released);
    EXPECT_EQ(gone->character, nullptr);
    gone->shadow.m_renderedThisFrame = 1;
    staying->shadow.m_renderedThisFrame = 1;
    world.man->update();
    EXPECT_EQ(gone->shadow.m_renderedThisFrame, 1) << "a released record still runs";
    EXPECT_EQ(staying->shadow.m_renderedThisFrame, 0);
    EXPECT_EQ(world.riders[0].m_onFireFX, &staying->flames);
    fx.resetMyFX(nullptr);  // the released record answers for no one
    EXPECT_EQ(gone->shadow.m_renderedThisFrame, 1);
}

// Purged records leave no dancer pointing at their freed effects (a dance
// control stopping the flames reads the dancer's pointer).
TEST(CharFXMan, PurgedRecordsLeaveTheDancersNoPointersToThem) {
    for (int32_t type :
         {static_cast<int32_t>(kGameTypeDance), static_cast<int32_t>(kGameTypeKaraokeSolo)}) {
        tFXWorld world(type);
        cCharFXMan& fx = world.man->m_charFXMan;
        fx.setup();
        ASSERT_NE(world.riders[1].m_glitterFX, nullptr) << type;
        fx.purge();
        for (const cRider& rider : world.riders) {
            EXPECT_EQ(rider.m_comboChargeFX, nullptr) << type;
            EXPECT_EQ(rider.m_comboStrikeFX, nullptr) << type;
            EXPECT_EQ(rider.m_glitterFX, nullptr) << type;
            EXPECT_EQ(rider.m_explosionFX, nullptr) << type;
            EXPECT_EQ(rider.m_onFireFX, nullptr) << type;
            EXPECT_EQ(rider.m_luminaroFX, nullptr) << type;
            EXPECT_EQ(rider.m_haloFX, nullptr) << type;
        }
    }
}
