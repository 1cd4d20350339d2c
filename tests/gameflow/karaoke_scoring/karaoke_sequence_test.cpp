// The karaoke scorer and the dancer's combos: every choreography combo is
// let through without stars, and a combo the dancer began reports its end
// with the karaoke result.

#include <gtest/gtest.h>

#include <vector>

#include "dance/stage/MoveMan.h"
#include "gameflow/score/cKaraokeScorer.h"
#include "karaoke_fixture.h"
#include "stage_fixture.h"

namespace {

const eDancer kDancer0 = static_cast<eDancer>(0);

// Adds a message bus to the stage fixture. The bus is made after the stage and destroyed before
// it, so the stage outlasts it on both sides.
class KaraokeSequenceTest : public stagetest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        cMsgBus::ms_instance = new cMsgBus();
    }
    void TearDown() override {
        cMsgBus::Destruct();
        StageTest::TearDown();
    }
};

TEST_F(KaraokeSequenceTest, CombosRunWithoutStarsAndCompleteWithResultThree) {
    // The same combo runs twice, first with the dancer never beginning it and then with the begin
    // made by hand. The choreography is the same, so the completion message depends on the
    // dancer's begin alone.
    for (const bool begun : {false, true}) {
        cCommonBE::Data.gameType = kGameTypeKaraokeSolo;
        MoveMan::Create(kGameTypeKaraokeSolo);
        MoveMan& moves = *MoveMan::Get(kDancer0);
        moves.GetPlayerTimeline().Reset(t2Vector(2, 2), t2Vector(2, 2));
        moves.GetTargetTimeline().Reset(t2Vector(2, 2), t2Vector(2, 2));
        moves.GetQuery().Reset();
        // Trigger at 1,000 ms, begin at 1,500, complete at 3,000.
        const Sequence combo(0, kDancer0);
        moves.GetChoreography().AddGroovy(GroovyMove(0), 500);
        moves.GetChoreography().AddSequenceTrigger(combo, 1000);
        moves.GetChoreography().AddSequenceBegin(combo, 1500);
        moves.GetChoreography().AddSequenceComplete(3000);
        moves.GetChoreography().AddGroovy(GroovyMove(1), 3500);

        // With no FlourishMan there are no stars to look at; once linked to the move query, the
        // scorer still lets the combo through.
        cKaraokeScorer scorer(0, nullptr, 0.0f, 0);  // no stars
        ASSERT_TRUE(scorer.linkToMoveQuery(moves.GetQuery()));
        std::vector<SequenceCompleteMsg> completed;
        for (int32_t t = 100; t <= 4000; t += 100) {
            // The dancer's begin is added before the update for 1,500 ms, the moment the
            // choreography begins the combo.
            if (begun && t == 1500) {
                moves.AddSequenceBegin(combo);
            }
            moves.Update(t);
            // Messages are collected after each update, because one stays readable for a single
            // bus frame and would be gone by the end of the loop.
            for (const SequenceCompleteMsg& m :
                 karaoketest::PostedMessages<SequenceCompleteMsg>()) {
                completed.push_back(m);
            }
        }
        bool triggered = false;
        for (int i = 0; i < moves.GetTargetTimeline().GetCount(); ++i) {
            triggered |=
                moves.GetTargetTimeline().GetEventAt(i)->type == MoveTimeline::kSequenceTrigger;
        }
        EXPECT_TRUE(triggered) << "the combo reached the target without stars";
        if (begun) {
            ASSERT_EQ(completed.size(), 1u);
            EXPECT_EQ(completed[0].mDancer, 0);
            EXPECT_EQ(completed[0].mSequence.mId, 0);
            EXPECT_EQ(completed[0].mResult, SequenceCompleteMsg::kKaraoke);
        } else {
            EXPECT_TRUE(completed.empty()) << "a combo the dancer never began reports nothing";
        }
        // The scorer is unlinked while the query still exists, since destroying MoveMan takes the
        // query with it.
        scorer.unlinkFromMoveQuery();
        MoveMan::Destroy();
    }
}

}  // namespace
