// The tutorial's stages and phases against a recording overlay, move
// manager and pad: failures, help screens, groovy tests counted beat by
// beat, the delays after a success, and the end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>
#include <memory>
#include "core/message/MsgBus.h"

#include "gamedata/backend/FeBE.h"
#include "gamedata/itemdb/ItemDB.h"
#include "gameflow/events/cTutorialEvent.h"
#include "gameflow/events/challenge_links.h"
#include "gameflow/events/milestones.h"
#include "gameflow/events/tutorial_links.h"
#include "gameflow/game/cGameFlowMan.h"

namespace {

// Stands in for the tutorial's overlay, move manager and pad. Commands append an argument to a
// vector or set a flag; queries answer from public fields that a test sets before an update. The
// fixture hands it to the event through SetTutorialLinks, so a test steers mEvent by these fields
// and reads the outcome back from the vectors. Nothing empties the vectors between steps, so a
// test that counts from some point clears one or notes its size first.
class RecordingTutorialLinks final : public iTutorialLinks {
public:
    bool HasOverlay() override { return overlay; }
    void SetText(const char* key) override { texts.push_back(key); }
    void SetIcon(int32_t first, int32_t, int32_t) override { icons.push_back(first); }
    void AllowContinue(bool allow) override { continueAllowed = allow; }
    void ResetFeedbackIcons(int32_t count) override { resets.push_back(count); }
    void SetFeedback(bool success) override { feedback.push_back(success); }
    void DisplayElement(int32_t element, int32_t, int32_t) override { shown.push_back(element); }
    void RemoveElement(int32_t element) override { removed.push_back(element); }
    bool HasMetronome() override { return metronome; }
    void SetMetronomeKeepVisible(bool keep) override { keepVisible = keep; }
    void SetMetronomeFeedback(int32_t ball) override { balls.push_back(ball); }
    void SetTimelineStyle(DanceStyle) override {}
    void AddGroovyToTarget(const GroovyMove& groovy, float delay) override {
        targets.push_back({groovy.GetId(), delay});
    }
    void AddSequenceTrigger(const Sequence&, float delay) override { triggers.push_back(delay); }
    void AddDisplacementToTarget(const DisplacementMove&, float delay) override {
        steps.push_back(delay);
    }
    void SetForceSpotlight(bool) override {}
    int32_t GroovyStatus() override { return status; }
    // Answers that there is no current sequence and leaves the out pointer unwritten.
    bool CurrentSequence(int32_t*) override { return false; }
    int32_t SwingStatus(int32_t) override { return 0; }
    Sequence FetchSequence(DanceStyle) override { return Sequence(); }
    void BlockInput(bool block) override { blocked = block; }
    // Reading the press uses it up: setting `press` once gives one true answer, so a later update
    // cannot continue a second time.
    bool ContinuePressed() override {
        const bool pressed = press;
        press = false;
        return pressed;
    }
    // The request is recorded even when the answer is false, which lets a test tell a refused help
    // screen from one that was never asked for.
    bool ShowHelpScreen(int32_t screen) override {
        helps.push_back(screen);
        return screenShows;
    }
    void PauseGame() override { ++pauses; }

    struct tTarget {
        int32_t groovy;
        float delay;
    };
    bool overlay = true;
    bool metronome = false;
    bool keepVisible = false;
    bool continueAllowed = false;
    bool blocked = false;
    bool press = false;
    bool screenShows = true;
    int32_t status = 0;
    int pauses = 0;
    std::vector<std::string> texts;
    std::vector<int32_t> icons;
    std::vector<int32_t> resets;
    std::vector<bool> feedback;
    std::vector<int32_t> shown;
    std::vector<int32_t> removed;
    std::vector<int32_t> balls;
    std::vector<tTarget> targets;
    std::vector<float> triggers;
    std::vector<float> steps;
    std::vector<int32_t> helps;
};

// Counts the requests for an outro and ignores the HUD.
class QuietLinks final : public iChallengeLinks {
public:
    void StartOutro(iGameEvent&) override { ++outros; }
    void DisableHUD(iGameEvent&) override {}
    int outros = 0;
};

class TutorialTest : public ::testing::Test {
protected:
    // mEvent is a member, so it is constructed before the bus, the item database and the links are
    // put in place here, and destroyed after TearDown has taken them away.
    void SetUp() override {
        cMsgBus::ms_instance = new cMsgBus();
        // The tutorial's groovies: roller 27, criss-cross 25, swing 26 and
        // point 28.
        const ItemDB::tItemFileText none[ItemDB::kNumItemFiles] = {};
        mDb = std::make_unique<ItemDB>(none);
        // Ids 0 to 28 inclusive, 29 entries, so the four ids named above are all present.
        for (int id = 0; id <= 28; ++id) {
            ItemDB::Groovy groovy{};
            groovy.mGId = id;
            groovy.mLevel = 1;
            mDb->AddGroovy(groovy);
        }
        // spInstance only borrows what mDb owns; TearDown clears it before the fixture's
        // destructor frees the database.
        ItemDB::spInstance = mDb.get();
        SetTutorialLinks(&mLinks);
        SetChallengeLinks(&mQuiet);
        // The event is put straight into the playing state, and Update() then calls
        // updateTutorial() directly.
        mEvent.m_state = kEventPlaying;
    }
    void TearDown() override {
        SetChallengeLinks(nullptr);
        SetTutorialLinks(nullptr);
        ItemDB::spInstance = nullptr;
        cMsgBus::Destruct();
    }

    // The tutorial at `stage` in `phase`, reset as Continue leaves it.
    void GoTo(int32_t stage, int32_t phase) {
        mEvent.m_tutorialStage = stage;
        mEvent.m_phase = phase;
        // Stage and phase have to be set first, since the reset works from them: without any
        // update it adds the stage's target and reports the pair to the milestone listener.
        mEvent.resetStage();
    }
    // One update; with a beat when `beat`.
    void Update(bool beat = false) {
        if (beat) {
            sBeatMsg msg;
            // 500 ms a beat is 120 beats a minute.
            msg.mBeatLengthMs = 500;
            cMsgBus::ms_instance->WriteMsg(msg);
        }
        // The bus runs before the event, so a message written just before is delivered ahead of
        // updateTutorial() in the same call.
        cMsgBus::ms_instance->Update();
        mEvent.updateTutorial();
    }
    template <typename T>
    void PostAndUpdate(const T& message) {
        cMsgBus::ms_instance->WriteMsg(message);
        Update();
    }

    std::unique_ptr<ItemDB> mDb;
    RecordingTutorialLinks mLinks;
    QuietLinks mQuiet;
    cTutorialEvent mEvent;
};

TEST_F(TutorialTest, AFirstFailureAtTheSpotlightGoesStraightToTheFinalExplanation) {
    GoTo(18, cTutorialEvent::kFirstTry);
    // At most 33 beats (0 to 32) are given for the failure. The loop stops as soon as the stage or
    // phase changes, so the later steps count from that moment.
    for (int beat = 0;
         beat <= 32 && mEvent.m_tutorialStage == 18 && mEvent.m_phase == cTutorialEvent::kFirstTry;
         ++beat) {
        Update(true);
    }
    EXPECT_EQ(mEvent.m_phase, cTutorialEvent::kExplainFailure);
    // The text is checked after one more update, without a beat, in the new phase.
    Update();
    ASSERT_FALSE(mLinks.texts.empty());
    EXPECT_EQ(mLinks.texts.back(), "AUDITION_SELMA_FAIL");
    // The player continues once the prompt is up: stage 19.
    for (int beat = 0; beat < 6; ++beat) {
        // Six beats are an upper limit for the prompt; the exact beat on which continuing is
        // allowed is not checked.
        Update(true);
    }
    EXPECT_TRUE(mLinks.continueAllowed);
    mLinks.press = true;
    Update();
    EXPECT_EQ(mEvent.m_tutorialStage, 19);
    EXPECT_EQ(mEvent.m_phase, cTutorialEvent::kExplanation);
}

TEST_F(TutorialTest, WrongMovesAtAGroovyStageShowItsHelpAndTheSecondTryFollowsTheResume) {
    GoTo(7, cTutorialEvent::kFirstTry);  // the roller becomes the target
    GoTo(8, cTutorialEvent::kFirstTry);  // the criss-cross
    ASSERT_FALSE(mLinks.targets.empty());
    ASSERT_EQ(mLinks.targets.back().groovy, 25);
    const size_t targetsBefore = mLinks.targets.size();
    Update();
    mLinks.status = 2;  // wrong groovy on most updates
    // Updates 0, 8, 16, 24 and 32 carry a beat, so the wrong status is seen forty times while only
    // five beats of the try go by.
    for (int update = 0; update < 40; ++update) {
        Update(update % 8 == 0);
    }
    mLinks.status = 4;  // a tempo fault now and then
    Update();
    for (int beat = 0; mEvent.m_phase == cTutorialEvent::kFirstTry && beat < 40; ++beat) {
        Update(true);
    }
    ASSERT_EQ(mEvent.m_phase, cTutorialEvent::kExplainFirstFailure);
    Update();  // the overlay is set up: the help shows
    EXPECT_EQ(mLinks.helps, (std::vector<int32_t>{3}));
    EXPECT_EQ(mLinks.pauses, 1);
    EXPECT_EQ(cFeBE::Data.auditionFlow.groovyId, 25);
    EXPECT_EQ(cFeBE::Data.auditionFlow.danceMoveType, 0);
    // After the game resumes: four beats, then the second try on the next.
    for (int beat = 0; beat < 4; ++beat) {
        // The phase is checked after each of the four beats, so a second try that starts early
        // fails here with the beat's number.
        Update(true);
        EXPECT_EQ(mEvent.m_phase, cTutorialEvent::kExplainFirstFailure) << beat;
    }
    Update(true);
    EXPECT_EQ(mEvent.m_phase, cTutorialEvent::kSecondTry);
    EXPECT_EQ(mLinks.targets.size(), targetsBefore) << "the target stays groovy 25";
    Update();
    EXPECT_EQ(mLinks.resets.back(), 4);
}

TEST_F(TutorialTest, AHelpScreenThatCannotShowDoesNotPause) {
    mLinks.screenShows = false;
    GoTo(8, cTutorialEvent::kExplainFirstFailure);
    // Set by hand, because the test enters the help phase without playing the first try.
    mEvent.m_wrongMoves = 5;
    Update();
    EXPECT_EQ(mLinks.helps.size(), 1u);
    EXPECT_EQ(mLinks.pauses, 0);
    EXPECT_TRUE(mEvent.m_bHelpShown) << "the tutorial still moves on by itself";
}

TEST_F(TutorialTest, FourGoodBeatsPassAGroovyStageAndAWrongStatusStartsAgain) {
    GoTo(9, cTutorialEvent::kFirstTry);
    mLinks.status = 1;
    Update();
    for (int beat = 0; beat < 3; ++beat) {
        Update(true);
    }
    EXPECT_EQ(mEvent.m_goodBeats, 3);
    EXPECT_FALSE(mEvent.m_bStageSuccess);
    // Drops the resets recorded so far, so the check below sees just the one the wrong status
    // causes.
    mLinks.resets.clear();
    mLinks.status = 2;
    // No beat is needed to lose the count: this plain update takes m_goodBeats from 3 to 0.
    Update();
    EXPECT_EQ(mEvent.m_goodBeats, 0);
    EXPECT_EQ(mLinks.resets, (std::vector<int32_t>{4})) << "the success icons start again";
    mLinks.status = 1;
    // Forgets the three good beats before the fault; the four entries expected below come from the
    // new run alone.
    mLinks.feedback.clear();
    for (int beat = 0; beat < 4; ++beat) {
        Update(true);
    }
    Update();
    EXPECT_TRUE(mEvent.m_bStageSuccess);
    EXPECT_EQ(mLinks.feedback, (std::vector<bool>{true, true, true, true}));
}

TEST_F(TutorialTest, ASuccessMovesOnAfterTheStagesEndDelay) {
    struct Case {
        int32_t stage;
        int32_t beatsAfter;
    };
    // Stage 12 is passed by a flourish message and moves on with the eighth beat after it; stage 7
    // needs four good beats and moves on with the sixth. Both run on one event, so GoTo has to
    // bring it back from stage 13 to 7.
    for (const Case& c : {Case{12, 8}, Case{7, 6}}) {
        GoTo(c.stage, cTutorialEvent::kFirstTry);
        Update();
        if (c.stage == 12) {
            PostAndUpdate(FlourishTriggerStartMsg());
        } else {
            mLinks.status = 1;
            for (int beat = 0; beat < 4; ++beat) {
                Update(true);
            }
            Update();
        }
        ASSERT_TRUE(mEvent.m_bStageSuccess) << c.stage;
        // The status goes back to 0 so that the waiting beats bring no further good moves.
        mLinks.status = 0;
        int beats = 0;
        // The beat that changes the stage is counted too. The limit of 20 makes a stage that never
        // moves on fail the check below instead of looping forever.
        while (mEvent.m_tutorialStage == c.stage && beats < 20) {
            Update(true);
            ++beats;
        }
        EXPECT_EQ(beats, c.beatsAfter) << "stage " << c.stage;
        EXPECT_EQ(mEvent.m_tutorialStage, c.stage + 1);
    }
}

// The stage counter goes one past the last stage, to 20 with the phase at kFirstTry, while the
// event's state changes to the outro and the outro is requested once.
TEST_F(TutorialTest, ContinuingFromTheLastStageStartsTheOutro) {
    GoTo(19, cTutorialEvent::kExplanation);
    mEvent.Continue(false);
    EXPECT_EQ(mEvent.m_tutorialStage, 20);
    EXPECT_EQ(mEvent.m_phase, cTutorialEvent::kFirstTry);
    EXPECT_EQ(mEvent.getState(), kEventOutro);
    EXPECT_EQ(mQuiet.outros, 1);
}

TEST_F(TutorialTest, TheMetronomeShowsOnTheFirstTwoBeatsOfItsStagesOnly) {
    mLinks.metronome = true;
    GoTo(3, cTutorialEvent::kExplanation);
    for (int beat = 0; beat < 4; ++beat) {
        Update(true);
    }
    // Four beats give two entries, so beats three and four show nothing new.
    EXPECT_EQ(mLinks.shown, (std::vector<int32_t>{18, 18}));
    EXPECT_EQ(mLinks.balls, (std::vector<int32_t>{1, 1})) << "too slow";
    EXPECT_TRUE(mLinks.keepVisible);
    EXPECT_EQ(std::count(mLinks.removed.begin(), mLinks.removed.end(), 18), 0);
    GoTo(11, cTutorialEvent::kExplanation);
    Update();
    EXPECT_FALSE(mLinks.keepVisible);
    // Other elements may be removed as well, so only element 18 is counted: 0 before stage 11, 1
    // after its first update.
    EXPECT_EQ(std::count(mLinks.removed.begin(), mLinks.removed.end(), 18), 1)
        << "removed from stage 11 on";
}

}  // namespace

TEST_F(TutorialTest, EachStageAndPhaseIsAMilestoneUntilTheOutro) {
    struct Recorder final : iMilestoneListener {
        void TutorialStage(int32_t stage, int32_t phase) override {
            heard.push_back({stage, phase});
        }
        std::vector<std::pair<int32_t, int32_t>> heard;
    } recorder;
    // Set before GoTo, whose reset already reports the first pair, {7, kExplanation}.
    SetMilestoneListener(&recorder);
    GoTo(7, cTutorialEvent::kExplanation);
    mEvent.Continue(false);  // read on: the criss-cross's first try
    mEvent.Continue(false);  // its first try failed: the help
    mEvent.Continue(false);  // the second try
    // The argument decides the way on: false after the first try leads to the help for stage 8,
    // true after the second try leads to stage 9.
    mEvent.Continue(true);   // passed: the swing
    GoTo(19, cTutorialEvent::kExplanation);
    mEvent.Continue(false);  // the last line read: the outro
    // The recorder is a local, so the listener is cleared before it goes out of scope. No ASSERT
    // stands between the two calls, so a failed check cannot skip this one.
    SetMilestoneListener(nullptr);
    using P = std::pair<int32_t, int32_t>;
    // The list ends at stage 19: the last Continue moves the counter to 20, but no pair is
    // reported for it.
    EXPECT_EQ(recorder.heard, (std::vector<P>{{7, cTutorialEvent::kExplanation},
                                              {8, cTutorialEvent::kFirstTry},
                                              {8, cTutorialEvent::kExplainFirstFailure},
                                              {8, cTutorialEvent::kSecondTry},
                                              {9, cTutorialEvent::kFirstTry},
                                              {19, cTutorialEvent::kExplanation}}));
}
