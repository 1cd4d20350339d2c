// The practice control: no beat gating, the combo charge that must be
// filled completely, turning with the pad, the skip when the timelines are
// nearly full, the entry message and the lip sync, against a recording
// character and game and a real move manager.

#include <string>
#include <vector>

#include "control_fixture.h"
#include "dance/control/PracticeControl.h"
#include "dance/control/practice_control_links.h"
#include "gamedata/backend/CommonBE.h"

namespace {

using controltest::ControlTest;

const eDancer kPracticeDancer = static_cast<eDancer>(0);

// Replaces the control's outside calls with recordings. The tests set the two pad flags, and each
// rotation, skip and label change is kept for them to compare.
class RecordingPracticeLinks final : public iPracticeControlLinks {
public:
    bool firstPadHeld(int32_t value) const override {
        // The control asks for pad inputs by number: 9 answers with the left flag, 10 with the
        // right, and other numbers count as not held.
        return value == 9 ? left : (value == 10 ? right : false);
    }
    void skipCurrentEvent() override { ++skips; }
    void rotate(cRider*, float radians) override {
        turns.push_back(radians);
        heading += radians;
    }
    void forbidLabel(cRider*, int32_t label, bool forbidden) override {
        // A leading minus marks a label being forbidden and a plus one being allowed again, so a
        // single list shows the order of both.
        labels.push_back((forbidden ? "-" : "+") + std::to_string(label));
    }

    bool left = false;
    bool right = false;
    int skips = 0;
    float heading = 0.0f;
    std::vector<float> turns;
    std::vector<std::string> labels;
};

// An idle record for dancer 0. The practice control handles pad turns and skips in updates that
// carry such a record, so even tests without a move must send it.
InputFrameResults PracticeInput() {
    InputFrameResults in;
    in.mDancer = 0;
    in.mGroovyId = -1;
    in.mIdle = 1;
    in.mDisplacement = kMoveNone;
    return in;
}

// Runs the practice control in the same message cycle as a game update, but posts no beats,
// because this control does not wait for them. Charge results are posted by the tests themselves,
// which lets them pick outcomes without playing the charger through.
class PracticeControlTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // Adds the combo that the charge tests refer to as Sequence(3, ...); their helper asserts
        // that its level is 3.
        mDb->AddSequence(movestest::MakeSequence(3, kDanceStylePop, 3, 3));
        BuildStage(mStage);
        mStage.setDancerInitialPosition(kPracticeDancer, t2Vector(2.0f, 2.0f), true);
        cCommonBE::Data.gameType = static_cast<tBEGameType>(17);
        MoveMan::Create(kGameTypeDance);
        mBody.stagePtr = &mStage;
        // Character 6 is the trainer, who has his own idle and charge animations and no lip sync.
        mBody.characterId = 6;
        mBody.brain = kBrainLocalDancer;
        mControl.setBody(&mBody);
        SetPracticeControlLinks(&mLinks);
    }
    void TearDown() override {
        // The links are reached through a global pointer to a member of this fixture. It is
        // cleared before the fixture is destroyed, as it would dangle otherwise.
        SetPracticeControlLinks(nullptr);
        MoveMan::Destroy();
        ControlTest::TearDown();
    }

    MoveMan& Manager() { return *MoveMan::Get(kPracticeDancer); }

    void Focus() { mControl.gainFocus(kControlEntrance); }

    // One game update: the posts become readable, the song moves on a
    // frame and the control runs.
    void Frame(const InputFrameResults* input = nullptr) {
        if (input != nullptr) {
            Bus().WriteMsg(*input);
        }
        // The input was written before the bus advances, so this same update reads it; it is gone
        // again in the following one.
        NextBusFrame();
        mTimeMs += 17;
        Manager().Update(mTimeMs);
        ++mGame.frame;
        mControl.update();
    }

    // The level-3 combo triggered at 1.1 s and beginning at 5 s, with a
    // groovy after it; the control charging for it.
    void ChargeForLevel3Combo() {
        const Sequence combo(3, kPracticeDancer);
        // Three full sections are needed because the combo's level is 3, so the tests depend on
        // this value.
        ASSERT_EQ(combo.GetLevel(), 3);
        Manager().GetTargetTimeline().AddSequenceTrigger(combo, 1100);
        Manager().GetTargetTimeline().AddSequenceBegin(combo, 5000);
        Manager().GetTargetTimeline().AddGroovy(GroovyMove(0), 9000);
        Focus();
        const InputFrameResults in = PracticeInput();
        // The clock passes the trigger at 1100 in the sixth update (1102 ms). Twenty updates reach
        // 1340 at most, far short of the begin at 5000, so the helper returns with the charge
        // still open.
        for (int i = 0; i < 20 && !mControl.m_chargerActive; ++i) {
            Frame(&in);
        }
        ASSERT_EQ(mControl.getDanceState(), cPracticeControl::kSequenceCharge);
        ASSERT_TRUE(mControl.m_chargerActive);
    }

    // Imitates the message that ends a charge, with the success flag and the number of full
    // sections chosen separately. That makes it possible to post a success that is not complete.
    void PostChargeEnd(bool success, int fullSections) {
        ChargeMsg msg;
        msg.mDancer = 0;
        msg.mEnded = 1;
        msg.mSuccess = success ? 1 : 0;
        msg.mSequenceCharge = 1;
        msg.mNumFullSections = fullSections;
        Bus().WriteMsg(msg);
    }

    int PlayerSequenceBegins() {
        int begins = 0;
        // Walks the player's timeline, not the target's. The target already holds a begin placed
        // by the helper, so only one written by the control itself counts here.
        MoveTimeline::Iterator it(&Manager().GetPlayerTimeline());
        for (int i = 0; i < Manager().GetPlayerTimeline().GetCount(); ++i) {
            it.JumpToEvent(i);
            begins += it.AtSequenceBegin() ? 1 : 0;
        }
        return begins;
    }

    cStage mStage{false, true};
    cPracticeControl mControl;
    RecordingPracticeLinks mLinks;
    int32_t mTimeMs = 1000;
};

TEST_F(PracticeControlTest, FocusWritesOneEntryMessageAndForbidsTheComboLabels) {
    // The second round shows that the message is tied to gaining focus and is not a one-time event
    // in the control's life.
    for (int focus = 0; focus < 2; ++focus) {
        // The labels of the first round are dropped so that the comparison covers one focus.
        mLinks.labels.clear();
        Focus();
        NextBusFrame();
        int entries = 0;
        // Counts the messages of this bus frame one by one, so a duplicate would be noticed.
        for (const GameEntryAnimCompleteMsg* m = Bus().ReadFrameMsg<GameEntryAnimCompleteMsg>();
             m != nullptr; m = Bus().NextReadFrameMsg(m)) {
            EXPECT_EQ(m->mKind, 1);
            ++entries;
        }
        EXPECT_EQ(entries, 1) << "focus " << focus;
        EXPECT_EQ(mControl.getDanceState(), cPracticeControl::kGroovy);
        // The charge and lasso labels of the classifier.
        EXPECT_EQ(mLinks.labels, (std::vector<std::string>{"-200", "-202"}));
        EXPECT_EQ(mBody.current[3], 145) << "the trainer's idle";
    }
}

TEST_F(PracticeControlTest, InputAppliesFromTheFirstUpdateWithoutABeat) {
    Focus();
    mLinks.right = true;
    const InputFrameResults in = PracticeInput();
    Frame(&in);
    EXPECT_EQ(mLinks.turns, (std::vector<float>{0.1f}));
    // Without an input record of this dancer nothing turns.
    Frame();
    EXPECT_EQ(mLinks.turns.size(), 1u);
}

TEST_F(PracticeControlTest, PadLeftAndRightTurnAndTogetherCancel) {
    struct Case {
        bool left, right;
        std::vector<float> turns;
    };
    const Case cases[] = {{false, true, {0.1f}},
                          {true, false, {-0.1f}},
                          {true, true, {0.1f, -0.1f}},
                          {false, false, {}}};
    Focus();
    for (const Case& c : cases) {
        mLinks.turns.clear();
        mLinks.heading = 0.0f;
        mLinks.left = c.left;
        mLinks.right = c.right;
        const InputFrameResults in = PracticeInput();
        Frame(&in);
        EXPECT_EQ(mLinks.turns, c.turns);
        // The expected value repeats the additions in the order the control makes them, so exact
        // comparison of floats holds: 0 + 0.1 - 0.1 is 0.
        EXPECT_EQ(mLinks.heading, 0.0f + (c.right ? 0.1f : 0.0f) - (c.left ? 0.1f : 0.0f));
    }
}

TEST_F(PracticeControlTest, ANearlyFullTimelineAsksASkipEveryInputFrame) {
    Focus();
    // Fills the timeline to 976 events, just past the limit of 975. The idles start at 100000 ms,
    // far beyond the few frames played here, so none of them is reached.
    for (int i = 0; Manager().GetTargetTimeline().GetCount() <= 975; ++i) {
        ASSERT_TRUE(Manager().GetTargetTimeline().AddIdle(100000 + i));
    }
    const InputFrameResults in = PracticeInput();
    for (int i = 0; i < 3; ++i) {
        Frame(&in);
    }
    // A frame without input adds no skip, which leaves the count at one for each of the three
    // input frames.
    Frame();
    EXPECT_EQ(mLinks.skips, 3);
}

TEST_F(PracticeControlTest, OnlyACompletelyFilledChargeStartsTheCombo) {
    ChargeForLevel3Combo();
    // The trainer's charge animation; the charge label allowed again, the
    // lasso still forbidden.
    EXPECT_EQ(mBody.current[3], 175);
    EXPECT_EQ(mLinks.labels, (std::vector<std::string>{"-200", "-202", "+200"}));
    EXPECT_EQ(mControl.getCharger().IsActive(), true);

    // Two of three sections: the control keeps charging.
    PostChargeEnd(true, 2);
    const InputFrameResults in = PracticeInput();
    Frame(&in);
    EXPECT_EQ(mControl.getDanceState(), cPracticeControl::kSequenceCharge);
    EXPECT_EQ(PlayerSequenceBegins(), 0);

    // All three: the combo begins, its cue two beats on.
    PostChargeEnd(true, 3);
    Frame(&in);
    // The clock is still far from the target's begin at 5000 ms, so it is the completed charge
    // that starts the combo early.
    EXPECT_EQ(mControl.getDanceState(), cPracticeControl::kSequence);
    EXPECT_EQ(PlayerSequenceBegins(), 1);
    EXPECT_EQ(mControl.m_sequenceStartTime, mTimeMs + 1000) << "two 500 ms beats after now";
    ASSERT_FALSE(mGame.shown.empty());
    EXPECT_EQ(mGame.shown.back().element, 17);
    EXPECT_EQ(mGame.shown.back().a, 3);
}

TEST_F(PracticeControlTest, AFailedChargeImprovisesUntilTheNextGroovy) {
    ChargeForLevel3Combo();
    PostChargeEnd(false, 0);
    const InputFrameResults in = PracticeInput();
    Frame(&in);
    EXPECT_EQ(mControl.getDanceState(), cPracticeControl::kImprovised);
    // The groovy placed at 9000 ms brings the control back. Running to 9100 leaves it several
    // updates after that event.
    while (mTimeMs < 9100) {
        Frame(&in);
    }
    EXPECT_EQ(mControl.getDanceState(), cPracticeControl::kGroovy);
}

TEST_F(PracticeControlTest, TheCombosBeginBeforeTheChargerBeganChangesNothing) {
    // The trigger and the begin pass in one update: the charger never began.
    const Sequence combo(3, kPracticeDancer);
    Manager().GetTargetTimeline().AddSequenceTrigger(combo, 1100);
    Manager().GetTargetTimeline().AddSequenceBegin(combo, 1101);
    Focus();
    // From 1000 in steps of 17 the fifth update ends at 1085 and the sixth at 1102, so events at
    // 1100 and 1101 fall into the same update. The begin must then not be taken as the end of a
    // charge that never started.
    while (mTimeMs < 1102) {
        Frame();
    }
    EXPECT_EQ(mControl.getDanceState(), cPracticeControl::kSequenceCharge);
    EXPECT_FALSE(mControl.m_chargerActive);
}

TEST_F(PracticeControlTest, WithoutATargetComboNoChargerBegins) {
    // An empty Sequence gives a trigger without a combo behind it. The control still enters the
    // charge state but has nothing to charge for, so the charger stays off.
    ASSERT_TRUE(Manager().GetTargetTimeline().AddSequenceTrigger(Sequence(), 1100));
    Focus();
    const InputFrameResults in = PracticeInput();
    while (mTimeMs < 1150) {
        Frame(&in);
    }
    EXPECT_EQ(mControl.getDanceState(), cPracticeControl::kSequenceCharge);
    EXPECT_FALSE(mControl.m_chargerActive);
    EXPECT_FALSE(mControl.getCharger().IsActive());
}

TEST_F(PracticeControlTest, ANonSingerKeepsTheNeutralFace) {
    struct Case {
        int32_t character, idle;
    };
    for (const Case& c : {Case{6, 145}, Case{2, 5}}) {
        mBody.characterId = c.character;
        // A mouth shape left over from earlier. Characters up to 5 have it replaced by the neutral
        // face; the trainer's face channel is not touched, so 133 remains.
        mBody.current[2] = 133;
        Focus();
        EXPECT_EQ(mBody.current[3], c.idle);
        const InputFrameResults in = PracticeInput();
        Frame(&in);
        if (c.character <= 5) {
            EXPECT_EQ(mBody.current[2], 141) << "the neutral face replaces a leftover shape";
        } else {
            EXPECT_EQ(mBody.current[2], 133) << "the trainer has no lip sync";
        }
    }
}

TEST_F(PracticeControlTest, TheOutroHandsOverToTheExitControl) {
    Focus();
    Bus().WriteMsg(GameExitAnimBeginMsg());
    // The right pad is held in the very update that reads the exit message, so an empty list of
    // turns proves that the exit comes first.
    mLinks.right = true;
    const InputFrameResults in = PracticeInput();
    Frame(&in);
    EXPECT_TRUE(mLinks.turns.empty()) << "nothing else runs in that update";
    ASSERT_FALSE(mBody.states.empty());
    EXPECT_EQ(mBody.states.back(), kControlExit);
}

}  // namespace
