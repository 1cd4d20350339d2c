// Mission control: the end of a game and the next module, the load-screen
// table, the commands, the queries and the model queue.

#include <gtest/gtest.h>

#include <memory>

#include "game_fakes.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/GameBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "gameflow/game/cGame.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/cMissionControl.h"
#include "gameflow/game/cMissionElement.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/LoadScreens.h"
#include "gameflow/loadscreen/cLoadIndicator.h"
#include "support/engine/engine_machine.h"

namespace game_test {
namespace {

// An application with a game module, never run: what mission control's exit
// queues stays in its next-module slot.
class MissionTest : public ::testing::Test {
protected:
    MissionTest() : mApp(mTest.app) {
        mission = cMissionControl::construct(nullptr);
        cFeBE::Data.currentFlow = kFEFlowMain;
    }
    ~MissionTest() override {
        cMissionControl::destroy();
        cGameFlowMan::get()->purge();
        delete cGameFlowMan::get()->m_nextSequence;
        cGameFlowMan::get()->m_nextSequence = nullptr;
        cMissionLoadScreenHelper::resetLoadScreen();
        cFeBE::Data.currentFlow = kFEFlowNone;
    }

    // Runs mission control's updates until the exit has queued a module.
    int RunExit() {
        mission->init();
        mission->exit();
        int updates = 0;
        while (mApp->getNextModule() == nullptr && updates < 10) {
            mission->update();
            // The overlay's movie completes as soon as it shows.
            fakes.services.SetScreenCompleteStatus(2);
            ++updates;
        }
        return updates;
    }

    TestApplication mTest;
    std::unique_ptr<cKVTApp>& mApp;
    cMissionControl* mission;
    InstalledFakes fakes;
};

TEST_F(MissionTest, ExitWithoutAQueuedSequenceReturnsToTheFrontEnd) {
    fakes.services.mCanShow = true;
    mission->init();
    mission->exit();
    mission->update();
    EXPECT_EQ(mission->getState(), cMissionControl::kExitPurge);
    ASSERT_EQ(fakes.services.mScreens.size(), 1u);
    EXPECT_EQ(fakes.services.mScreens[0], "loading/imageloader1");
    // State 4 waits for the load-screen movie to complete.
    mission->update();
    mission->update();
    EXPECT_EQ(mission->getState(), cMissionControl::kExitPurge);
    fakes.services.SetScreenCompleteStatus(2);
    mission->update();
    mission->update();
    EXPECT_EQ(mission->getState(), cMissionControl::kExitComplete);
    mission->update();
    EXPECT_NE(dynamic_cast<cFELoadScreen*>(mApp->getNextModule()), nullptr);
}

struct ReturnCase {
    int32_t target;
    bool queuedGame;
    int32_t opened;  // the screen record afterwards
    int32_t second;
};

class MissionReturnTest : public MissionTest, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(MissionReturnTest, TheFrontEndOpensOnTheScreenTheOverlayAskedToReturnTo) {
    const ReturnCase& c = GetParam();
    const cScreensBE::tData screens = cScreensBE::Data;
    // The game wrote the practice's help screen into the record before.
    cScreensBE::Data.initialScreen = static_cast<eFEScreen>(3);
    cScreensBE::Data.secondScreen = 1;
    if (c.queuedGame) {
        auto* next = new cGameEventSequence();
        next->addEvent(new TestEvent());
        cGameFlowMan::get()->m_nextSequence = next;
    }
    mission->init();
    mission->setInitialScreenTarget(c.target);
    mission->exit();
    for (int i = 0; i < 10 && mApp->getNextModule() == nullptr; ++i) {
        EXPECT_EQ(cScreensBE::Data.initialScreen, 3) << "read only when the game is left";
        mission->update();
        fakes.services.SetScreenCompleteStatus(2);
    }
    if (c.queuedGame) {
        EXPECT_NE(dynamic_cast<cGameLoadScreen*>(mApp->getNextModule()), nullptr);
    } else {
        EXPECT_NE(dynamic_cast<cFELoadScreen*>(mApp->getNextModule()), nullptr);
    }
    EXPECT_EQ(cScreensBE::Data.initialScreen, c.opened);
    EXPECT_EQ(cScreensBE::Data.secondScreen, c.second);
    cScreensBE::Data = screens;
}

INSTANTIATE_TEST_SUITE_P(Targets, MissionReturnTest,
                         ::testing::Values(
                             // The practice's screen and the main menu.
                             ReturnCase{5, false, 5, 2}, ReturnCase{12, false, 12, 2},
                             // Nothing asked (the value after init): the record stays.
                             ReturnCase{0, false, 3, 1},
                             // A script's number outside the table is ignored.
                             ReturnCase{-1, false, 3, 1}, ReturnCase{20, false, 3, 1},
                             // A queued game follows instead of the front end.
                             ReturnCase{5, true, 3, 1}));

TEST_F(MissionTest, AQueuedSequenceBecomesCurrentWithItsStage) {
    auto* next = new cGameEventSequence();
    next->m_stage = static_cast<eStage>(6);
    next->addEvent(new TestEvent());
    cGameFlowMan::get()->m_nextSequence = next;
    cCommonBE::Data.stage = static_cast<eStage>(0);
    cFeBE::Data.currentFlow = kFEFlowTrial;
    RunExit();
    EXPECT_NE(dynamic_cast<cGameLoadScreen*>(mApp->getNextModule()), nullptr);
    EXPECT_EQ(cGameFlowMan::get()->m_sequence, next);
    EXPECT_EQ(cGameFlowMan::get()->m_nextSequence, nullptr);
    EXPECT_EQ(cCommonBE::Data.stage, 6);
    // The movie was chosen by the flow (a trial's).
    ASSERT_FALSE(fakes.services.mScreens.empty());
    EXPECT_EQ(fakes.services.mScreens[0], "screens/A10_TrialDescription/A10_TrialDescription");
}

TEST_F(MissionTest, AMovieThatCannotShowOrAnEmptyNamePassesStateFourAtOnce) {
    // The overlay cannot show the movie (no package): it counts as no movie.
    fakes.services.mCanShow = false;
    mission->init();
    mission->exit();
    mission->update();
    mission->update();
    EXPECT_EQ(mission->getState(), cMissionControl::kExitComplete);

    cMissionLoadScreenHelper helper;
    helper.startLoadScreen("");
    EXPECT_TRUE(helper.isPlaying());
    EXPECT_TRUE(helper.completeOperation());
    EXPECT_FALSE(helper.completeOperation());
}

TEST_F(MissionTest, TheRestartResetsTheWorldAndClearsItsIndicator) {
    mApp->adoptLoadServices(new cLoadIndicator(), nullptr);
    mission->init();
    mission->update();
    ASSERT_EQ(mission->getState(), cMissionControl::kRunning);
    mission->restart(true);
    // The command and state 2 run in one update: the world is reset and the
    // reload starts.
    mission->update();
    EXPECT_EQ(mission->getState(), cMissionControl::kRestartLoad);
    EXPECT_EQ(fakes.population.mResets, 1) << "the world's reset resets the population";
    EXPECT_NE(mApp->getLoadIndicator()->activeStates() & kLoadIndicatorGameExit, 0u);
    // Nothing streams and no dancer is in its reset control: the world is
    // back at once, and the indicator goes with the restart.
    mission->update();
    EXPECT_EQ(mission->getState(), cMissionControl::kStarting);
    EXPECT_EQ(mApp->getLoadIndicator()->activeStates() & kLoadIndicatorGameExit, 0u);
    mission->update();
    EXPECT_EQ(mission->getState(), cMissionControl::kRunning);
    mApp->adoptLoadServices(nullptr, nullptr);
}

TEST_F(MissionTest, LoadScreenRowsByFlow) {
    struct Case {
        eFEFlow flow;
        bool showOver;
        int row;
    };
    const Case cases[] = {
        {kFEFlowShow, false, 1},         {kFEFlowShow, true, 0},     {kFEFlowTrial, false, 2},
        {kFEFlowChoreography, false, 3}, {kFEFlowPrepare, false, 4}, {kFEFlowMain, false, 0},
    };
    for (const Case& c : cases) {
        cFeBE::Data.currentFlow = c.flow;
        if (cGameBE::Data.starShow != nullptr) {
            cGameBE::Data.starShow->over = c.showOver;
        } else if (c.showOver) {
            continue;
        }
        EXPECT_STREQ(cMissionLoadScreenHelper::getLoadScreen(kLoadScreenForFlow),
                     kLoadScreenDB[c.row].movieInGame)
            << c.flow;
        EXPECT_EQ(cMissionLoadScreenHelper::CurrentLoadScreen, c.row) << c.flow;
        // Type 0 chooses row 0 whatever the flow.
        EXPECT_STREQ(cMissionLoadScreenHelper::getLoadScreen(kLoadScreenDefault),
                     "loading/imageloader1");
        EXPECT_EQ(cMissionLoadScreenHelper::getLoadScreenTransitionType(), 1);
    }
    // After a reset the marker reads as row 0 instead of past the table.
    cMissionLoadScreenHelper::resetLoadScreen();
    EXPECT_EQ(cMissionLoadScreenHelper::getLoadScreenTransitionType(), 1);
    EXPECT_STREQ(cMissionLoadScreenHelper::getLoadScreen(static_cast<eLoadScreenType>(7)),
                 "loading/imageloader1");
}

TEST_F(MissionTest, CommandsAndQueries) {
    mission->init();
    mission->setEventCommand(static_cast<tMissionCommand>(1));
    EXPECT_EQ(mission->getCommand(), kMissionCommandNone);
    mission->setEventCommand(kMissionCommandExit);
    mission->setEventCommand(static_cast<tMissionCommand>(0));
    EXPECT_EQ(mission->getCommand(), kMissionCommandExit);

    mission->m_dancers[1] = Token(1);
    fakes.population.mHumans = {Token(0), Token(1)};
    EXPECT_EQ(mission->getPeepIndexPlayer(11), 1);
    EXPECT_EQ(mission->getPeepIndexPlayer(10), -1) << "dancer 0's slot is empty";
    EXPECT_EQ(mission->getPlayerId(Token(1)), 1);
    EXPECT_EQ(mission->getPlayerId(Token(2)), -1);
    EXPECT_EQ(mission->getPlayerPeepIndex(1), 11);
    // Indexes outside the tables are refused.
    EXPECT_EQ(mission->getPlayerPeepIndex(16), -1);
    mission->createNPCRecipe(5, static_cast<eCharacter>(1), false);
    mission->createInstructorRecipe(-1, static_cast<eCharacter>(6));
    EXPECT_EQ(mission->m_nonPlayerRecipeCount, 0);
    EXPECT_EQ(mission->m_dancerRecipeCount, 0);
}

TEST_F(MissionTest, TheModelQueueRunsEachElementToItsEnd) {
    mission->init();
    // No recipes: the two empty elements complete and the load returns (it
    // yields the thread between its world updates, so it runs on a machine).
    EXPECT_EQ(support::RunWithEngineHeap([this] { mission->loadAssets(); }), 0);
    EXPECT_EQ(mission->assetCount(), 0);
    EXPECT_EQ(fakes.population.mModelLoads, 2);

    // An element whose models take three updates.
    fakes.population.mModelUpdates = 0;
    fakes.population.mModelUpdatesNeeded = 3;
    cCharRecipe* recipes[2] = {};
    int32_t slots[2] = {-1, -1};
    ASSERT_TRUE(mission->addAsset(new cMissionCharacterElement(recipes, 2, slots)));
    mission->m_assets[0]->load(kMissionElementNone);
    EXPECT_EQ(slots[0], fakes.population.mModelsSetUp - 1);
    EXPECT_EQ(slots[1], fakes.population.mModelsSetUp);
    EXPECT_TRUE(mission->updateAssetLoad());
    EXPECT_TRUE(mission->updateAssetLoad());
    EXPECT_FALSE(mission->updateAssetLoad());

    for (int i = 0; i < cMissionControl::kMaxAssets; ++i) {
        ASSERT_TRUE(mission->addAsset(new cMissionElement()));
    }
    EXPECT_FALSE(mission->addAsset(new cMissionElement())) << "the queue holds 64";
}

}  // namespace
}  // namespace game_test
