// The practice lesson: demonstrations from beat 12, reading the player's
// groovy and combos, the help thresholds and lesson changes, with a fake
// instructor, HUD and move manager.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/message/MsgBus.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "gamedata/itemdb/ItemDB.h"
#include "gameflow/events/cPraticeMan.h"

namespace {

class FakePractice final : public iPracticeLinks {
public:
    int32_t ControlState() override { return mControlState; }
    void PlayGroovy(const GroovyMove& groovy, GroovyAnimType, float, float, float) override {
        mDemonstrations.push_back(groovy.GetId());
    }
    void PlayAnimation(int32_t anim) override { mAnims.push_back(anim); }
    uint32_t UpdateFrame() override { return mFrame; }
    void AddGroovyToTarget(const GroovyMove&) override {}
    void AddGroovyToPlayer(const GroovyMove&) override { ++mPlayerGroovies; }
    void AddIdle() override { ++mIdles; }
    void AddSequenceTrigger(const Sequence&) override { ++mComboTriggers; }
    void SetTimelineStyle(DanceStyle style) override { mStyle = style; }
    void SetPlayerGroovyVelocity(float) override {}
    MoveQuery::eGroovyStatus GroovyStatus() override { return MoveQuery::kGroovyGood; }
    bool OngoingTargetGroovyValid() override { return true; }
    int32_t PlayerTimeMs() override { return 0; }
    bool CurrentSequence(int32_t*) override { return false; }
    void DisplayElement(int32_t, int32_t element, int32_t, int32_t b) override {
        mElements.push_back({element, b});
    }
    void RemoveElement(int32_t, int32_t) override {}
    void ShowHelpScreen(int32_t screen) override { mHelpScreens.push_back(screen); }
    void PauseGame() override { ++mPauses; }

    int32_t mControlState = cPraticeMan::kPracticeControl;
    uint32_t mFrame = 0;
    std::vector<int32_t> mDemonstrations;
    std::vector<int32_t> mAnims;
    std::vector<std::pair<int32_t, int32_t>> mElements;
    std::vector<int32_t> mHelpScreens;
    int mPlayerGroovies = 0;
    int mIdles = 0;
    int mComboTriggers = 0;
    int mPauses = 0;
    DanceStyle mStyle = static_cast<DanceStyle>(3);
};

class PracticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        cMsgBus::ms_instance = new cMsgBus();
        const ItemDB::tItemFileText none[ItemDB::kNumItemFiles] = {};
        mDb = std::make_unique<ItemDB>(none);
        ItemDB::Groovy groovy{};
        groovy.mGId = 0;
        groovy.mBeatCount = 4;
        groovy.mMetronomeType = 1;
        mDb->AddGroovy(groovy);
        for (int id = 0; id < 2; ++id) {
            ItemDB::Sequence sequence{};
            sequence.mGId = id;
            sequence.mLevel = 2 + id;
            mDb->AddSequence(sequence);
        }
        ItemDB::spInstance = mDb.get();
        cFeBE::Data.prepareFlow = tPrepareFlow{};
        mScreens = cScreensBE::Data;
        mPractice.init();
    }
    void TearDown() override {
        ItemDB::spInstance = nullptr;
        cMsgBus::Destruct();
        cScreensBE::Data = mScreens;
    }

    // Beat `n`, with the messages the test posted before it.
    void Beat(int n) {
        sBeatMsg beat;
        beat.mBeat = n;
        beat.mBeatLengthMs = 500;
        cMsgBus::ms_instance->WriteMsg(beat);
        Update();
    }
    void Update() {
        cMsgBus::ms_instance->Update();
        mFake.mFrame += 30;
        mPractice.update();
    }
    void Idle() {
        InputFrameResults input;
        input.mGroovyId = -1;
        input.mIdle = 1;
        cMsgBus::ms_instance->WriteMsg(input);
    }
    void Combo(int32_t result) {
        SequenceCompleteMsg done;
        done.mResult = result;
        cMsgBus::ms_instance->WriteMsg(done);
    }

    std::unique_ptr<ItemDB> mDb;
    FakePractice mFake;
    cPraticeMan mPractice{&mFake};
    cScreensBE::tData mScreens{};
};

TEST_F(PracticeTest, NothingIsReadOrShownBeforeBeat12) {
    for (int n = 0; n < 12; ++n) {
        Idle();
        Beat(n);
    }
    EXPECT_TRUE(mFake.mDemonstrations.empty());
    EXPECT_EQ(mFake.mIdles, 0);
    EXPECT_EQ(mPractice.m_missedMoves, 0);
    Beat(12);
    EXPECT_EQ(mFake.mDemonstrations, std::vector<int32_t>{0});
    ASSERT_FALSE(mFake.mElements.empty());
    EXPECT_EQ(mFake.mElements[0].first, cPraticeMan::kMetronome);
    EXPECT_EQ(mFake.mElements[0].second, 500) << "the beat length in ms";

    // A manager whose instructor is not under the practice control does
    // nothing at all.
    FakePractice other;
    other.mControlState = 2;
    cPraticeMan idle(&other);
    Beat(13);
    idle.update();
    EXPECT_TRUE(other.mDemonstrations.empty());
}

TEST_F(PracticeTest, AFourBeatGroovyOpensHelpOnTheFourthIdleInput) {
    Beat(12);
    int beat = 13;
    for (int missed = 1; missed <= 4; ++missed) {
        Idle();
        Update();
        EXPECT_EQ(mFake.mIdles, missed);
        if (missed < 4) {
            EXPECT_TRUE(mFake.mHelpScreens.empty()) << missed * 4 << " beats missed";
            EXPECT_EQ(mPractice.m_waitBeats, 4);
            // While the groovy's beats pass nothing is read.
            Idle();
            Update();
            EXPECT_EQ(mFake.mIdles, missed);
        }
        // The player's next input is read once the groovy's beats passed.
        for (int i = 0; i < 4; ++i) {
            Beat(beat++);
        }
    }
    EXPECT_EQ(mFake.mHelpScreens, std::vector<int32_t>{3}) << "16 beats missed";
    EXPECT_EQ(mFake.mPauses, 1);
    // The screen record names the help screen, back from a game, as a pause
    // screen.
    EXPECT_EQ(cScreensBE::Data.initialScreen, 3);
    EXPECT_EQ(cScreensBE::Data.secondScreen, 2);
    EXPECT_TRUE(cScreensBE::Data.pauseMenu);
    EXPECT_EQ(mPractice.m_missedMoves, 0);
    EXPECT_EQ(mFake.mDemonstrations.size(), 1u) << "no demonstration until a groovy is danced";
}

TEST_F(PracticeTest, ImperfectCombosOpenTheComboHelpAndPerfectOnesNever) {
    cFeBE::Data.prepareFlow.danceMoveType = 1;
    cFeBE::Data.prepareFlow.sequenceId = 1;
    Beat(12);
    EXPECT_EQ(mFake.mComboTriggers, 1);
    EXPECT_EQ(mPractice.m_sequenceLevel, 3);
    int beat = 13;
    auto finish = [&](int32_t result) {
        Combo(result);
        Update();
        EXPECT_EQ(mPractice.m_waitBeats, 10);
        for (int i = 0; i < 10; ++i) {
            Beat(beat++);
        }
    };
    for (int i = 0; i < 3; ++i) {
        finish(SequenceCompleteMsg::kPerfect);
    }
    EXPECT_TRUE(mFake.mHelpScreens.empty());
    EXPECT_EQ(mFake.mComboTriggers, 4) << "each combo is demonstrated again";
    finish(SequenceCompleteMsg::kApproved);
    EXPECT_TRUE(mFake.mHelpScreens.empty());
    finish(SequenceCompleteMsg::kApproved);
    EXPECT_EQ(mFake.mHelpScreens, std::vector<int32_t>{4});
}

TEST_F(PracticeTest, AShortChargeAbortsTheComboAndItIsShownAgainFiveBeatsLater) {
    cFeBE::Data.prepareFlow.danceMoveType = 1;
    cFeBE::Data.prepareFlow.sequenceId = 1;  // level 3
    Beat(12);
    ASSERT_TRUE(mPractice.m_bSequenceRunning);
    ChargeMsg charge;
    charge.mEnded = 1;
    charge.mSuccess = 1;
    charge.mNumFullSections = 2;
    cMsgBus::ms_instance->WriteMsg(charge);
    Update();
    EXPECT_FALSE(mPractice.m_bSequenceRunning);
    EXPECT_EQ(mPractice.m_missedMoves, 1);
    EXPECT_EQ(mFake.mAnims.back(), cPraticeMan::kIdleAnim);
    for (int n = 13; n < 17; ++n) {
        Beat(n);
    }
    EXPECT_EQ(mFake.mComboTriggers, 1);
    Beat(17);
    EXPECT_EQ(mFake.mComboTriggers, 2) << "five beats after the failed charge";

    // A full charge lets the combo go on.
    charge.mNumFullSections = 3;
    cMsgBus::ms_instance->WriteMsg(charge);
    Update();
    EXPECT_TRUE(mPractice.m_bSequenceRunning);
    EXPECT_EQ(mPractice.m_missedMoves, 1);
}

TEST_F(PracticeTest, ALessonChangeTakesEffectAtTheNextBeatAndClearsTheMisses) {
    Beat(12);
    Idle();
    Update();
    ASSERT_EQ(mPractice.m_missedMoves, 1);
    cFeBE::Data.prepareFlow.danceMoveType = 1;
    cFeBE::Data.prepareFlow.danceStyle = kDanceStyleTeck;
    Update();
    EXPECT_EQ(mPractice.m_moveType, 0) << "not before the beat";
    Beat(13);
    EXPECT_EQ(mPractice.m_moveType, 1);
    EXPECT_EQ(mPractice.m_missedMoves, 0);
    EXPECT_EQ(mFake.mStyle, kDanceStyleTeck);

    // A lesson naming a sequence outside the item database is refused.
    cFeBE::Data.prepareFlow.sequenceId = 40;
    EXPECT_FALSE(mPractice.setCurrentMove(1, 0, 40, kDanceStyleTeck));
    EXPECT_EQ(mPractice.m_sequenceId, 0);
}

}  // namespace
