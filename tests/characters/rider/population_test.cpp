// The population: slots and lists, distance order, level of detail, the
// update and render order, loading and the deferred deletion of characters.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/rider/CharacterHandler.h"
#include "characters/rider/PopulationMan.h"
#include "characters/rider/Rider.h"
#include "characters/rider/RiderAnimModel.h"
#include "core/hash/HashName.h"
#include "effects/painted_regions.h"
#include "rider_fixture.h"
#include "world/cFocusMan.h"
#include "world/cObjectInterface.h"
#include "world/world_records.h"

namespace {

using Population::cPeep;
using Population::cPopulationMan;

// A member that is only a position and a brain.
class cFakePeep final : public cPeep {
public:
    explicit cFakePeep(eBrainType type, float x = 0.0f) : m_brain(type) {
        m_position = t4Vector(x, 0.0f, 0.0f, 1.0f);
    }
    const t4Vector& getPosition() const override { return m_position; }
    cBaseBrain* getBrain() const override { return const_cast<cBaseBrain*>(&m_brain); }
    int32_t getViewIndex() const override { return m_view; }
    int32_t getPeepIndex() const override { return m_slot; }

    t4Vector m_position;
    cBaseBrain m_brain;
    int32_t m_view = -1;
    int32_t m_slot = -1;
};

// Members a test declares are its own and go before the population does:
// the population forgets them instead of deleting them.
struct tPopulation {
    explicit tPopulation(int32_t peeps = 12, bool testOwnsMembers = true)
        : ownsMembers(testOwnsMembers) {
        man = cPopulationMan::create();
        man->init(peeps, 1);
    }
    ~tPopulation() {
        if (ownsMembers) {
            for (Population::tPeepList* list :
                 {&cPopulationMan::m_humans, &cPopulationMan::m_computers,
                  &cPopulationMan::m_rezividudes, &cPopulationMan::m_LODOrderedRiders}) {
                list->count = 0;
            }
            cPopulationMan::m_numActivePeeps = 0;
            for (int32_t i = 0; i < cPopulationMan::m_maxPeeps; ++i) {
                cPopulationMan::m_peeps[static_cast<size_t>(i)] = nullptr;
            }
        }
        delete man;
    }
    cPopulationMan* man;
    bool ownsMembers;
};

TEST(Population, InitLimitsTheSlotsToTwelve) {
    tPopulation population(20);
    EXPECT_EQ(cPopulationMan::m_maxPeeps, 12);
    EXPECT_EQ(cPopulationMan::m_humans.capacity, 12);
    EXPECT_EQ(cPopulationMan::m_LODOrderedRiders.capacity, 12);
    EXPECT_EQ(cPopulationMan::m_numActivePeeps, 0);
    EXPECT_EQ(cPopulationMan::m_populationMan, population.man);
    EXPECT_EQ(ObjectServices().m_aiTick != nullptr, true);
}

TEST(Population, MembersJoinTheListOfTheirBrainType) {
    tPopulation population;
    struct tCase {
        eBrainType type;
        int human, computer, freak;
    };
    const tCase cases[] = {{kBrainLocalDancer, 1, 0, 0},
                           {kBrainSinger, 1, 0, 0},
                           {kBrainReplay, 1, 0, 0},
                           {kBrainCPU, 0, 1, 0},
                           {kBrainExtra, 0, 1, 0},
                           {kBrainNPC, 0, 0, 1},
                           {static_cast<eBrainType>(7), 0, 0, 0}};
    for (const tCase& c : cases) {
        cFakePeep peep(c.type);
        EXPECT_EQ(cPopulationMan::addPeep(&peep), 0);
        EXPECT_EQ(cPopulationMan::getNumPeeps<Population::eHuman>(), c.human) << c.type;
        EXPECT_EQ(cPopulationMan::getNumPeeps<Population::eComputer>(), c.computer) << c.type;
        EXPECT_EQ(cPopulationMan::getNumPeeps<Population::eRezivIdude>(), c.freak) << c.type;
        EXPECT_EQ(cPopulationMan::getNumPeeps<Population::eLOD>(), 1);
        peep.m_slot = 0;
        cPopulationMan::removePeep(&peep, false);  // frees its slot; a fake has no character
    }
}

TEST(Population, AddingAndRemovingTwiceCountsOnce) {
    tPopulation population;
    cFakePeep a(kBrainCPU), b(kBrainCPU), c(kBrainCPU);
    EXPECT_EQ(cPopulationMan::addPeep(&a), 0);
    EXPECT_EQ(cPopulationMan::addPeep(&b), 1);
    EXPECT_EQ(cPopulationMan::addPeep(&c), 2);
    EXPECT_EQ(cPopulationMan::addPeep(&b), 1);  // again: same slot, not counted twice
    EXPECT_EQ(cPopulationMan::m_numActivePeeps, 3);
    EXPECT_EQ(cPopulationMan::m_computers.count, 3);

    cPopulationMan::removePeep(&a, true);
    cPopulationMan::removePeep(&a, true);
    EXPECT_EQ(cPopulationMan::m_numActivePeeps, 2);
    // The kind list takes its last entry into the gap; the distance list
    // keeps its order.
    EXPECT_EQ(cPopulationMan::getPeepByType<Population::eComputer>(0), &c);
    EXPECT_EQ(cPopulationMan::getPeepByType<Population::eLOD>(0), &b);
    EXPECT_EQ(cPopulationMan::getPeepByType<Population::eLOD>(1), &c);
    EXPECT_EQ(cPopulationMan::getPeepByType<Population::eLOD>(2), nullptr);
    EXPECT_EQ(cPopulationMan::getActivePeep(2), nullptr);
    EXPECT_TRUE(a.m_removed);

    // Back again: active once more, in its old slot.
    EXPECT_EQ(cPopulationMan::addPeep(&a), 0);
    EXPECT_EQ(cPopulationMan::m_numActivePeeps, 3);
    EXPECT_FALSE(a.m_removed);
}

TEST(Population, AFullPopulationRefusesTheThirteenth) {
    tPopulation population;
    std::vector<std::unique_ptr<cFakePeep>> peeps;
    for (int i = 0; i < 13; ++i) {
        peeps.push_back(std::make_unique<cFakePeep>(kBrainExtra));
    }
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(cPopulationMan::addPeep(peeps[i].get()), i);
    }
    EXPECT_EQ(cPopulationMan::addPeep(peeps[12].get()), -1);
    EXPECT_EQ(cPopulationMan::m_numActivePeeps, 12);
    EXPECT_EQ(cPopulationMan::m_computers.count, 12);
}

TEST(Population, RemovingAMemberFollowedByAViewClearsThatViewport) {
    tPopulation population;
    cFakePeep peep(kBrainCPU);
    peep.m_view = 1;
    cPopulationMan::addPeep(&peep);
    cPopulationMan::m_peepViewPorts[1] = &peep;
    cPopulationMan::removePeep(&peep, true);
    EXPECT_EQ(cPopulationMan::m_peepViewPorts[1], nullptr);
}

TEST(Population, TheDistanceOrderSettlesOneBubblePassAFrame) {
    rider_test::cRecordingGame game;
    rider_test::tGameScope scope(&game);
    game.cameras.push_back(t4Vector(0.0f, 0.0f, 0.0f, 1.0f));
    tPopulation population;
    cFakePeep near(kBrainExtra, 100.0f), far(kBrainExtra, 200.0f);
    cPopulationMan::addPeep(&far);
    cPopulationMan::addPeep(&near);
    population.man->update();
    EXPECT_EQ(cPopulationMan::getActivePeep(0), &near);
    EXPECT_FLOAT_EQ(near.m_focusDistance, 10000.0f);
    near.m_position.x = 300.0f;
    population.man->update();
    EXPECT_EQ(cPopulationMan::getActivePeep(0), &far);
    for (cFakePeep* peep : {&near, &far}) {
        cPopulationMan::removePeep(peep, true);
    }

    // Three in reverse order take two frames; equal distances never swap.
    cFakePeep a(kBrainExtra, 300.0f), b(kBrainExtra, 200.0f), c(kBrainExtra, 100.0f);
    for (cFakePeep* peep : {&a, &b, &c}) {
        cPopulationMan::addPeep(peep);
    }
    population.man->update();
    EXPECT_EQ(cPopulationMan::getActivePeep(0), &c);
    EXPECT_EQ(cPopulationMan::getActivePeep(1), &a);
    EXPECT_EQ(cPopulationMan::getActivePeep(2), &b);
    population.man->update();
    EXPECT_EQ(cPopulationMan::getActivePeep(1), &b);
    EXPECT_EQ(cPopulationMan::getActivePeep(2), &a);
    a.m_position.x = 200.0f;
    population.man->update();
    EXPECT_EQ(cPopulationMan::getActivePeep(1), &b);

    EXPECT_FLOAT_EQ(a.m_focusDistance, 40000.0f);
}

TEST(Population, TheAITickAdvancesOncePerUpdateAndResetsToZero) {
    tPopulation population;
    const uint32_t start = Population::cTimerMan::getAITick();
    population.man->update();
    population.man->update();
    EXPECT_EQ(Population::cTimerMan::getAITick(), start + 2);
    EXPECT_EQ(*ObjectServices().m_aiTick, static_cast<int32_t>(start + 2));
    population.man->reset();
    EXPECT_EQ(Population::cTimerMan::getAITick(), 0u);
}

// Characters with a bound model and a brain, made by hand.
// A brain whose type a test may change after the character is built.
struct tRetypableBrain : cBaseBrain {
    using cBaseBrain::cBaseBrain;
    using cBaseBrain::m_type;
};

struct tLODRider {
    tLODRider(eBrainType type, float x, int32_t current, int32_t desired)
        : built(rider_test::GirlModel()), brain(type, type == kBrainLocalDancer) {
        rider.m_brain = &brain;
        brain.linkToRider(&rider);
        rider.m_model = &model;
        rider.m_character = kCharacterKit;
        model.setWiiIPAnimModel(built.model.get(), kCharacterKit);
        model.m_currentLODSlot = current;
        model.m_desiredLODSlot = desired;
        rider.m_position = t4Vector(x, 0.0f, 0.0f, 1.0f);
    }
    ~tLODRider() { rider.m_model = nullptr; }
    rider_test::tBuiltModel built;
    tRetypableBrain brain;
    cRiderAnimModel model;
    cRider rider;
};

TEST(Population, LevelOfDetailByKindDistanceFocusAndQuota) {
    cFocusMan focus;
    cFocusBox box;
    // In focus: x between 500 and 28,500.
    box.setPosition(t4Vector(14500.0f, 0.0f, 0.0f, 1.0f));
    cFocusMan::addbox(&box);
    tPopulation population;
    rider_test::cRecordingGame game;
    rider_test::tGameScope scope(&game);
    game.cameras.push_back(t4Vector(700.0f, 0.0f, 0.0f, 1.0f));

    // Two humans already at level 0 fill its quota: the near CPU dancer gets
    // level 1 instead; the others follow their distance and the focus.
    tLODRider human1(kBrainLocalDancer, 710.0f, 0, 0);
    tLODRider human2(kBrainSinger, 720.0f, 0, 0);
    tLODRider nearCpu(kBrainCPU, 730.0f, 2, 2);
    tLODRider middle(kBrainExtra, 1700.0f, 2, 2);   // 1,000 away
    tLODRider far(kBrainExtra, 4300.0f, 1, 1);      // 3,600 away
    tLODRider outOfFocus(kBrainCPU, 400.0f, 1, 1);  // 300 away, outside the box
    for (tLODRider* r : {&human1, &human2, &nearCpu, &middle, &far, &outOfFocus}) {
        cPopulationMan::addPeep(&r->rider);
    }
    population.man->update();
    EXPECT_EQ(human1.model.m_desiredLODSlot, 0);
    EXPECT_EQ(human2.model.m_desiredLODSlot, 0);
    EXPECT_EQ(nearCpu.model.m_desiredLODSlot, 1);
    EXPECT_EQ(middle.model.m_desiredLODSlot, 1);
    EXPECT_EQ(far.model.m_desiredLODSlot, 2);
    EXPECT_EQ(outOfFocus.model.m_desiredLODSlot, 2);

    // Without the humans' claim, the nearest CPU dancer is raised to 0.
    human1.model.m_currentLODSlot = human1.model.m_desiredLODSlot = 2;
    human1.brain.m_type = kBrainExtra;
    human1.rider.m_position.x = 5700.0f;
    population.man->update();
    EXPECT_EQ(nearCpu.model.m_desiredLODSlot, 0);
    EXPECT_EQ(human2.model.m_desiredLODSlot, 0);

    cFocusMan::removebox(&box);
}

// A handler whose motion steps and control updates write into one log.
std::vector<std::string>* gPassLog = nullptr;

class cLoggingHandler final : public cCharacterHandler {
public:
    cLoggingHandler(cRider* rider, std::string name)
        : cCharacterHandler(rider, nullptr), m_name(std::move(name)) {
        rider->m_handler = this;
    }
    void initHandlerAndCharacter(const tRiderInitializer*, int32_t) override {}
    void setControlState(eControlState) override {}
    void updateControl() override { gPassLog->push_back("2" + m_name); }
    void stepMotion() override { gPassLog->push_back("5" + m_name); }
    void resolveMotion() override { gPassLog->push_back("8" + m_name); }

private:
    std::string m_name;
};

TEST(Population, EachUpdatePassRunsOverEveryCharacterBeforeTheNext) {
    std::vector<std::string> log;
    gPassLog = &log;
    tPopulation population;
    cBaseBrain brainA(kBrainExtra), brainB(kBrainExtra);
    cRider a, b;
    brainA.linkToRider(&a);
    brainB.linkToRider(&b);
    a.m_brain = &brainA;
    b.m_brain = &brainB;
    cLoggingHandler handlerA(&a, "a"), handlerB(&b, "b");
    cPopulationMan::addPeep(&a);
    cPopulationMan::addPeep(&b);
    population.man->update();
    EXPECT_EQ(log, (std::vector<std::string>{"2a", "2b", "5a", "5b", "8a", "8b"}));
    a.m_handler = b.m_handler = nullptr;
    gPassLog = nullptr;
}

TEST(Population, UpdateLoadWaitsForTheResetControlsThenRefreshesRenderStates) {
    tWPImageSource painted = effectstest::EmptySource();
    painted.slots[18] = effectstest::EverywhereLayer(18, {{"IrradianceG", 0.3}});
    effectstest::tPaintedStage stage(painted);
    rider_test::cRecordingGame game;
    rider_test::tGameScope scope(&game);
    tPopulation population(12, false);
    auto built = rider_test::GirlModel();
    RiderModelTable().setModel(0, built.model.get());
    tRiderInitializer init;
    init.character = kCharacterKit;
    cRider* rider = Population::cSpawnMan::createDancer(init, 0, kBrainSinger);
    ASSERT_NE(rider, nullptr);
    const auto record = static_cast<eRenderStateQueryId>(rider->getPeepIndex());
    EXPECT_FALSE(population.man->updateLoad());
    EXPECT_FLOAT_EQ(cRenderStateMan::IrradianceG(record), 1.0f) << "refreshed too early";

    rider->setControlState(kControlReset);
    init.position = t4Vector(50.0f, 60.0f, 0.0f, 1.0f);
    rider->m_handler->resetTeleport(&init);
    // The stand-in reset control places the dancer at once.
    EXPECT_FALSE(population.man->updateLoad());
    EXPECT_EQ(rider->m_position.x, 50.0f);
    EXPECT_EQ(rider->getControlState(), kControlVoid);
    EXPECT_FLOAT_EQ(cRenderStateMan::IrradianceG(record), 0.3f);
    RiderModelTable().setModel(0, nullptr);
}

TEST(Population, RemovedCharactersAreDeletedAtTheNextReset) {
    tPopulation population(12, false);
    auto built = rider_test::GirlModel();
    RiderModelTable().setModel(0, built.model.get());
    tRiderInitializer init;
    init.character = kCharacterKit;
    cRider* rider = Population::cSpawnMan::createDancer(init, 0, kBrainExtra);
    ASSERT_NE(rider, nullptr);
    cPopulationMan::removePeep(rider, false);
    EXPECT_EQ(cPopulationMan::m_peeps[0], nullptr);
    EXPECT_EQ(population.man->m_spawnMan.pendingCount(), 1);
    // A character already queued is not queued again.
    EXPECT_FALSE(population.man->m_spawnMan.deleteDancer(rider));
    population.man->reset();
    EXPECT_EQ(population.man->m_spawnMan.pendingCount(), 0);
    EXPECT_EQ(RiderModelTable().getModel(0), nullptr);  // its handler purged the slot
}

TEST(Population, ThePendingListHoldsSixteen) {
    Population::cSpawnMan spawn;
    std::vector<std::unique_ptr<cRider>> riders;
    for (int i = 0; i < 17; ++i) {
        riders.push_back(std::make_unique<cRider>());
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(spawn.deleteDancer(riders[i].get()));
    }
    EXPECT_FALSE(spawn.deleteDancer(riders[16].get()));
    EXPECT_EQ(spawn.pendingCount(), 16);
    spawn.reset();  // deletes the sixteen queued characters
    EXPECT_EQ(spawn.pendingCount(), 0);
    for (int i = 0; i < 16; ++i) {
        riders[i].release();
    }
}

TEST(Population, TwoHumansMakeAMultiplayerGame) {
    tPopulation population;
    cFakePeep one(kBrainLocalDancer), two(kBrainSinger), cpu(kBrainCPU);
    for (cFakePeep* peep : {&one, &two, &cpu}) {
        cPopulationMan::addPeep(peep);
    }
    population.man->reset();
    EXPECT_TRUE(population.man->m_multiplayerMan.m_twoPlayers);
    cPopulationMan::removePeep(&two, true);
    population.man->reset();
    EXPECT_FALSE(population.man->m_multiplayerMan.m_twoPlayers);
}

TEST(Population, RenderDrawsEveryMemberInDistanceOrderAfterResettingTheState) {
    rider_test::cRecordingRenderer renderer;
    rider_test::tRendererScope scope(&renderer);
    tPopulation population;
    tLODRider first(kBrainCPU, 0.0f, 0, 0), second(kBrainCPU, 0.0f, 0, 0);
    first.model.m_flags[2] = second.model.m_flags[2] = 0;
    for (tLODRider* r : {&first, &second}) {
        cPopulationMan::addPeep(&r->rider);
        r->built.model->buildSkelMatrices();
    }
    population.man->clipAndSkin();
    EXPECT_TRUE(first.rider.m_visible);
    population.man->render();
    EXPECT_EQ(renderer.resets, 1);
    EXPECT_EQ(renderer.draws.size(),
              static_cast<size_t>(first.model.m_normalCount + second.model.m_normalCount));
}

TEST(Population, StageObjectsAreTheWorldsRemoteAndNunchukOutsideTheFrontEnd) {
    tInstanceRecord remote, nunchuk;
    remote.m_stageFlags = 7;
    remote.m_stageValueA = 5.0f;
    rider_test::cRecordingGame game;
    game.instances = {{GetHashValue64("wii_wiimote"), &remote},
                      {GetHashValue64("wii_nunchuck"), &nunchuk}};
    rider_test::tGameScope scope(&game);
    {
        tPopulation population;
        const Population::cStageObjMan& objects = population.man->m_stageObjMan;
        EXPECT_EQ(objects.m_objects[Population::kStageObjectRemote].instance, &remote);
        EXPECT_EQ(objects.m_objects[Population::kStageObjectNunchuk].instance, &nunchuk);
        EXPECT_EQ(remote.m_stageValueA, 0.0f);
        EXPECT_FLOAT_EQ(remote.m_stageValueB, 0.1f);
        EXPECT_EQ(remote.m_stageFlags, 0);
        remote.m_stageValueA = 3.0f;
        population.man->reset();
        EXPECT_EQ(remote.m_stageValueA, 0.0f);
        EXPECT_FALSE(population.man->m_stageObjMan.InitObject(Population::kStageObjectRemote,
                                                              "no_such_thing", 1.0f, 2.0f));
        EXPECT_EQ(population.man->m_stageObjMan.m_objects[1].instance, nullptr);
    }
    game.frontEnd = true;
    remote.m_stageFlags = 7;
    tPopulation population;
    EXPECT_EQ(population.man->m_stageObjMan.m_objects[1].instance, nullptr);
    EXPECT_EQ(remote.m_stageFlags, 7);
}

}  // namespace
