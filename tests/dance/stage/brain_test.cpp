// The dancers' brains: the local player's record from its input states, the
// blocked record and when nothing is posted, the rumble record, and the CPU
// dancer's target score, performance, groovy decisions, steps and swings.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "characters/rider/BaseBrain.h"
#include "core/hash/console_rand.h"
#include "dance/brain/Computer.h"
#include "dance/brain/QoxPlayer.h"
#include "dance/brain/brain_host.h"
#include "dance/input/Input.h"
#include "dance/input/InputPad.h"
#include "dance/input/input_map_loader.h"
#include "dance/pad/PadDevice.h"
#include "stage_fixture.h"

namespace {

using stagetest::StageTest;

// Answers each brain query from a plain field, ignoring which rider or dancer is asked about, so a
// test changes what the brain sees by assigning a field between two calls. The control and scorer
// pointers are borrowed and null unless a test sets them.
class TestBrainHost final : public iBrainHost {
public:
    int32_t peepIndex(const cRider*) const override { return peep; }
    int32_t controlState(const cRider*) const override { return state; }
    int32_t skillLevel(const cRider*) const override { return skill; }
    iBrainDanceControl* danceControl(cRider*) const override { return control; }
    iBrainDanceScorer* danceScorer(int32_t) const override { return scorer; }

    int32_t peep = 0;
    // Dancing is the default state, so a test that says nothing about the state gets a brain that
    // posts records.
    int32_t state = kControlDance;
    int32_t skill = 1;
    iBrainDanceControl* control = nullptr;
    iBrainDanceScorer* scorer = nullptr;
};

class BrainTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        // The brains reach the host through this global pointer into the fixture, so it has to be
        // set before a test runs a brain.
        SetBrainHost(&mBrainHost);
        // A fixed seed gives each test the same random draws whichever tests ran before it.
        crt::srand(1);
    }
    void TearDown() override {
        // The host is a member of the fixture, so the global pointer is dropped here before the
        // fixture and its host are destroyed.
        SetBrainHost(nullptr);
        StageTest::TearDown();
    }

    // The records the brains posted this frame, made readable.
    std::vector<InputFrameResults> PostedRecords() {
        // The bus has to turn over first, because a message written in this frame can only be read
        // in the next one. It also means that each call returns just the records posted since the
        // previous turn.
        NextBusFrame();
        std::vector<InputFrameResults> records;
        for (const InputFrameResults* record = mHost.messages.ReadFrameMsg<InputFrameResults>();
             record != nullptr; record = mHost.messages.NextReadFrameMsg(record)) {
            // Copied by value, so the result stays usable when the bus moves on to later frames.
            records.push_back(*record);
        }
        return records;
    }

    // Makes the current event a dance event (the dance bit) or none.
    static void SetDanceEvent(bool dance) {
        // The flag is static so that the installed hook can read it after this function has
        // returned. A later call changes the answer by assigning the flag again.
        static bool sDance = false;
        sDance = dance;
        MoveHooks().currentEvent = [](int32_t* type, int32_t* style) {
            *type = kGameTypeDance;
            *style = 0;
            return sDance;
        };
    }

    TestBrainHost mBrainHost;
};

// An input map over raw values 0-13 and a pad to press them.
class LocalPlayerTest : public BrainTest {
protected:
    void SetUp() override {
        BrainTest::SetUp();
        cInputMapMemoryFiles files;
        files.add("map.cfg",
                  "DisplacementLeft = button0;\nDisplacementRight = button1;\n"
                  "DisplacementForwards = button2;\nDisplacementBackwards = button3;\n"
                  "SequenceUp = button4;\nSequenceJump = button5;\nSequenceClap = button6;\n"
                  "IdleMove = button7;\nGroovyMove = button8;\nGroovyPosition = button9;\n"
                  "ChargeAmount = button10;\nChargeTrigger = button11;\nMoveUp = button12;\n"
                  "UsingDPADDisplacementMode = button13;\n");
        // In this map buttonN stands for raw value N, so the indexes handed to Press are the
        // button numbers in the text above.
        mMap = LoadInputMapFile(files, "map.cfg", {}).map;
        ASSERT_NE(mMap, nullptr);
        // The input works through pointers to the pad and the map, so both must outlive it.
        mInput = std::make_unique<cInput>(&mPad, mMap.get());
        mBrain.bindInput(mInput.get(), nullptr);
    }

    // Sets the whole pad and not just the named values: whatever is left out goes back to 0, so
    // nothing stays pressed from an earlier call. Indexes must lie in 0 to 13, the size of the raw
    // array.
    void Press(std::vector<std::pair<int, float>> values) {
        float raw[14] = {};
        for (const auto& [index, value] : values) {
            raw[index] = value;
        }
        mPad.update(14, raw);
    }

    // Runs the brain once and expects exactly one record. The check is an EXPECT because an ASSERT
    // cannot be used in a function that returns a value; with no record a default one is returned,
    // so the caller does not index an empty vector.
    InputFrameResults OneRecord() {
        mBrain.generateDanceInput();
        const std::vector<InputFrameResults> records = PostedRecords();
        EXPECT_EQ(records.size(), 1u);
        return records.empty() ? InputFrameResults{} : records[0];
    }

    // The order of these members matters: they are destroyed from last to first, so the brain goes
    // before the input it is bound to, and the input before the pad and the map.
    std::unique_ptr<cInputMap> mMap;
    cInputPad mPad;
    std::unique_ptr<cInput> mInput;
    cQoxPlayer mBrain{kBrainLocalDancer};
};

// In the pairs tried, the later direction in the order left, right, forwards, backwards wins, and
// size does not count: 0.5 forwards beats 1.0 right. Any value other than zero counts as set, so
// -1.0 backwards beats 1.0 forwards.
TEST_F(LocalPlayerTest, LastSetDisplacementStateWins) {
    const struct {
        std::vector<std::pair<int, float>> pressed;
        uint8_t displacement;
    } cases[] = {
        {{}, kMoveNone},
        {{{0, 1.0f}}, kMoveLeft},
        {{{0, 1.0f}, {1, 1.0f}}, kMoveRight},
        {{{0, 1.0f}, {3, 1.0f}}, kMoveBackwards},
        {{{2, 1.0f}, {3, -1.0f}}, kMoveBackwards},
        {{{1, 1.0f}, {2, 0.5f}}, kMoveForwards},
    };
    for (const auto& c : cases) {
        Press(c.pressed);
        EXPECT_EQ(OneRecord().mDisplacement, c.displacement) << c.pressed.size();
    }
}

TEST_F(LocalPlayerTest, RecordCarriesTheInputStates) {
    // The host now names dancer 1, so the dance style has to be set on that dancer's timeline for
    // the groovy label to be translated.
    mBrainHost.peep = 1;
    MoveMan::Create(kGameTypeDance);
    // Classifier label 7 is groovy 4 in hip-hop.
    MoveMan::Get(static_cast<eDancer>(1))->GetPlayerTimeline().m_danceStyle = kDanceStyleHipHop;
    // None of the displacement buttons 0 to 3 is pressed. MoveUp, button 12, is the only direction
    // given, and the record is expected to report it as a backwards stick movement.
    Press({{5, 1.0f},
           {6, 1.0f},
           {7, 1.0f},
           {8, 7.0f},
           {9, 0.5f},
           {10, 1.7f},
           {11, 1.0f},
           {12, 1.0f},
           {13, 1.0f}});
    const InputFrameResults record = OneRecord();
    EXPECT_EQ(record.mType, kMsgInputFrameResult);
    EXPECT_EQ(record.mDancer, 1);
    EXPECT_EQ(record.mGroovyId, 4);
    // The position travels as a packed short, so the expected value goes through the same
    // conversion and the check does not depend on how it rounds.
    EXPECT_EQ(record.mGroovyPosition, record.FloatToShort(0.5f, -1.0f, 1.0f));
    EXPECT_EQ(record.mIdle, 1);
    // The charge amount is held to 0..1.
    EXPECT_EQ(record.mChargeAmount, 65535);
    EXPECT_EQ(record.mChargeTrigger, 1);
    EXPECT_EQ(record.mDPadStep, 1);
    EXPECT_EQ(record.mStickMovement, kMoveBackwards);
    // Jump and clap are the sequence buttons pressed, and they fill slots 3 and 5. SequenceUp is
    // left at zero, and so are the other four slots.
    const uint8_t swings[6] = {0, 0, 0, 1, 0, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(record.mSwings[i], swings[i]) << i;
    }
    // The counter goes up with a posted record; the test of the silent states below expects it to
    // stay at 0.
    EXPECT_EQ(mBrain.getGeneratedCount(), 1);
}

TEST_F(LocalPlayerTest, BlockedInputIsANeutralRecord) {
    // Blocking does not silence the brain. One record must still go out, since OneRecord fails
    // without it, but the pressed buttons must leave no trace in it.
    mBrain.setBlockInput(true);
    Press({{0, 1.0f}, {4, 1.0f}, {5, 1.0f}, {8, 2.0f}, {11, 1.0f}, {13, 1.0f}});
    const InputFrameResults record = OneRecord();
    EXPECT_EQ(record.mIdle, 1);
    EXPECT_EQ(record.mGroovyId, -1);
    EXPECT_EQ(record.mGroovyVelocity, 0.0f);
    // The neutral position is the middle of the range -1 to 1 in packed form, so it is compared
    // through the packing and not with a literal 0.
    EXPECT_EQ(record.mGroovyPosition, record.FloatToShort(0.0f, -1.0f, 1.0f));
    EXPECT_EQ(record.mDisplacement, kMoveNone);
    EXPECT_EQ(record.mStickMovement, kMoveNone);
    EXPECT_EQ(record.mChargeTrigger, 0);
    EXPECT_EQ(record.mDPadStep, 0);
    for (const uint8_t swing : record.mSwings) {
        EXPECT_EQ(swing, 0);
    }
}

TEST_F(LocalPlayerTest, NothingPostedOutsideDanceAndPractice) {
    // Left stays pressed through all the states below, so an empty bus can only come from the
    // control state and not from an idle pad.
    Press({{0, 1.0f}});
    for (const int32_t state : {kControlVoid, kControlReset, kControlEntrance, kControlExit}) {
        mBrainHost.state = state;
        mBrain.generateDanceInput();
        EXPECT_TRUE(PostedRecords().empty()) << state;
    }
    EXPECT_EQ(mBrain.getGeneratedCount(), 0);
    mBrainHost.state = kControlPractice;
    // The same press gives a record as soon as the state is practice, which shows that the silent
    // states did not disturb the input.
    EXPECT_EQ(OneRecord().mDisplacement, kMoveLeft);
    // Without a bound input or without pad values there is nothing either.
    mPad.update(0, nullptr);
    mBrain.generateDanceInput();
    EXPECT_TRUE(PostedRecords().empty());
    // The host still says practice here, so the missing input alone keeps this brain silent.
    cQoxPlayer unbound(kBrainLocalDancer);
    unbound.generateDanceInput();
    EXPECT_TRUE(PostedRecords().empty());
}

// Keeps each level sent to the motor, in order, so a test can check both the values and how many
// writes there were.
class CountingRemote final : public cPadDevice {
public:
    int sampleButtons(float*, int) override { return 0; }
    int numActuators() override { return 1; }
    void setActuator(int, float level) override { levels.push_back(level); }
    void resetMotionValues() override {}
    std::vector<float> levels;
};

TEST_F(BrainTest, PlayerRumbleRecord) {
    CountingRemote remote;
    cQoxPlayer brain(kBrainLocalDancer);
    EXPECT_TRUE(brain.isLocal());
    EXPECT_TRUE(brain.isHuman());
    brain.bindInput(nullptr, &remote);
    brain.vibrationBump(0.6f);
    // A weaker bump does not replace a stronger one, so 0.6 stays after 0.3. The rumble below has
    // no such rule: the last value set counts, and 0.2 replaces 0.8.
    brain.vibrationBump(0.3f);
    brain.vibrationRumble(0.8f);
    brain.vibrationRumble(0.2f);
    EXPECT_FLOAT_EQ(brain.getBump(), 0.6f);
    EXPECT_FLOAT_EQ(brain.getRumble(), 0.2f);
    brain.vibrationUpdate();
    // With these values set, an update is expected to write nothing to the motor, so the list is
    // still empty when the reset comes.
    EXPECT_TRUE(remote.levels.empty());
    brain.vibrationReset();
    EXPECT_EQ(brain.getBump(), 0.0f);
    EXPECT_EQ(brain.getRumble(), 0.0f);
    // The reset writes a single 0 to the motor besides clearing both stored values.
    EXPECT_EQ(remote.levels, std::vector<float>{0.0f});
}

TEST_F(BrainTest, TargetScoreStaysInRange) {
    bool low = false;
    bool high = false;
    for (uint32_t seed = 1; seed < 400; ++seed) {
        crt::srand(seed);
        const float score = cComputer::getAITargetScore(3);
        // The lower bound is the score with all fifteen draws at zero: 0.1 x 3 = 0.3. The upper
        // bound is a cap, since high draws would go past 9.5.
        EXPECT_GE(score, 0.3f);
        EXPECT_LE(score, 9.5f);
        // Over the 399 seeds there must be scores on both sides of the mean of about 7.05. Without
        // this a constant score would pass the range checks.
        low = low || score < 6.0f;
        high = high || score > 7.0f;
    }
    // The sum of fifteen draws spreads around 0.1 x (3 + 67.5).
    EXPECT_TRUE(low);
    EXPECT_TRUE(high);
    // At level 200 the level alone gives 0.1 x 200 = 20, so the cap decides the result whatever is
    // drawn.
    EXPECT_FLOAT_EQ(cComputer::getAITargetScore(200), 9.5f);
}

TEST_F(BrainTest, PerformanceFollowsTheScoreRatio) {
    // Needed for the steps below to show: outside a dance event the performance is simply set to
    // 1, as the end of this test checks.
    SetDanceEvent(true);
    const struct {
        const char* name;
        float target;
        float ratios[3];
        // The sign drives the score towards the target: above it the CPU gets worse, below it
        // better. The step is 0.0015 while the score moves away from the target and only 0.0004
        // while it is already coming back.
        float step;  // performance change per update
    } cases[] = {
        {"above the target and rising", 0.1f, {0.5f, 0.6f, 0.7f}, -0.0015f},
        {"above the target and falling", 0.1f, {0.7f, 0.6f, 0.5f}, -0.0004f},
        {"below the target and falling", 0.9f, {0.7f, 0.6f, 0.5f}, 0.0015f},
        {"below the target and rising", 0.9f, {0.5f, 0.6f, 0.7f}, 0.0004f},
    };
    for (const auto& c : cases) {
        cComputer brain(Population::tComputerInitializer{});
        // Replaces the randomly drawn target, so that the ratios of the case lie clearly above or
        // below it.
        brain.m_targetRatio = c.target;
        // The first score only sets the ratio the next ones compare with.
        ScoreStatusMsg score;
        score.mMaxScore = 100.0f;
        score.mScore = 100.0f * c.ratios[0];
        mHost.messages.WriteMsg(score);
        NextBusFrame();
        brain.adjustPerformance();
        // Both later scores move the same way, so each update must give the same step. The
        // difference is taken around a single update, which leaves the starting performance out of
        // the check.
        for (int i = 1; i < 3; ++i) {
            const float before = brain.m_performance;
            score.mScore = 100.0f * c.ratios[i];
            mHost.messages.WriteMsg(score);
            NextBusFrame();
            brain.adjustPerformance();
            EXPECT_NEAR(brain.m_performance - before, c.step, 1e-6f) << c.name;
        }
    }

    // A score for another dancer or with no maximum changes nothing.
    cComputer brain(Population::tComputerInitializer{});
    brain.m_targetRatio = 0.5f;
    ScoreStatusMsg other;
    // The host makes this brain dancer 0. Had the message been taken, 90 of 100 would have moved
    // the ratio to 0.9.
    other.mPlayer = 1;
    other.mScore = 90.0f;
    other.mMaxScore = 100.0f;
    mHost.messages.WriteMsg(other);
    ScoreStatusMsg empty;
    // The default message has no maximum, so it must be skipped before a ratio is worked out from
    // it.
    mHost.messages.WriteMsg(empty);
    NextBusFrame();
    brain.adjustPerformance();
    EXPECT_FLOAT_EQ(brain.m_currentRatio, 0.5f);

    // A sabotage costs target and performance, whoever it aims at.
    brain.m_performance = 0.8f;
    SabotageMsg sabotage;
    sabotage.mTarget = 1;
    mHost.messages.WriteMsg(sabotage);
    NextBusFrame();
    brain.adjustPerformance();
    // The sabotage takes 0.02 off the target and 0.5 off the performance. The ordinary step comes
    // on top in the same call: the ratio of 0.5 is now above the target of 0.48 and is not rising,
    // so a further 0.0004 goes.
    EXPECT_NEAR(brain.m_targetRatio, 0.48f, 1e-6f);
    EXPECT_NEAR(brain.m_performance, 0.3f - 0.0004f, 1e-6f);

    // Outside dance events, and for a replay, the CPU dances at its best.
    cComputer replay(Population::tComputerInitializer{kBrainReplay, nullptr, 0});
    replay.adjustPerformance();
    EXPECT_EQ(replay.m_performance, 1.0f);
    SetDanceEvent(false);
    // The performance was about 0.3 before this call, so reaching 1 shows that it is set outright
    // and not raised in small steps.
    brain.adjustPerformance();
    EXPECT_EQ(brain.m_performance, 1.0f);
    // The target ratio is drawn once, a tenth of a level-3 target score.
    EXPECT_GE(replay.m_targetRatio, 0.03f);
    EXPECT_LE(replay.m_targetRatio, 0.95f);
}

class ComputerStepTest : public BrainTest {
protected:
    // Dancer 0 on (2, 2) hinted right towards (3, 2).
    MoveMan& HintRight() {
        MoveMan::Create(kGameTypeDance);
        MoveMan& manager = *MoveMan::Get(static_cast<eDancer>(0));
        // Both timelines start from the same pair of cells, target first and dancer second. The
        // query is reset after them so that it does not keep a place in the old contents.
        manager.GetPlayerTimeline().Reset(t2Vector(3, 2), t2Vector(2, 2));
        manager.GetTargetTimeline().Reset(t2Vector(3, 2), t2Vector(2, 2));
        manager.GetQuery().Reset();
        // The hint is worked out during the update: target (3, 2) less dancer (2, 2) gives (1, 0).
        manager.Update(100);
        EXPECT_EQ(manager.GetMoveHint(), t2Vector(1, 0));
        return manager;
    }

    // Runs only the step decision, with a fresh record, so nothing reaches the bus. The host clock
    // moves but the manager is not updated, so the hint stays the same from call to call.
    InputFrameResults StepAt(cComputer& brain, float seconds) {
        mHost.time = seconds;
        InputFrameResults record;
        brain.setDisplacement(record);
        return record;
    }
};

TEST_F(ComputerStepTest, StepsAfterADelayThatShrinksWithPerformance) {
    HintRight();
    cComputer best(Population::tComputerInitializer{});
    best.m_performance = 1.0f;
    // The first call only notes when the step became needed. At full performance the delay is 0.4
    // s, so 10.39 is too early and 10.41 is late enough.
    EXPECT_EQ(StepAt(best, 10.0f).mDPadStep, 0);
    EXPECT_EQ(StepAt(best, 10.39f).mDPadStep, 0);
    for (int i = 0; i < 30; ++i) {
        const InputFrameResults record = StepAt(best, 10.41f + 0.1f * static_cast<float>(i));
        EXPECT_EQ(record.mDPadStep, 1);
        EXPECT_EQ(record.mDisplacement, kMoveRight);
    }

    cComputer worst(Population::tComputerInitializer{});
    worst.m_performance = 0.0f;
    // At zero performance the delay is 5.4 s: a need noted at 20.0 gives nothing at 25.39 and a
    // step at 25.41.
    EXPECT_EQ(StepAt(worst, 20.0f).mDPadStep, 0);
    const InputFrameResults early = StepAt(worst, 25.39f);
    EXPECT_EQ(early.mDPadStep, 0);
    EXPECT_EQ(early.mDisplacement, kMoveNone);
    int hinted = 0;
    for (int i = 0; i < 200; ++i) {
        const InputFrameResults record = StepAt(worst, 25.41f + 0.01f * static_cast<float>(i));
        EXPECT_EQ(record.mDPadStep, 1);
        EXPECT_LE(record.mDisplacement, kMoveBackwards);
        hinted += record.mDisplacement == kMoveRight ? 1 : 0;
    }
    // Hinted with probability 0.4, plus a quarter of the random steps.
    EXPECT_GT(hinted, 80);
    EXPECT_LT(hinted, 150);

    // Once the hint is gone the need is forgotten.
    cComputer noHint(Population::tComputerInitializer{});
    // With the managers gone there is no hint to read at all, and the brain has to cope with that.
    // A need time of -1 means that no step is pending.
    MoveMan::Destroy();
    EXPECT_EQ(StepAt(noHint, 30.0f).mDisplacement, kMoveNone);
    EXPECT_EQ(noHint.m_stepNeedTime, -1.0f);
}

// A dance control that refuses the cells it is told to.
class RefusingControl final : public iBrainDanceControl {
public:
    bool isImprovised() const override { return false; }
    bool isInBumpingChargeState() const override { return false; }
    bool isSequenceCharging() const override { return false; }
    int32_t starsAvailable() const override { return 0; }
    float getChargeNeededForBumping() const override { return 0.7f; }
    float getChargeNeededForSequence() const override { return 0.5f; }
    t2Vector stageCell() const override { return t2Vector(2, 2); }
    // Only the listed cells are refused, and the second argument plays no part. A test can change
    // the list between two calls to close further ways.
    bool canDancerMoveTo(const t2Vector& cell, bool) override {
        for (const t2Vector& refused : refusedCells) {
            if (refused == cell) {
                return false;
            }
        }
        return true;
    }
    std::vector<t2Vector> refusedCells;
};

TEST_F(ComputerStepTest, RefusedStepGoesRoundOrWaits) {
    MoveMan& manager = HintRight();
    RefusingControl control;
    mBrainHost.control = &control;
    control.refusedCells = {t2Vector(3, 2)};
    cComputer brain(Population::tComputerInitializer{});
    brain.m_performance = 1.0f;
    // One cell away: no way round, no step.
    StepAt(brain, 1.0f);
    // The need noted at 1.0 is past its 0.4 s delay by now, so the step is really tried and
    // refused. The refusal also clears the need, and the delay has to start again.
    EXPECT_EQ(StepAt(brain, 3.0f).mDisplacement, kMoveNone);
    EXPECT_EQ(brain.m_stepNeedTime, -1.0f);

    // Further away the CPU goes forwards or backwards instead.
    manager.GetTargetTimeline().AddDisplacement(DisplacementMove(kMoveRight), 200);
    manager.Update(300);
    ASSERT_EQ(manager.GetQuery().m_targetPos, t2Vector(4, 2));
    // Starts the delay again, since the refusal cleared it; the calls from 5.0 on are then late
    // enough to step.
    StepAt(brain, 4.0f);
    for (int i = 0; i < 20; ++i) {
        const uint8_t step = StepAt(brain, 5.0f + static_cast<float>(i)).mDisplacement;
        EXPECT_TRUE(step == kMoveForwards || step == kMoveBackwards) << int{step};
    }
    // With those refused too it takes the second choice without asking.
    control.refusedCells = {t2Vector(3, 2), t2Vector(2, 3), t2Vector(2, 1)};
    for (int i = 0; i < 20; ++i) {
        const uint8_t step = StepAt(brain, 30.0f + static_cast<float>(i)).mDisplacement;
        // Right leads to the refused (3, 2), so accepting it here shows that the last choice is
        // not checked against the control. Left would lead to (1, 2), which is free.
        EXPECT_TRUE(step == kMoveRight || step == kMoveLeft) << int{step};
    }
}

TEST_F(BrainTest, GroovyDecisionAtMostOncePerSecondUnlessTheTargetChanges) {
    MoveMan::Create(kGameTypeDance);
    MoveMan& manager = *MoveMan::Get(static_cast<eDancer>(0));
    manager.GetTargetTimeline().AddGroovy(GroovyMove(0), 100);
    manager.GetTargetTimeline().AddGroovy(GroovyMove(1), 2500);
    cComputer brain(Population::tComputerInitializer{});
    brain.m_performance = 1.0f;
    std::vector<float> decisions;
    // Plays whole frames at 60 a second from 200 ms (12 x 1000 / 60) to 4,983 ms. Frame 150 falls
    // exactly on 2,500 ms, when the second groovy begins.
    for (int frame = 12; frame < 300; ++frame) {
        const int32_t ms = frame * 1000 / 60;
        mHost.time = static_cast<float>(ms) / 1000.0f;
        // The manager goes first, so the brain decides on the target groovy of this same frame.
        manager.Update(ms);
        const float before = brain.m_lastGroovyDecision;
        InputFrameResults record;
        brain.setGroovyMove(record);
        // The brain stores the time of its last decision, so a change in that field is how the
        // test notices a new one.
        if (brain.m_lastGroovyDecision != before) {
            decisions.push_back(mHost.time);
        }
        if (ms >= 200) {
            // A perfect CPU dances the target groovy.
            EXPECT_EQ(record.mGroovyId, ms < 2500 ? 0 : 1) << ms;
            EXPECT_EQ(record.mIdle, 0) << ms;
        }
    }
    ASSERT_GE(decisions.size(), 4u);
    // Decisions at 0.2 s (before any target), 0.216 (the target appears),
    // then once a second, and at once when the target changes at 2.5 s.
    bool sawChange = false;
    for (size_t i = 1; i < decisions.size(); ++i) {
        const float gap = decisions[i] - decisions[i - 1];
        if (decisions[i] >= 2.5f && decisions[i - 1] < 2.5f) {
            sawChange = true;
            EXPECT_LT(decisions[i], 2.52f);
            continue;
        }
        // The first gap is a single frame, because the appearing target forces a decision, so the
        // one-second rule does not apply to it.
        if (i == 1) {
            continue;
        }
        EXPECT_GE(gap, 1.0f) << decisions[i];
        // A decision can only fall on a frame, so the gap may overrun the second by up to one
        // frame, about 0.017 s.
        EXPECT_LT(gap, 1.02f) << decisions[i];
    }
    // Without this check the test would also pass if the target change never forced a decision.
    EXPECT_TRUE(sawChange);
}

TEST_F(BrainTest, ComputerPostsOneRecordPerUpdate) {
    mBrainHost.peep = 1;
    cComputer brain(Population::tComputerInitializer{});
    brain.generateDanceInput();
    const std::vector<InputFrameResults> records = PostedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].mDancer, 1);
    EXPECT_EQ(records[0].mStickMovement, kMoveNone);
    // No choreography and no move manager: idle, no step, no swing.
    EXPECT_EQ(records[0].mIdle, 1);
    EXPECT_EQ(records[0].mGroovyId, -1);
    EXPECT_EQ(records[0].mDisplacement, kMoveNone);
    // A passive brain posts nothing.
    cBaseBrain passive(kBrainExtra);
    passive.generateDanceInput();
    EXPECT_TRUE(PostedRecords().empty());
}

// Gives the same scripted answers for any dancer and any sequence. The points are written even
// when hasPoints is false, so only the return value says whether they count.
class ScriptedScorer final : public iBrainDanceScorer {
public:
    bool getSequencePoints(const MoveTimeline::Iterator&, float* a, float* b) const override {
        *a = approved;
        *b = perfect;
        return hasPoints;
    }
    int32_t rightSwings() const override { return right; }
    int32_t wrongSwings() const override { return wrong; }
    float approvalRatio(int32_t) const override { return 0.6f; }

    bool hasPoints = true;
    float approved = 10.0f;
    float perfect = 20.0f;
    int32_t right = 0;
    int32_t wrong = 0;
};

class ComputerSwingTest : public BrainTest {
protected:
    // Dancer 0 in combo 0 (swings up, down, out, jump) begun at 1,000 ms and
    // completing at 5,000: the windows open every 750 ms from 2,000.
    void SetUp() override {
        BrainTest::SetUp();
        MoveMan::Create(kGameTypeDance);
        mManager = MoveMan::Get(static_cast<eDancer>(0));
        mManager->GetTargetTimeline().AddSequenceComplete(5000);
        mManager->GetPlayerTimeline().AddSequenceBegin(Sequence(0, static_cast<eDancer>(0)), 1000);
        // The last score is set directly, so the planning has a maximum of 100 to work with and
        // needs no score messages.
        mBrain.m_lastScore = 0.0f;
        mBrain.m_lastMaxScore = 100.0f;
    }

    // The swing signalled at song time `ms`, -1 for none; fails on more than one.
    int SwingAt(int32_t ms) {
        mManager->Update(ms);
        mHost.time = static_cast<float>(ms) / 1000.0f;
        InputFrameResults record;
        mBrain.setSwingMove(record);
        int swing = -1;
        for (int i = 0; i < InputFrameResults::kSwings; ++i) {
            if (record.mSwings[i] != 0) {
                EXPECT_EQ(swing, -1) << "two swings at " << ms;
                swing = i;
            }
        }
        return swing;
    }

    MoveMan* mManager = nullptr;
    cComputer mBrain{Population::tComputerInitializer{}};
    ScriptedScorer mScorer;
};

TEST_F(ComputerSwingTest, PlanChosenFromTheScoreTheCpuAimsAt) {
    mBrainHost.scorer = &mScorer;
    // 4 swings, points 10 and 20 over a maximum of 100: failing lands at
    // 0.8, approval at 1.3, perfection at 2.2.
    const std::pair<float, int32_t> cases[] = {{0.5f, 0}, {1.4f, 1}, {5.0f, 2}};
    for (const auto& [target, plan] : cases) {
        mBrain.m_targetRatio = target;
        // 4 stands for no plan chosen yet. It is put back for each case so that the plan is worked
        // out again.
        mBrain.m_sequencePlan = 4;
        mBrain.m_lastPlannedSwing = -1;
        SwingAt(2100);
        EXPECT_EQ(mBrain.m_sequencePlan, plan) << target;
    }
    // Without points the plan waits; without a scorer it is plan 3.
    mScorer.hasPoints = false;
    mBrain.m_sequencePlan = 4;
    SwingAt(2200);
    EXPECT_EQ(mBrain.m_sequencePlan, 4);
    mBrainHost.scorer = nullptr;
    SwingAt(2300);
    EXPECT_EQ(mBrain.m_sequencePlan, 3);
}

TEST_F(ComputerSwingTest, PerfectPlanSwingsEachOpenWindowRight) {
    mBrainHost.scorer = &mScorer;
    mBrain.m_sequencePlan = 2;
    EXPECT_EQ(SwingAt(1500), -1);  // no window open yet
    // The first window runs from 2,000 to 2,750 ms, so 2,100 and 2,500 both fall in it. 2,800 lies
    // in the second and 3,600 in the third, which opens at 3,500.
    EXPECT_EQ(SwingAt(2100), 0);
    EXPECT_EQ(mBrain.m_lastPlannedSwing, 0);
    EXPECT_EQ(SwingAt(2500), 0);  // held until the next window
    EXPECT_EQ(SwingAt(2800), 1);
    EXPECT_EQ(SwingAt(3600), 2);
    EXPECT_EQ(mBrain.m_lastSequenceFrameTime, 3.6f);
}

TEST_F(ComputerSwingTest, ApprovalPlanStopsOnceTheComboIsSafe) {
    mBrainHost.scorer = &mScorer;
    mBrain.m_sequencePlan = 1;
    // 1 right swing: 1 x 2 x 0.4 - 0 = 0.8 < 1, still right.
    mScorer.right = 1;
    EXPECT_EQ(SwingAt(2100), 0);
    // 2 right: 1.6, no longer needed: a random swing, right only by luck.
    mScorer.right = 2;
    int right = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        crt::srand(seed);
        // Going back to the first window makes the second one new again, so a swing is picked
        // afresh for each seed. The times 2,801 to 2,860 all lie in that window.
        mBrain.m_lastPlannedSwing = 0;
        right += SwingAt(2800 + static_cast<int32_t>(seed)) == 1 ? 1 : 0;
        EXPECT_EQ(mBrain.m_lastPlannedSwing, 1);
    }
    // With six equally likely swings about 10 of 60 would be right by luck, while a plan still
    // aiming for the right swing would give 60.
    EXPECT_LT(right, 25);
}

TEST_F(ComputerSwingTest, WithoutAScorerTheSwingIsRandom) {
    std::vector<int> seen(6, 0);
    for (uint32_t seed = 1; seed <= 120; ++seed) {
        crt::srand(seed);
        mBrain.m_lastPlannedSwing = -1;
        const int swing = SwingAt(2100 + static_cast<int32_t>(seed));
        // Stops the test on -1, which would otherwise become a huge index into the counts below.
        ASSERT_GE(swing, 0);
        ++seen[static_cast<size_t>(swing)];
    }
    for (int i = 0; i < 6; ++i) {
        // An even spread would give each swing about 20 of the 120 seeds, so more than 5 shows
        // that all six can come up without failing on chance.
        EXPECT_GT(seen[static_cast<size_t>(i)], 5) << i;
    }
}

}  // namespace
