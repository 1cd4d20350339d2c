// The dance control: beat gating, steps on the grid, beat-fitted animation,
// groovies and idle, lip sync, the end of play, and the combo charge and
// improvised combos driven through a real move manager.

#include <cmath>

#include "control_fixture.h"
#include "dance/control/DanceControl.h"
#include "gamedata/backend/CommonBE.h"

namespace {

using controltest::ControlTest;

const eDancer kDancer0 = static_cast<eDancer>(0);
const eDancer kDancer1 = static_cast<eDancer>(1);

// A neutral record for dancer 0: no groovy (-1), no displacement, idle set. Tests change single
// fields of it; those that ask for a groovy also clear mIdle, since the idle flag drives the
// countdown back to the idle animation.
InputFrameResults Input() {
    InputFrameResults in;
    in.mDancer = 0;
    in.mGroovyId = -1;
    in.mIdle = 1;
    in.mDisplacement = kMoveNone;
    return in;
}

// A step needs both fields: mDPadStep marks that the pad asked for one and mDisplacement gives its
// direction.
InputFrameResults StepInput(ePlayerMovement move) {
    InputFrameResults in = Input();
    in.mDPadStep = 1;
    in.mDisplacement = static_cast<uint8_t>(move);
    return in;
}

// Drives the control by messages. A test takes focus, posts beats and input on the bus, then calls
// Frame(), which makes them readable and runs one update. Messages the control writes in that
// update become readable after one further NextBusFrame(), so tests that inspect them advance the
// bus once more.
class DanceTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        BuildStage(mStage);
        // All steps in these tests start from cell (2, 2), so right leads to (3, 2) and left to
        // (1, 2).
        mStage.setDancerInitialPosition(kDancer0, t2Vector(2.0f, 2.0f), true);
        cCommonBE::Data.gameType = kGameTypeDance;
        MoveMan::Create(kGameTypeDance);
        mBody.stagePtr = &mStage;
        // The fake animation length in seconds, equal to the 500 ms beat that PostBeat announces.
        mBody.length = 0.5f;
        mControl.setBody(&mBody);
    }

    MoveMan& Manager() { return *MoveMan::Get(kDancer0); }

    void Improvise() {
        const t2Vector cells[2] = {t2Vector(2.0f, 2.0f), t2Vector(3.0f, 2.0f)};
        MoveMan::StartImprovisedMode(1, kDanceStylePop, cells);
    }

    void Focus() { mControl.gainFocus(kControlEntrance); }

    // Writes the beat without advancing the bus, so the control sees it in the next Frame(),
    // together with that frame's input.
    void PostBeat(int beat, bool last = false) {
        sBeatMsg msg;
        msg.mBeat = beat;
        msg.mBeatLengthMs = 500;
        msg.mLastBeat = last ? 1 : 0;
        Bus().WriteMsg(msg);
    }

    // One game update: the posts become readable, the song moves on a
    // frame, the application counts a frame and the control runs.
    void Frame(const InputFrameResults* input = nullptr) {
        if (input != nullptr) {
            Bus().WriteMsg(*input);
        }
        NextBusFrame();
        // 17 ms is about one update at 60 Hz; 30 frames make 510 ms, roughly one beat.
        mTimeMs += 17;
        Manager().Update(mTimeMs);
        // The frame count must move before the control runs. The control accepts one claiming step
        // check per application frame, so a stale count would refuse a step after an earlier
        // check.
        ++mGame.frame;
        mControl.update();
    }

    // Runs updates without input until the step under way ends.
    void FinishStep() {
        // The cap of 200 updates turns a step that never ends into a failed assertion instead of
        // an endless loop.
        for (int i = 0; i < 200 && mControl.m_stepping; ++i) {
            Frame();
        }
        // A fatal assertion in a helper returns from the helper alone; the calling test runs on
        // with its remaining checks.
        ASSERT_FALSE(mControl.m_stepping);
    }

    cStage mStage{false, true};
    cDanceControl mControl;
    // Song time in milliseconds, fed to the move manager. Timeline events placed by the tests use
    // the same scale, so those meant to be reached lie after 1000.
    int32_t mTimeMs = 1000;
};

TEST_F(DanceTest, BeatFittedAnimationEndsOnWholeOrHalfBeats) {
    // The expected durations are the nearest multiples of half a beat, 0.25 s: 1.05 is 4.2 halves
    // and becomes 4, or 1.0 s; 1.45 is 5.8 halves and becomes 6, or 1.5 s. The time scale is
    // length over duration, so 1.05 s squeezed into 1.0 s plays at 1.05.
    struct Case {
        float length;
        float duration;
    };
    // Beat 0.5 s, no time since the beat.
    const Case cases[] = {{1.05f, 1.0f}, {1.25f, 1.25f}, {1.45f, 1.5f}, {0.5f, 0.5f}};
    Focus();
    // The fit needs a known beat length and beat time, so one beat is read before the first
    // animation is played. The update that reads it counts as zero time since the beat.
    PostBeat(1);
    Frame();
    for (const Case& c : cases) {
        mBody.length = c.length;
        const float d = mControl.playBeatFittedAnim(40, -1.0f);
        EXPECT_NEAR(d, c.duration, 1e-5f) << c.length;
        EXPECT_NEAR(mBody.timeScale, c.length / c.duration, 1e-5f) << c.length;
        EXPECT_TRUE(mBody.plays.back().force);
    }
    // Time since the newest beat counts against the fitted duration.
    Frame();
    Frame();
    mBody.length = 1.0f;
    // The control counts updates of 1/60 s here, not the 17 ms of song time. Two updates after the
    // beat leave 1.0 - 0.0333 = 0.9667 s, so the animation still ends on the beat.
    const float since = 2.0f / 60.0f;
    EXPECT_NEAR(mControl.playBeatFittedAnim(40, -1.0f), 1.0f - since, 1e-5f);
}

TEST_F(DanceTest, NoInputBeforeTheFirstBeatOrOnBeatZero) {
    Focus();
    const InputFrameResults step = StepInput(kMoveRight);
    Frame(&step);
    EXPECT_FALSE(mControl.m_stepping);
    PostBeat(0);
    Frame(&step);
    // A second update after beat 0 shows that the gate stays shut until a later beat number
    // arrives, not just in the update that read beat 0.
    Frame(&step);
    EXPECT_FALSE(mControl.m_stepping);
    PostBeat(1);
    Frame(&step);
    EXPECT_TRUE(mControl.m_stepping);
    // The move message was written during the update above and is readable only after the bus
    // advances.
    NextBusFrame();
    const std::vector<PlayerMoveMsg> moves = Readable<PlayerMoveMsg>();
    // One message although the same step was asked for in four updates: the refused requests leave
    // nothing on the bus.
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].mCellBefore, t2Vector(2.0f, 2.0f));
    EXPECT_EQ(moves[0].mCellAfter, t2Vector(3.0f, 2.0f));
    // The target cell is reserved as soon as the step starts, while the dancer is still on the
    // way, so that another dancer can't choose it meanwhile.
    EXPECT_EQ(mStage.getDancerReservedPosition(kDancer0), t2Vector(3.0f, 2.0f));
}

TEST_F(DanceTest, StepInterpolatesThenRestsFifteenUpdates) {
    Focus();
    PostBeat(1);
    const InputFrameResults step = StepInput(kMoveRight);
    Frame(&step);
    ASSERT_TRUE(mControl.m_stepping);
    const t4Vector from = mStage.getWorldPositionFromStagePosition(t2Vector(2.0f, 2.0f));
    const t4Vector to = mStage.getWorldPositionFromStagePosition(t2Vector(3.0f, 2.0f));
    // Half way through, the in-step position is half way between the cells.
    const int half = static_cast<int>(std::lround(mControl.m_stepDuration * 60.0f / 2.0f));
    for (int i = 0; i < half; ++i) {
        Frame();
    }
    EXPECT_NEAR(mBody.inStep.x, (from.x + to.x) / 2.0f, std::fabs(to.x - from.x) * 0.05f);
    EXPECT_GT(mBody.animPosition, 0.4f);
    FinishStep();
    EXPECT_EQ(mControl.m_stageCell, t2Vector(3.0f, 2.0f));
    EXPECT_EQ(mBody.pos, to);
    // The finished step releases its reservation. Dancer 1 is not placed in this test, so its
    // value serves as the one to compare with.
    EXPECT_EQ(mStage.getDancerReservedPosition(kDancer0),
              mStage.getDancerReservedPosition(kDancer1));
    // The end of the step is recorded in units of m_updateCounter, which makes the rest a count of
    // updates rather than of song time.
    const int32_t ended = mControl.m_lastStepEnd;

    const InputFrameResults back = StepInput(kMoveLeft);
    // The left step is asked for in each update, so it starts at the first one that allows it. The
    // limit of 40 ends the loop if none does.
    while (!mControl.m_stepping && mControl.m_updateCounter < ended + 40) {
        Frame(&back);
    }
    ASSERT_TRUE(mControl.m_stepping);
    // Fifteen updates after the end refuse the step and the sixteenth takes it.
    EXPECT_EQ(mControl.m_updateCounter, ended + 16);
}

TEST_F(DanceTest, StepChecksOnTheGrid) {
    Focus();
    struct Case {
        t2Vector cell;
        bool allowed;
    };
    // Seen from (2, 2), a step goes to a direct neighbour in a row or column. The diagonal, a cell
    // two or three away and the dancer's own cell are refused.
    const Case cases[] = {{t2Vector(3.0f, 2.0f), true},  {t2Vector(2.0f, 1.0f), true},
                          {t2Vector(3.0f, 3.0f), false}, {t2Vector(4.0f, 2.0f), false},
                          {t2Vector(2.0f, 2.0f), false}, {t2Vector(2.0f, 5.0f), false}};
    for (const Case& c : cases) {
        // A new application frame for each row keeps the verdict of one check from affecting the
        // next.
        ++mGame.frame;
        EXPECT_EQ(mControl.canDancerMoveTo(c.cell, false), c.allowed)
            << c.cell.x << "," << c.cell.y;
    }
    // One accepted check per application frame, whatever became of it.
    ++mGame.frame;
    EXPECT_TRUE(mControl.canDancerMoveTo(t2Vector(3.0f, 2.0f), true));
    // Cell (2, 3) is a legal neighbour and is refused purely because the check before it claimed
    // this frame; two lines on, with a new frame, the same call succeeds.
    EXPECT_FALSE(mControl.canDancerMoveTo(t2Vector(2.0f, 3.0f), true));
    ++mGame.frame;
    EXPECT_TRUE(mControl.canDancerMoveTo(t2Vector(2.0f, 3.0f), true));
    // With one dancer on stage the other dancer's cells play no part.
    mStage.setDancerCurrentPosition(kDancer1, t2Vector(3.0f, 2.0f), false);
    ++mGame.frame;
    EXPECT_TRUE(mControl.canDancerMoveTo(t2Vector(3.0f, 2.0f), false));
}

TEST_F(DanceTest, SecondCheckInTheSameFrameRefusesTheStep) {
    Focus();
    PostBeat(1);
    // This update has no input and so makes no claim, which leaves the frame free for the direct
    // check that follows.
    Frame();
    // Something else checked (and was accepted) this frame without stepping.
    ASSERT_TRUE(mControl.canDancerMoveTo(t2Vector(2.0f, 3.0f), true));
    const InputFrameResults step = StepInput(kMoveRight);
    // The same order as Frame() but without advancing mGame.frame, so the update's own check falls
    // in the frame already claimed and the step does not start, though the beat gate is open and
    // the cell is free.
    Bus().WriteMsg(step);
    NextBusFrame();
    mControl.update();
    EXPECT_FALSE(mControl.m_stepping);
}

TEST_F(DanceTest, TwoDancerStageKeepsTheOtherDancersCells) {
    cStage two(true, true);
    BuildStage(two);
    two.setDancerInitialPosition(kDancer0, t2Vector(2.0f, 2.0f), true);
    two.setDancerInitialPosition(kDancer1, t2Vector(3.0f, 2.0f), true);
    // Dancer 1 blocks two cells at once: (3, 2), where it stands, and (2, 3), which it has
    // reserved. Checking just the current cell would let both dancers end up in the same place.
    two.setDancerReservedPosition(kDancer1, t2Vector(2.0f, 3.0f));
    mBody.stagePtr = &two;
    Focus();
    ++mGame.frame;
    EXPECT_FALSE(mControl.canDancerMoveTo(t2Vector(3.0f, 2.0f), false));
    EXPECT_FALSE(mControl.canDancerMoveTo(t2Vector(2.0f, 3.0f), false));
    EXPECT_TRUE(mControl.canDancerMoveTo(t2Vector(1.0f, 2.0f), false));
}

TEST_F(DanceTest, ImprovisedStepsWaitFiveBeats) {
    // The mode is set before focus is taken, and the assertion below confirms that the control
    // then reports improvising.
    Improvise();
    Focus();
    ASSERT_TRUE(mControl.isImprovised());
    int beat = 1;
    PostBeat(beat++);
    const InputFrameResults right = StepInput(kMoveRight);
    // One beat after focus is enough for the first step.
    Frame(&right);
    ASSERT_TRUE(mControl.m_stepping);
    FinishStep();
    // Twenty updates outlast the fifteen-update rest after a step, so what still holds back the
    // next step can only be the wait for beats.
    for (int i = 0; i < 20; ++i) {
        Frame();
    }
    // Later steps: five beat messages after the previous step began.
    const InputFrameResults left = StepInput(kMoveLeft);
    int beatsPosted = 0;
    // A beat is posted in each update, about thirty times faster than the song. The step still
    // comes with the fifth, so the wait counts beat messages and not elapsed time.
    while (!mControl.m_stepping && beatsPosted < 10) {
        PostBeat(beat++);
        ++beatsPosted;
        Frame(&left);
    }
    EXPECT_EQ(beatsPosted, 5);
    EXPECT_TRUE(mControl.m_stepping);
}

TEST_F(DanceTest, GroovyThenIdleAfterTwentyIdleFrames) {
    mBody.brain = kBrainLocalDancer;
    Focus();
    PostBeat(1);
    InputFrameResults groovy = Input();
    groovy.mGroovyId = 1;
    groovy.mIdle = 0;
    groovy.mGroovyVelocity = 0.75f;
    Frame(&groovy);
    EXPECT_EQ(mControl.m_currentGroovy.GetId(), 1);
    // A groovy input loads the countdown with 20 and each idle frame takes one off. After 19 the
    // groovy is still current; the twentieth clears it and plays the idle animation.
    EXPECT_EQ(mControl.m_idleCountdown, 20);
    EXPECT_FLOAT_EQ(Manager().GetQuery().m_playerGroovyVelocity, 0.75f);
    // The local human's remote leans toward the choreography's groovy.
    EXPECT_FLOAT_EQ(mBody.biasWeight, 3.0f);

    const InputFrameResults idle = Input();
    for (int i = 0; i < 19; ++i) {
        Frame(&idle);
    }
    EXPECT_EQ(mControl.m_currentGroovy.GetId(), 1);
    Frame(&idle);
    EXPECT_FALSE(mControl.m_currentGroovy.IsValid());
    // Index 3 of the fake body's current animations is the body channel and index 2, used by the
    // lip sync test, is the face.
    EXPECT_EQ(mBody.current[3], 5);
    EXPECT_FLOAT_EQ(mBody.plays.back().blend, 2.0f);
}

TEST_F(DanceTest, LastBeatIgnoresTheGroovyAndTheFlourish) {
    Focus();
    // The last-beat flag must suppress both requests even though everything else they need is
    // present: a groovy id, the flourish trigger and a status that permits it.
    PostBeat(100, /*last=*/true);
    InputFrameResults in = Input();
    in.mGroovyId = 1;
    in.mIdle = 0;
    in.mFlourishTrigger = 1;
    FlourishStatusMsg status;
    status.mDancer = 0;
    status.mCanTrigger = 1;
    Bus().WriteMsg(status);
    Frame(&in);
    EXPECT_FALSE(mControl.m_currentGroovy.IsValid());
    EXPECT_FALSE(mControl.m_flourishInProgress);

    // On an ordinary beat the same input starts both.
    PostBeat(101);
    // Messages last for one bus frame, so the status has to be written again to be seen with the
    // second beat.
    Bus().WriteMsg(status);
    Frame(&in);
    EXPECT_TRUE(mControl.m_flourishInProgress);
    NextBusFrame();
    EXPECT_EQ(Readable<FlourishTriggerStartMsg>().size(), 1u);
}

TEST_F(DanceTest, OnePressBeginsOneFlourishWhateverTheStatusesOfItsFrame) {
    // The scorer writes a status at every step of the timelines, so a frame
    // may hold several that can trigger; the press begins one flourish, and
    // the player timeline gets one flourish event (each one earns stars and
    // raises the star level).
    Focus();
    PostBeat(100);
    InputFrameResults in = Input();
    in.mFlourishTrigger = 1;
    FlourishStatusMsg status;
    status.mDancer = 0;
    status.mCanTrigger = 1;
    for (int i = 0; i < 3; ++i) {
        Bus().WriteMsg(status);
    }
    Frame(&in);
    EXPECT_TRUE(mControl.m_flourishInProgress);
    NextBusFrame();
    EXPECT_EQ(Readable<FlourishTriggerStartMsg>().size(), 1u);
    int flourishes = 0;
    const MoveTimeline& player = Manager().GetPlayerTimeline();
    for (int i = 0; i < player.GetCount(); ++i) {
        // The events are counted on the timeline itself, because a start message sent once would
        // not reveal a flourish entered several times.
        flourishes += player.GetEventAt(i)->type == MoveTimeline::kFlourish ? 1 : 0;
    }
    EXPECT_EQ(flourishes, 1);
}

TEST_F(DanceTest, LipSyncFollowsTheSinger) {
    struct Case {
        int dancer;
        int singer;
        int viseme;
    };
    // Singer 0 or 1 names the dancer who sings, 2 makes dancer 0 sing as well, and 3 leaves him
    // silent. A singing dancer takes the posted viseme 3 and face animation 140; a silent one
    // holds viseme 9 and the neutral face 141.
    const Case cases[] = {{0, 1, 9}, {0, 2, 3}, {0, 0, 3}, {1, 1, 3}, {1, 0, 9}, {0, 3, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dancer " << c.dancer << " singer " << c.singer);
        // A fresh body in the same object removes the face left by the previous row while the
        // control's pointer to it stays valid.
        mBody = controltest::FakeBody{};
        mBody.brain = kBrainSinger;
        mBody.peep = c.dancer;
        mBody.stagePtr = &mStage;
        Focus();
        mHost.singer = c.singer;
        PhonemeChangeMsg phoneme;
        phoneme.mPhoneme = 3;
        Bus().WriteMsg(phoneme);
        NextBusFrame();
        // No beat is posted in this test, so the mouth shapes are shown to work without the beat
        // gate that holds back steps.
        mControl.update();
        EXPECT_EQ(mControl.m_viseme, c.viseme);
        EXPECT_EQ(mBody.current[2], c.viseme == 3 ? 140 : 141);
        EXPECT_EQ(mBody.facial.m_cell, 12);
    }
}

TEST_F(DanceTest, OutroBeginHandsOverToTheExitControl) {
    mBody.brain = kBrainLocalDancer;
    Focus();
    // Beat 1 opens the gate, so the missing step below is due to the outro message and not to the
    // wait for the first beat.
    PostBeat(1);
    Bus().WriteMsg(GameExitAnimBeginMsg{});
    const InputFrameResults step = StepInput(kMoveRight);
    Frame(&step);
    EXPECT_FALSE(mControl.m_stepping);
    EXPECT_EQ(mBody.states, std::vector<eControlState>{kControlExit});
    EXPECT_EQ(mGame.crowd, std::vector<int32_t>{1});
    EXPECT_EQ(mBody.vibrationClears, 1);
}

TEST_F(DanceTest, LoseFocusForcesTheSpineBeforeTheDanceStateReset) {
    Focus();
    // Taking focus may log calls of its own; clearing here leaves just what losing focus does, in
    // order.
    mBody.log.clear();
    mControl.loseFocus(kControlExit);
    const std::vector<std::string> expected = {"spineForce", "resetDanceState"};
    EXPECT_EQ(mBody.log, expected);
}

// Follows a combo through the control's states: holding the trigger requests it, kSequenceCharge
// fills the meter, then kSequence plays it or kImprovised resumes. ChargeFrame supplies what each
// update needs and records the state it ends in, so a test can ask about states already passed.
class ComboTest : public DanceTest {
protected:
    void SetUp() override {
        DanceTest::SetUp();
        mBody.brain = kBrainLocalDancer;
        // The item database's pop combos are levels 1 and 2.
        mBody.skill = 1;
        // Improvised mode must be running when focus is gained, since these combos are requested
        // by the player and not by a choreography.
        Improvise();
        Focus();
    }

    // Frames with the charge trigger held (or not) and stars on the score.
    void ChargeFrame(bool held, int stars = 3) {
        // The star count is sent again in each frame because a message is gone after one bus
        // frame.
        ScoreStatusMsg score;
        score.mPlayer = 0;
        score.mStars = stars;
        Bus().WriteMsg(score);
        // The first call posts a beat and then each thirtieth does, 30 * 17 = 510 ms apart, which
        // keeps the beats close to the song time.
        if (mFrames++ % 30 == 0) {
            PostBeat(mBeat++);
        }
        InputFrameResults in = Input();
        in.mChargeTrigger = held ? 1 : 0;
        in.mChargeAmount = held ? 65535 : 0;
        Frame(&in);
        // The state value is used as an index, so it must stay below the array's size of 8.
        mStatesSeen[mControl.getDanceState()] = true;
        EXPECT_FALSE(mControl.isInBumpingState());
        EXPECT_FALSE(mControl.isInBumpingChargeState());
    }

    int mFrames = 0;
    int mBeat = 1;
    bool mStatesSeen[8] = {};
};

// The held frames form a counter: 19 held give 19, the released one takes it to 18, and the next
// two bring it to 19 and then 20, which triggers. A brief slip of the trigger therefore costs one
// frame and does not start the count afresh.
TEST_F(ComboTest, ImprovisedComboNeedsTheTriggerHeldTwentyFrames) {
    for (int i = 0; i < 19; ++i) {
        ChargeFrame(true);
    }
    EXPECT_FALSE(mControl.m_improvisedSequenceTriggered);
    // A released frame counts down; two more held frames reach 20.
    ChargeFrame(false);
    ChargeFrame(true);
    EXPECT_FALSE(mControl.m_improvisedSequenceTriggered);
    ChargeFrame(true);
    EXPECT_TRUE(mControl.m_improvisedSequenceTriggered);
    EXPECT_EQ(mControl.starsAvailable(), 3);
}

TEST_F(ComboTest, NoImprovisedComboWithoutStarsOrBeatsLeft) {
    // Thirty frames are well past the twenty needed, so the missing stars alone hold the combo
    // back.
    for (int i = 0; i < 30; ++i) {
        ChargeFrame(true, 0);
    }
    EXPECT_FALSE(mControl.m_improvisedSequenceTriggered);
    // 27 beats left in the song: too few for a combo.
    mBeats = cConstantTempoBeats(120.0f, 60);
    // At 120 beats a minute a beat lasts 500 ms, so the song jumps to beat 32; with 60 beats
    // numbered from 0 the last is 59, and 59 - 32 = 27.
    mTimeMs = 32 * 500;
    for (int i = 0; i < 30; ++i) {
        ChargeFrame(true, 3);
    }
    EXPECT_FALSE(mControl.m_improvisedSequenceTriggered);
}

TEST_F(ComboTest, ChargedComboPausesRecognitionAndComesBack) {
    for (int i = 0; i < 20; ++i) {
        ChargeFrame(true);
    }
    ASSERT_TRUE(mControl.m_improvisedSequenceTriggered);
    // Charge at full strength until the combo begins.
    for (int i = 0; i < 600 && mControl.getDanceState() != cDanceControl::kSequence; ++i) {
        ChargeFrame(true);
    }
    EXPECT_TRUE(mStatesSeen[cDanceControl::kSequenceCharge]);
    ASSERT_EQ(mControl.getDanceState(), cDanceControl::kSequence);
    EXPECT_EQ(mBody.pauses, 1);
    EXPECT_EQ(mBody.resumes, 0);
    ASSERT_FALSE(mGame.shown.empty());
    EXPECT_EQ(mGame.shown.back().element, 17);
    NextBusFrame();

    // The scorer completes the combo; its ending plays, then improvising
    // resumes with recognition back on.
    SequenceCompleteMsg done;
    done.mDancer = 0;
    done.mResult = SequenceCompleteMsg::kApproved;
    Bus().WriteMsg(done);
    // A nonzero category on the body channel says that the ending is still playing. The control
    // stays in the outro until it reads 0 and only then resumes recognition, so the test sets the
    // value before each update.
    mBody.category[3] = 5;
    ChargeFrame(false);
    EXPECT_EQ(mBody.strikes, 1);
    EXPECT_TRUE(mControl.m_sequenceOutro);
    mBody.category[3] = 0;
    ChargeFrame(false);
    EXPECT_EQ(mControl.getDanceState(), cDanceControl::kImprovised);
    EXPECT_TRUE(mControl.m_improvisedSequenceDone);
    EXPECT_EQ(mBody.resumes, 1);
}

TEST_F(ComboTest, ChargeWithoutFullSectionsFallsBackToImprovising) {
    for (int i = 0; i < 20; ++i) {
        ChargeFrame(true);
    }
    ASSERT_TRUE(mControl.m_improvisedSequenceTriggered);
    // Released: the meter stays empty.
    for (int i = 0; i < 600 && !mStatesSeen[cDanceControl::kImprovised]; ++i) {
        ChargeFrame(false);
    }
    EXPECT_TRUE(mStatesSeen[cDanceControl::kSequenceCharge]);
    EXPECT_FALSE(mStatesSeen[cDanceControl::kSequence]);
    EXPECT_EQ(mControl.getDanceState(), cDanceControl::kImprovised);
}

TEST_F(ComboTest, KaraokeSingerHasStarsAndASilentCharger) {
    mBody.brain = kBrainSinger;
    // SetUp already gave the control focus as a local dancer; focus is taken again after the brain
    // has changed to the singer.
    Focus();
    for (int i = 0; i < 20; ++i) {
        // The score reports zero stars throughout, so the 99 that follow come from the control's
        // rule for the singer and not from a message.
        ChargeFrame(true, 0);
    }
    EXPECT_EQ(mControl.starsAvailable(), 99);
    ASSERT_TRUE(mControl.m_improvisedSequenceTriggered);
    for (int i = 0; i < 600 && !mControl.m_chargerActive; ++i) {
        ChargeFrame(true, 0);
    }
    ASSERT_TRUE(mControl.m_chargerActive);
    // The charger runs to its end before the sounds are checked, so the silence covers the whole
    // charge.
    for (int i = 0; i < 600 && mControl.getCharger().IsActive(); ++i) {
        ChargeFrame(true, 0);
    }
    EXPECT_FALSE(mControl.getCharger().IsActive());
    EXPECT_TRUE(mGame.sounds.empty());
}

}  // namespace

namespace {

// A choreography's combo: trigger at 1.5 s, begin at 3 s; the charge ends at
// the begin and its end message decides the state one update later.
TEST_F(DanceTest, ChoreographyChargeEndsInTheComboOrImprovising) {
    struct Case {
        bool preCharged;
        bool chargeOnly;
        int stars;
        bool held;
        cDanceControl::eDanceState after;
    };
    // The first three rows need both stars and a held trigger to reach the combo. A pre-charged
    // combo needs neither, as the fourth row shows. A charge-only one returns to improvising even
    // with a full charge.
    const Case cases[] = {
        {false, false, 3, true, cDanceControl::kSequence},
        {false, false, 0, true, cDanceControl::kImprovised},
        {false, false, 3, false, cDanceControl::kImprovised},
        {true, false, 0, false, cDanceControl::kSequence},
        {true, true, 3, true, cDanceControl::kImprovised},
    };
    mBody.skill = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pre-charged " << c.preCharged << " charge-only "
                                        << c.chargeOnly << " stars " << c.stars);
        // A new manager, the clock set back and an empty bus keep one row's timeline events and
        // messages out of the next.
        MoveMan::Destroy();
        MoveMan::Create(kGameTypeDance);
        mTimeMs = 1000;
        Bus().Init();
        mBody.plays.clear();
        Sequence combo(1, kDancer0);  // pop, level 2
        combo.m_shortLeadIn = c.preCharged;
        combo.m_chargeTag = c.chargeOnly;
        Manager().GetTargetTimeline().AddSequenceTrigger(combo, 1500);
        Manager().GetTargetTimeline().AddSequenceBegin(combo, 3000);
        Focus();
        bool charged = false;
        int beat = 1;
        // 150 frames of 17 ms carry the song from 1000 to 3550 ms. The trigger at 1500 passes in
        // the 30th update (1510) and the begin at 3000 in the 118th (3006), which leaves 32
        // updates for the end message to settle the state.
        for (int frame = 0; frame < 150; ++frame) {
            if (frame % 30 == 0) {
                PostBeat(beat++);
            }
            ScoreStatusMsg score;
            score.mPlayer = 0;
            score.mStars = c.stars;
            Bus().WriteMsg(score);
            InputFrameResults in = Input();
            in.mChargeTrigger = c.held ? 1 : 0;
            in.mChargeAmount = c.held ? 65535 : 0;
            Frame(&in);
            // Charging is over before the loop ends, so it is remembered as it happens.
            charged = charged || mControl.getDanceState() == cDanceControl::kSequenceCharge;
            EXPECT_FALSE(mControl.isInBumpingState());
        }
        EXPECT_TRUE(charged);
        EXPECT_EQ(mControl.getDanceState(), c.after);
        // The charge animation played while charging.
        bool chargeAnim = false;
        for (const auto& play : mBody.plays) {
            chargeAnim = chargeAnim || play.anim == 67;
        }
        EXPECT_TRUE(chargeAnim);
    }
}

}  // namespace

namespace {

TEST_F(DanceTest, AuditionStepsFollowTheHint) {
    const t2Vector cells[2] = {t2Vector(2.0f, 2.0f), t2Vector(3.0f, 2.0f)};
    MoveMan::StartAuditionMode(1, kDanceStylePop, cells);
    // The hint lies at 1010 ms and the first Frame() moves the clock to 1017, so it is already in
    // force when the first input is handled.
    Manager().GetTargetTimeline().AddDisplacement(DisplacementMove(kMoveRight), 1010);
    Focus();
    PostBeat(1);
    const InputFrameResults left = StepInput(kMoveLeft);
    Frame(&left);
    // The beat gate is open and the left cell is a plain neighbour; the step is refused because it
    // goes against the hint of (1, 0), which the right step then matches.
    EXPECT_FALSE(mControl.m_stepping);
    ASSERT_EQ(Manager().GetMoveHint(), t2Vector(1.0f, 0.0f));
    const InputFrameResults right = StepInput(kMoveRight);
    Frame(&right);
    EXPECT_TRUE(mControl.m_stepping);
}

}  // namespace
