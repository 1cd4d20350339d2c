// The move managers: creation and the frame's update, the step hint, the
// copying of the choreography with combos held for approval, the glue
// sabotage, the spotlight and the timelines' capacity.

#include <gtest/gtest.h>

#include "dance/stage/MoveMan.h"
#include "stage_fixture.h"

namespace {

using stagetest::StageTest;

const eDancer kDancer0 = static_cast<eDancer>(0);
const eDancer kDancer1 = static_cast<eDancer>(1);

class MoveManTest : public StageTest {
protected:
    // Creates the managers for both dancers and returns the first. The global game type is set
    // beforehand, so that it agrees with the type handed to the managers.
    MoveMan& Create(tBEGameType type = kGameTypeDance) {
        cCommonBE::Data.gameType = type;
        MoveMan::Create(type);
        return *MoveMan::Get(kDancer0);
    }
    // Target and dancer start cells of dancer 0's timelines.
    void Start(MoveMan& manager, t2Vector target, t2Vector dancer) {
        manager.GetPlayerTimeline().Reset(target, dancer);
        manager.GetTargetTimeline().Reset(target, dancer);
        // Done after both timelines, so the query starts from the new cells and not from a place
        // in the old contents.
        manager.GetQuery().Reset();
    }
};

TEST_F(MoveManTest, CreateAndDestroyBothDancers) {
    EXPECT_FALSE(MoveMan::CanGet(kDancer0));
    // Type 17 is the practice type, in which the two dancers get timelines of different sizes.
    Create(static_cast<tBEGameType>(17));
    ASSERT_TRUE(MoveMan::CanGet(kDancer1));
    // Practice gives dancer 0 the large timelines.
    EXPECT_EQ(MoveMan::Get(kDancer0)->GetPlayerTimeline().GetCapacity(),
              MoveTimeline::kLargeCapacity);
    EXPECT_EQ(MoveMan::Get(kDancer1)->GetPlayerTimeline().GetCapacity(),
              MoveTimeline::kSmallCapacity);
    // There are only two managers, and asking for a third dancer gives null.
    EXPECT_EQ(MoveMan::Get(static_cast<eDancer>(2)), nullptr);
    MoveMan::Destroy();
    EXPECT_FALSE(MoveMan::CanGet(kDancer0));
}

TEST_F(MoveManTest, DefaultStartCells) {
    Create();
    // The argument is the number of dancers: one stands in the centre at (2, 2), while two stand a
    // cell to either side of it.
    MoveMan::LoadDefaultInitialPositions(1);
    EXPECT_EQ(MoveMan::Get(kDancer0)->GetInitialDancerPosition(), t2Vector(2, 2));
    MoveMan::LoadDefaultInitialPositions(2);
    EXPECT_EQ(MoveMan::Get(kDancer0)->GetInitialDancerPosition(), t2Vector(1, 2));
    EXPECT_EQ(MoveMan::Get(kDancer1)->GetInitialDancerPosition(), t2Vector(3, 2));
    // The query has to follow the new start cell too, since that is where the dancer's current
    // position is read.
    EXPECT_EQ(MoveMan::Get(kDancer1)->GetQuery().m_playerPos, t2Vector(3, 2));
}

TEST_F(MoveManTest, StepHintLeadsAcrossFirstAndKeepsAVerticalLead) {
    MoveMan& manager = Create();
    // The target is one right and two forward of the dancer.
    Start(manager, t2Vector(3, 4), t2Vector(2, 2));
    manager.Update(100);
    // The dancer is one cell off across and two cells off forwards, and still the across step is
    // hinted first, although the other distance is larger.
    EXPECT_EQ(manager.GetMoveHint(), t2Vector(1, 0));

    manager.AddDisplacement(DisplacementMove(kMoveRight));
    manager.Update(200);
    EXPECT_EQ(manager.GetQuery().m_playerPos, t2Vector(3, 2));
    EXPECT_EQ(manager.GetMoveHint(), t2Vector(0, 1));

    // The target moves right: the vertical lead is kept while dy keeps its sign.
    manager.GetTargetTimeline().AddDisplacement(DisplacementMove(kMoveRight), 300);
    manager.Update(400);
    EXPECT_EQ(manager.GetQuery().m_targetPos, t2Vector(4, 4));
    // The target is again one across and two forwards of the dancer, just as at the start, but the
    // hint is now vertical. It therefore depends on the previous hint and not on the positions
    // alone.
    EXPECT_EQ(manager.GetMoveHint(), t2Vector(0, 1));

    // Level with the target the lead turns across again.
    manager.AddDisplacement(DisplacementMove(kMoveForwards));
    // Each step is followed by its own update, so the dancer's cell and the kept lead move on one
    // step at a time.
    manager.Update(500);
    manager.AddDisplacement(DisplacementMove(kMoveForwards));
    manager.Update(600);
    EXPECT_EQ(manager.GetQuery().m_playerPos, t2Vector(3, 4));
    EXPECT_EQ(manager.GetMoveHint(), t2Vector(1, 0));

    // On the target with no step coming there is nothing to hint.
    manager.AddDisplacement(DisplacementMove(kMoveRight));
    manager.Update(700);
    EXPECT_EQ(manager.GetMoveHint(), t2Vector(0, 0));
}

// A choreography with a combo: groovy at 500 ms, trigger at 1,000, begin at
// 1,500, complete at 3,000, groovy at 3,500.
void AddCombo(MoveTimeline& choreography) {
    const Sequence combo(0, static_cast<eDancer>(0));
    // The events are added in rising time order, with the combo lying between two groovies so that
    // a test can see whether copying goes on after it.
    choreography.AddGroovy(GroovyMove(0), 500);
    choreography.AddSequenceTrigger(combo, 1000);
    choreography.AddSequenceBegin(combo, 1500);
    choreography.AddSequenceComplete(3000);
    choreography.AddGroovy(GroovyMove(1), 3500);
}

// Reduces a timeline to the types of its events in order. The list begins with the idle event that
// a reset timeline already holds.
std::vector<uint32_t> EventTypes(const MoveTimeline& timeline) {
    std::vector<uint32_t> types;
    for (int i = 0; i < timeline.GetCount(); ++i) {
        types.push_back(timeline.GetEventAt(i)->type);
    }
    return types;
}

TEST_F(MoveManTest, UnapprovedComboOnlyCompletesTheTarget) {
    // Both passes play the same choreography on new managers, so the approval is the only
    // difference between them.
    for (const bool approve : {false, true}) {
        MoveMan& manager = Create();
        Start(manager, t2Vector(2, 2), t2Vector(2, 2));
        AddCombo(manager.GetChoreography());
        manager.Update(100);
        // Copied as far as the trigger still to come.
        EXPECT_EQ(EventTypes(manager.GetTargetTimeline()),
                  (std::vector<uint32_t>{MoveTimeline::kIdle, MoveTimeline::kGroovy}));
        // At 100 ms the trigger is still 900 ms away and is not reported yet. At 600 ms, with 400
        // ms to go, it is.
        EXPECT_FALSE(manager.GetUpcomingUnapprovedChorTrigger().IsValid());
        manager.Update(600);
        ASSERT_TRUE(manager.GetUpcomingUnapprovedChorTrigger().IsValid());
        EXPECT_EQ(manager.GetUpcomingUnapprovedChorTrigger().GetTime(), 1000);
        if (approve) {
            // The approval has to come while the trigger is still ahead: the next update, at
            // 1,100, passes its time of 1,000.
            manager.AllowSequenceTrigger();
        }
        manager.Update(1100);
        manager.Update(4000);
        // Without approval the trigger and the begin are left out, but the completion is still
        // copied, and so is the groovy after it.
        const std::vector<uint32_t> expected =
            approve ? std::vector<uint32_t>{MoveTimeline::kIdle,
                                            MoveTimeline::kGroovy,
                                            MoveTimeline::kSequenceTrigger,
                                            MoveTimeline::kSequenceBegin,
                                            MoveTimeline::kSequenceComplete,
                                            MoveTimeline::kGroovy}
                    : std::vector<uint32_t>{MoveTimeline::kIdle, MoveTimeline::kGroovy,
                                            MoveTimeline::kSequenceComplete, MoveTimeline::kGroovy};
        EXPECT_EQ(EventTypes(manager.GetTargetTimeline()), expected) << approve;
    }
}

TEST_F(MoveManTest, FrameUpdateFollowsSongTimeForActiveDancersOnly) {
    Create();
    AddCombo(MoveMan::Get(kDancer0)->GetChoreography());
    const auto timeOf = [](eDancer dancer) {
        return MoveMan::Get(dancer)->GetQuery().m_playerIt.GetTime();
    };
    // Song time 0: nothing, not even the copy of the choreography.
    mHost.time = 0.0f;
    MoveMan::Update();
    // The one event is the idle that the timeline starts with. The choreography holds a groovy at
    // 500 ms, so a copy would have raised the count.
    EXPECT_EQ(MoveMan::Get(kDancer0)->GetTargetTimeline().GetCount(), 1);

    mHost.time = 1.0f;
    mHost.activeCount = 1;
    MoveMan::Update();
    EXPECT_EQ(timeOf(kDancer0), 1000);
    // With one active dancer the second manager is left alone and stays at 0.
    EXPECT_EQ(timeOf(kDancer1), 0);

    // Time never runs back.
    mHost.time = 0.5f;
    MoveMan::Update();
    EXPECT_EQ(timeOf(kDancer0), 1000);

    // Three characters on stage still update the two managers there are.
    mHost.time = 2.0f;
    // There are more active characters than managers, so the update has to stop at the second one.
    mHost.activeCount = 3;
    MoveMan::Update();
    EXPECT_EQ(timeOf(kDancer0), 2000);
    EXPECT_EQ(timeOf(kDancer1), 2000);
}

class GlueTest : public MoveManTest {
protected:
    void SetUp() override {
        MoveManTest::SetUp();
        // The two objects must be registered before the managers are created, because construction
        // looks them up and hides them. The falling one starts visible and enabled so that the
        // hiding shows.
        mHost.instances[GetHashValue64("glue_1")] = &mFalling;
        mHost.instances[GetHashValue64("glue_2")] = &mPuddle;
        mFalling.m_visibility = 1.0f;
        mFalling.m_enabled = 1;
        BuildStage(mStage, 0.0f);
        MoveMan::mStage = &mStage;
    }

    // Posts a sabotage from start to end in seconds, while the managers are updated in
    // milliseconds. The index picks an event in the target timeline, and the turn of the bus makes
    // the message readable for the next update.
    void PostGlue(float start, float end, int32_t index) {
        SabotageMsg glue;
        glue.mKind = MoveMan::kGlueSabotage;
        glue.mStart = start;
        glue.mEnd = end;
        glue.mTarget = index;
        mHost.messages.WriteMsg(glue);
        NextBusFrame();
    }

    float PuddleScale() const { return mPuddle.m_matrix.m[0][0]; }

    tInstanceRecord mFalling;
    tInstanceRecord mPuddle;
    cStage mStage{false, true};
};

TEST_F(GlueTest, GlueFallsSpreadsDriesAndEnds) {
    MoveMan& manager = Create();
    // Construction hides both objects and takes them out of culling.
    EXPECT_EQ(mFalling.m_visibility, 0.0f);
    EXPECT_EQ(mFalling.m_enabled, 0);
    Start(manager, t2Vector(2, 2), t2Vector(2, 2));
    // This step becomes event 1, after the initial idle at 0, so the glue posted with index 1
    // lands on the cell it leads to, (3, 2).
    manager.GetTargetTimeline().AddDisplacement(DisplacementMove(kMoveRight), 200);
    PostGlue(10.0f, 14.0f, 1);
    manager.Update(9000);
    // Leaves the frame that carried the sabotage, so the updates below do not read the message a
    // second time.
    NextBusFrame();
    ASSERT_TRUE(manager.IsGlueActive());
    EXPECT_EQ(manager.GetGlueCell(), t2Vector(3, 2));
    // One second before the start the blob hangs 500 units over the cell.
    EXPECT_EQ(mFalling.m_visibility, 1.0f);
    EXPECT_EQ(mPuddle.m_visibility, 0.0f);
    const t4Vector cell = mStage.getWorldPositionFromStagePosition(t2Vector(3, 2));
    EXPECT_FLOAT_EQ(mFalling.m_matrix.m[3][0], cell.x);
    EXPECT_FLOAT_EQ(mFalling.m_matrix.m[3][2], 500.0f);

    // The puddle spreads over the first half second: 250 ms after the start it is at 0.5, and at
    // 500 ms it is full. In the last half second it dries from 1.0 to 0.5, and at exactly 14,000
    // it is still active.
    const std::pair<int32_t, float> scales[] = {
        {10'250, 0.5f}, {10'500, 1.0f}, {12'000, 1.0f}, {13'500, 1.0f}, {14'000, 0.5f}};
    for (const auto& [time, scale] : scales) {
        manager.Update(time);
        EXPECT_EQ(mFalling.m_visibility, 0.0f) << time;
        EXPECT_EQ(mPuddle.m_visibility, 1.0f) << time;
        EXPECT_FLOAT_EQ(PuddleScale(), scale) << time;
        EXPECT_FLOAT_EQ(mPuddle.m_matrix.m[2][2], scale) << time;
        EXPECT_FLOAT_EQ(mPuddle.m_matrix.m[3][2], 10.0f) << time;
        EXPECT_TRUE(manager.IsGlueActive()) << time;
    }
    // The end must not be announced while the glue is still there, so nothing has been written up
    // to this point.
    EXPECT_EQ(mHost.messages.writeCount(), 0);

    manager.Update(14'016);
    EXPECT_FALSE(manager.IsGlueActive());
    EXPECT_EQ(mPuddle.m_visibility, 0.0f);
    NextBusFrame();
    const SabotageEndedMsg* ended = mHost.messages.ReadFrameMsg<SabotageEndedMsg>();
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->mKind, MoveMan::kGlueSabotage);
    EXPECT_EQ(ended->mDancer, 0);
    // The end is announced once, and only by the manager whose target was glued.
    EXPECT_EQ(mHost.messages.NextReadFrameMsg(ended), nullptr);
}

TEST_F(GlueTest, GlueOnAStepTheTargetDoesNotHoldIsIgnored) {
    MoveMan& manager = Create();
    Start(manager, t2Vector(2, 2), t2Vector(2, 2));
    // The timeline holds just the idle at index 0. The indexes tried lie below it, one past the
    // end and far beyond it.
    for (const int32_t index : {-1, 1, 5000}) {
        PostGlue(10.0f, 14.0f, index);
        manager.Update(9000 + index);
        EXPECT_FALSE(manager.IsGlueActive()) << index;
    }
}

TEST_F(MoveManTest, SingingStageHidesTheStarOfWhoeverIsNotSinging) {
    cStage stage(true, true);
    BuildStage(stage);
    MoveMan::mStage = &stage;
    Create(kGameTypeKaraokeSolo);
    const struct {
        int32_t singer;
        bool shown0;
        bool shown1;
    } cases[] = {{0, true, false}, {1, false, true}, {2, true, true}, {3, false, false}};
    int32_t time = 1000;
    for (const auto& c : cases) {
        mHost.singer = c.singer;
        mHost.time = static_cast<float>(time) / 1000.0f;
        // The song time has to move on for each case, because the frame update follows it and does
        // nothing at time 0.
        time += 100;
        MoveMan::Update();
        EXPECT_EQ(MoveMan::Get(kDancer0)->GetSpotlight().IsShown(), c.shown0) << c.singer;
        EXPECT_EQ(MoveMan::Get(kDancer1)->GetSpotlight().IsShown(), c.shown1) << c.singer;
    }
}

TEST_F(MoveManTest, DanceStarMarksTheTargetCell) {
    cStage stage(false, true);
    BuildStage(stage);
    MoveMan::mStage = &stage;
    MoveMan& manager = Create(kGameTypeDance);
    Start(manager, t2Vector(4, 1), t2Vector(2, 2));
    manager.Update(100);
    // Without a choreography the star is hidden but still placed.
    EXPECT_TRUE(mHost.star.lastCall(0).made);
    EXPECT_FALSE(mHost.star.lastCall(0).shown);
    manager.SetForceSpotlight(true);
    manager.Update(200);
    const cSpotFXStandIn::tCall& call = mHost.star.lastCall(0);
    EXPECT_TRUE(call.shown);
    EXPECT_FALSE(call.onTarget);
    EXPECT_TRUE(call.oneDancerStage);
    // The star stands on the target cell, measured from the centre cell (2, 2) at 125 units a
    // cell: (4, 1) is two to the right and one back, which gives 250 and -125.
    EXPECT_FLOAT_EQ(call.position.x, 250.0f);
    EXPECT_FLOAT_EQ(call.position.y, -125.0f);

    // Outside the dance game types the effect is not told.
    MoveMan::Destroy();
    mHost.star = cSpotFXStandIn{};
    MoveMan& karaoke = Create(kGameTypeKaraokeSolo);
    karaoke.Update(100);
    EXPECT_FALSE(mHost.star.lastCall(0).made);
}

TEST_F(MoveManTest, NearlyFullTimelinesDropTheDancersMoves) {
    MoveMan& manager = Create();
    // Tries to add as many swings as the timeline can hold, on top of the idle already there. The
    // surplus is dropped without an error.
    for (int i = 0; i < MoveTimeline::kSmallCapacity; ++i) {
        manager.AddSwing(SwingMove(0));
    }
    EXPECT_TRUE(manager.IsTimelineNearlyFull());
    const int count = manager.GetPlayerTimeline().GetCount();
    // The adding stops before the timeline is full, so some room stays free. Other kinds of move
    // are held back by the same limit, as the unchanged count below shows.
    EXPECT_LT(count, MoveTimeline::kSmallCapacity);
    manager.AddGroovy(GroovyMove(0));
    manager.AddIdle();
    EXPECT_EQ(manager.GetPlayerTimeline().GetCount(), count);
}

TEST_F(MoveManTest, ImprovisedMovesAlsoSetTheTargetOnTheBeat) {
    Create();
    const t2Vector cells[2] = {t2Vector(1, 2), t2Vector(3, 2)};
    MoveMan::StartImprovisedMode(2, kDanceStylePop, cells);
    MoveMan& manager = *MoveMan::Get(kDancer0);
    EXPECT_TRUE(manager.IsImprovised());
    EXPECT_TRUE(manager.GetQuery().m_improvised);
    // 120 beats per minute: the beat at or after 1,100 ms is at 1,500 ms.
    manager.Update(1100);
    manager.AddGroovy(GroovyMove(2));
    const MoveTimeline::Event* target =
        manager.GetTargetTimeline().GetEventAt(manager.GetTargetTimeline().GetCount() - 1);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->type, MoveTimeline::kGroovy);
    EXPECT_EQ(target->time, 1500);
    manager.AddSequenceBegin(Sequence(0, kDancer0));
    const MoveTimeline::Event* complete =
        manager.GetTargetTimeline().GetEventAt(manager.GetTargetTimeline().GetCount() - 1);
    EXPECT_EQ(complete->type, MoveTimeline::kSequenceComplete);
    // The begin is rounded to the same beat at 1,500 ms, and the completion follows 14 beats
    // later: 1,500 + 7,000 = 8,500 ms.
    EXPECT_EQ(complete->time, 1500 + 14 * 500);
}

}  // namespace
