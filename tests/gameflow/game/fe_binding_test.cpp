// The game flow's answers to the front-end natives: the load-screen
// handshake reaches the word the load-screen helper polls, the load screen
// comes from the front end's flow, and the current event and mission
// control are the flow's own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_fakes.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/cMissionControl.h"
#include "gameflow/game/cMissionLoadScreenHelper.h"
#include "gameflow/game/fe_game_binding.h"
#include "gameflow/game/game_standins.h"
#include "gameflow/game/kBE_StagesName.h"
#include "gameflow/mediators/character_links.h"

namespace game_test {
namespace {

// The gesture banks a practice's style change asks for.
class BankLinks final : public iCharacterLinks {
public:
    void LoadSvm(const char* name, DanceStyle) override { mLoaded.emplace_back(name); }
    void ProcessLoadedSvm() override { ++mProcessed; }
    void ClearSvm() override {}
    std::vector<std::string> mLoaded;
    int mProcessed = 0;
};

class FEBindingTest : public ::testing::Test {
protected:
    FEBindingTest() : mFlow(cFeBE::Data.currentFlow) {
        cMissionControl::construct(nullptr);
        InstallFEGameBinding();
        SetCharacterLinks(&banks);
    }
    ~FEBindingTest() override {
        SetCharacterLinks(nullptr);
        SetFEGameLinks(nullptr);
        SetFEModeManagers(nullptr);
        cGameFlowMan::get()->purge();
        cMissionControl::destroy();
        cFeBE::Data.currentFlow = mFlow;
        cMissionLoadScreenHelper::resetLoadScreen();
    }

    InstalledFakes fakes;
    BankLinks banks;

private:
    eFEFlow mFlow;
};

TEST_F(FEBindingTest, HandshakeCompletesTheLoadScreenHelper) {
    iFEGameLinks& links = FEGameLinks();
    cFeBE::Data.currentFlow = kFEFlowTrial;
    links.ResetLoadScreen();
    EXPECT_STREQ(links.GetLoadScreen(1).c_str(),
                 "screens/A10_TrialDescription/A10_TrialDescription");
    EXPECT_EQ(links.GetLoadScreenTransitionType(), 2);

    cMissionLoadScreenHelper helper;
    helper.m_state = cMissionLoadScreenHelper::kPlaying;
    links.SetScreenCompleteStatus(3);
    EXPECT_EQ(GameStandIns().ScreenCompleteStatus(), 3);
    helper.update();
    EXPECT_FALSE(helper.completeOperation()) << "still playing";
    links.SetScreenCompleteStatus(2);
    helper.update();
    EXPECT_TRUE(helper.completeOperation());
}

TEST_F(FEBindingTest, CurrentEventMissionControlAndStages) {
    iFEGameLinks& links = FEGameLinks();
    EXPECT_FALSE(links.HasCurrentEvent());
    EXPECT_EQ(links.CurrentEventGameType(), -1);
    EXPECT_EQ(links.CurrentEventContestants(), 0);
    EXPECT_FALSE(links.HasRunningGame());

    auto* sequence = new cGameEventSequence();
    auto* event = new TestEvent(kGameTypeDance);
    event->m_danceStyle = 1;
    event->addPlayer(0, 2, kBrainLocalDancer, 0);
    event->addComputer(1, 3, kBrainCPU);
    ASSERT_TRUE(sequence->addEvent(event));
    cGameFlowMan* flow = cGameFlowMan::get();
    flow->setSequence(sequence);
    flow->init();
    flow->start();
    ASSERT_TRUE(links.HasCurrentEvent());
    EXPECT_EQ(links.CurrentEventGameType(), kGameTypeDance);
    EXPECT_EQ(links.CurrentEventDanceStyle(), 1);
    EXPECT_EQ(links.CurrentEventContestants(), 2) << "the computer has a result too";
    links.ChangeCurrentEventDanceStyle(2);
    EXPECT_EQ(event->m_danceStyle, 2);
    // The new style's gesture classifiers are loaded and installed at once.
    EXPECT_EQ(banks.mLoaded, std::vector<std::string>{"teck"});
    EXPECT_EQ(banks.mProcessed, 1);

    links.SetInitialScreenTarget(12);
    EXPECT_EQ(cMissionControl::TheMissionControl->m_initialScreenTarget, 12);

    EXPECT_STREQ(links.StageName(0), kBE_StagesName[0]);
    EXPECT_EQ(links.StageName(11), nullptr);
    EXPECT_EQ(links.StageName(-2), nullptr);
}

// The trial the "Game" natives prepare is the trial manager's: its two songs
// and the results screen after it.
TEST_F(FEBindingTest, TheTrialIsPreparedByTheTrialManager) {
    const auto screens = cScreensBE::Data;
    tTrialFlow flow{};
    FEModeManagers().PrepareTrial(flow);
    EXPECT_EQ(flow.trialEvents[0].songId, 30);
    EXPECT_EQ(flow.trialEvents[1].songId, 7);
    EXPECT_EQ(static_cast<int32_t>(cScreensBE::Data.initialScreen), 18);
    cScreensBE::Data = screens;
}

}  // namespace
}  // namespace game_test
