// What the in-game pause asks of a running practice (busy while a combo
// runs, the prepare flow's move type, the pending move cleared), and a help
// screen the overlay cannot show leaving the game unpaused.

#include <gtest/gtest.h>

#include "core/message/MsgBus.h"
#include "gamedata/backend/FeBE.h"
#include "gameflow/events/cPracticeEvent.h"
#include "gameflow/events/challenge_links.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/game_standins.h"

namespace {

class PracticePauseTest : public ::testing::Test {
protected:
    void SetUp() override { cMsgBus::ms_instance = new cMsgBus(); }
    void TearDown() override {
        cGameFlowMan::get()->setSequence(nullptr);
        cMsgBus::Destruct();
    }
};

TEST_F(PracticePauseTest, ThePauseQuestionsReachTheRunningPractice) {
    iGameStandIns standIns;
    // Outside a practice: never busy, and clearing changes nothing.
    EXPECT_FALSE(standIns.PracticeBusy());
    standIns.ClearPracticePendingMove();

    cPracticeEvent* event = QueuePracticeSequence(0, 0, 1, 1);
    cGameFlowMan::get()->m_sequence->init();
    // The sequence's start initialises its first event.
    ASSERT_EQ(cGameFlowMan::get()->getCurrentEvent(), event);
    cPraticeMan* practice = event->practiceManager();
    ASSERT_NE(practice, nullptr);

    for (bool running : {false, true}) {
        practice->m_bSequenceRunning = running;
        EXPECT_EQ(standIns.PracticeBusy(), running);
    }
    for (int32_t type : {0, 1}) {
        cFeBE::Data.prepareFlow.danceMoveType = type;
        EXPECT_EQ(standIns.PracticeMoveType(), type);
    }
    practice->m_bPaused = false;
    standIns.ClearPracticePendingMove();
    EXPECT_TRUE(practice->m_bPaused) << "the first beat after resuming restarts the lesson";
}

TEST_F(PracticePauseTest, AHelpScreenThatDoesNotShowLeavesTheGameRunning) {
    // No overlay: the screen cannot show, and the pause that follows it in
    // the lesson's help does nothing (the links never reach the game).
    cPracticeEventLinks links(nullptr);
    links.ShowHelpScreen(3);
    links.PauseGame();
    EXPECT_FALSE(links.HasElement(0, 18));
    EXPECT_FALSE(links.HasElement(5, 18));
    // Icons and animations without a HUD or an instructor go nowhere.
    links.CreateMoveIcon(0, 2, "BuildUp", true, 0.0f, 1.0f);
    links.RemoveMoveIcon(7, 9);
    links.PlayAnimation(145);
    EXPECT_TRUE(links.IsInstructorCharacter());
    EXPECT_FALSE(links.IsGuy());
}

}  // namespace
