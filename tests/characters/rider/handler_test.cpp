// Character handlers: building a character's parts, switching controls and
// releasing everything at the end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/rider/CharacterHandler.h"
#include "characters/rider/PopulationMan.h"
#include "characters/rider/Rider.h"
#include "characters/rider/RiderAnimModel.h"
#include "gamedata/backend/CommonBE.h"
#include "rider_fixture.h"

namespace {

// Controls that write what they are asked into one log.
std::vector<std::string>* gLog = nullptr;

class cLoggingControl final : public cRiderControl {
public:
    explicit cLoggingControl(eControlState state) : cRiderControl(state) {}
    void update() override { note("update"); }
    void gainFocus(eControlState previous) override { note("gain" + std::to_string(previous)); }
    void loseFocus(eControlState next) override { note("lose" + std::to_string(next)); }

private:
    void note(const std::string& what) {
        if (gLog != nullptr) {
            gLog->push_back(std::to_string(m_state) + ":" + what);
        }
    }
};

class cLoggingFactory final : public iRiderControlFactory {
public:
    std::unique_ptr<cRiderControl> createControl(eControlState state) override {
        return std::make_unique<cLoggingControl>(state);
    }
    std::unique_ptr<cRiderResetControl> createResetControl(bool) override {
        return std::make_unique<cRiderResetControl>();
    }
};

struct tHandlerWorld {
    tHandlerWorld() {
        gLog = &log;
        SetRiderControlFactory(&factory);
        population = Population::cPopulationMan::create();
        population->init(12, 1);
        model = rider_test::GirlModel();
        RiderModelTable().setModel(2, model.model.get());
        init.character = kCharacterKit;
        init.position = t4Vector(100.0f, 0.0f, 0.0f, 1.0f);
        init.name[0] = u'K';
        init.name[1] = u'i';
    }
    ~tHandlerWorld() {
        delete population;
        RiderModelTable().setModel(2, nullptr);
        SetRiderControlFactory(nullptr);
        gLog = nullptr;
    }

    std::vector<std::string> log;
    cLoggingFactory factory;
    Population::cPopulationMan* population = nullptr;
    rider_test::tBuiltModel model;
    tRiderInitializer init;
};

TEST(CharacterHandler, ADancerIsBuiltBoundAndListed) {
    tHandlerWorld world;
    cRider* rider = Population::cSpawnMan::createDancer(world.init, 2, kBrainLocalDancer);
    ASSERT_NE(rider, nullptr);
    ASSERT_NE(rider->m_handler, nullptr);
    EXPECT_EQ(rider->getPeepIndex(), 0);
    EXPECT_EQ(Population::cPopulationMan::getNumPeeps<Population::eHuman>(), 1);
    EXPECT_EQ(rider->m_modelSlot, 2);
    EXPECT_EQ(rider->m_character, kCharacterKit);
    ASSERT_NE(rider->m_anim, nullptr);
    EXPECT_EQ(rider->m_anim->m_rider, rider);
    ASSERT_NE(rider->m_model, nullptr);
    EXPECT_TRUE(rider->m_model->isBound());
    EXPECT_EQ(rider->m_model->m_flags[1], 1);
    EXPECT_EQ(rider->m_model->m_flags[2], 1);
    EXPECT_EQ(rider->m_model->m_currentLODSlot, 0);
    EXPECT_TRUE(rider->m_spineEnabled);
    EXPECT_NE(rider->m_focusBox, nullptr);
    EXPECT_EQ(rider->m_brain->getRider(), rider);
    EXPECT_EQ(std::u16string(rider->m_name), u"Ki");
    EXPECT_EQ(rider->m_resetPosition.x, 100.0f);
    EXPECT_EQ(rider->m_bound.max.x, 200.0f);
    EXPECT_EQ(rider->m_facialState.m_cellX, 2);
    // Placement waits for the reset control; the current one is the void.
    EXPECT_EQ(rider->getControlState(), kControlVoid);
    EXPECT_EQ(rider->getStreamPosition().x, 100.0f);
}

TEST(CharacterHandler, SwitchingToTheCurrentStateStillLosesAndGainsFocus) {
    tHandlerWorld world;
    cRider* rider = Population::cSpawnMan::createDancer(world.init, 2, kBrainSinger);
    ASSERT_NE(rider, nullptr);
    rider->setControlState(kControlDance);
    world.log.clear();
    rider->setControlState(kControlDance);
    EXPECT_EQ(world.log, (std::vector<std::string>{"2:lose2", "2:gain2"}));
    world.log.clear();
    rider->setControlState(kControlExit);
    EXPECT_EQ(world.log, (std::vector<std::string>{"2:lose5", "5:gain2"}));
    EXPECT_EQ(rider->getControlState(), kControlExit);

    // Out of range: the current control stays.
    world.log.clear();
    rider->setControlState(static_cast<eControlState>(9));
    EXPECT_EQ(world.log, (std::vector<std::string>{"5:lose9", "5:gain5"}));
    world.log.clear();
    rider->m_handler->updateControl();
    EXPECT_EQ(world.log, (std::vector<std::string>{"5:update"}));
}

TEST(CharacterHandler, APractisingDancerHasNoDanceControlAndKeepsItsCurrentOne) {
    const tBEGameType saved = cCommonBE::Data.gameType;
    cCommonBE::Data.gameType = static_cast<tBEGameType>(17);
    tHandlerWorld world;
    cRider* rider = Population::cSpawnMan::createDancer(world.init, 2, kBrainLocalDancer);
    cCommonBE::Data.gameType = saved;
    ASSERT_NE(rider, nullptr);
    auto* handler = static_cast<cDancerHandler*>(rider->m_handler);
    EXPECT_EQ(handler->m_danceControl, nullptr);
    ASSERT_NE(handler->m_practiceControl, nullptr);
    rider->setControlState(kControlPractice);
    rider->setControlState(kControlDance);
    EXPECT_EQ(rider->getControlState(), kControlPractice);
}

TEST(CharacterHandler, AnNPCKnowsOnlyResetAndVoid) {
    tHandlerWorld world;
    cRider* rider = Population::cSpawnMan::createRezivIdude(world.init, 2);
    ASSERT_NE(rider, nullptr);
    EXPECT_TRUE(rider->isNPC());
    EXPECT_EQ(rider->m_focusBox, nullptr);
    EXPECT_FALSE(rider->m_spineEnabled);
    EXPECT_EQ(rider->m_model->m_flags[2], 0);
    EXPECT_EQ(Population::cPopulationMan::getNumPeeps<Population::eRezivIdude>(), 1);
    // The stand-in reset control placed the NPC and handed it to the void.
    EXPECT_EQ(rider->getControlState(), kControlVoid);
    EXPECT_EQ(rider->m_position.x, 100.0f);
    world.log.clear();
    rider->setControlState(kControlEntrance);
    EXPECT_EQ(world.log, (std::vector<std::string>{"0:lose4", "0:gain0"}));
    EXPECT_EQ(rider->getControlState(), kControlVoid);
    world.log.clear();
    rider->m_handler->updateControl();
    EXPECT_TRUE(world.log.empty());
}

TEST(CharacterHandler, TheSpawnManagerMakesNoDancerForNPCOrUnknownBrains) {
    tHandlerWorld world;
    EXPECT_EQ(Population::cSpawnMan::createDancer(world.init, 2, kBrainNPC), nullptr);
    EXPECT_EQ(Population::cSpawnMan::createDancer(world.init, 2, static_cast<eBrainType>(6)),
              nullptr);
    EXPECT_EQ(Population::cPopulationMan::m_numActivePeeps, 0);
}

TEST(CharacterHandler, DeletingAHandlerReleasesWhatTheCharacterRefersTo) {
    tHandlerWorld world;
    cRider* rider = Population::cSpawnMan::createDancer(world.init, 2, kBrainExtra);
    ASSERT_NE(rider, nullptr);
    rider->setViewIndex(0);
    Population::cPopulationMan::removePeep(rider, true);
    Population::cPopulationMan::m_peeps[0] = nullptr;  // this test deletes it
    delete rider->m_handler;
    EXPECT_EQ(rider->m_anim, nullptr);
    EXPECT_EQ(rider->m_model, nullptr);
    EXPECT_EQ(rider->m_viewInfo, nullptr);
    EXPECT_EQ(rider->m_focusBox, nullptr);
    EXPECT_EQ(rider->m_overlapList, nullptr);
    EXPECT_EQ(rider->m_brain, nullptr);
    EXPECT_EQ(RiderModelTable().getModel(2), nullptr);  // the slot was purged
    delete rider;
}

}  // namespace
