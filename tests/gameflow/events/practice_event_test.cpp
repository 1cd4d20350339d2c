// The practice event: what the front end's practice launch queues through
// the game flow's binding, the event's states, the lesson that follows the
// beats only while the practice plays, the skip that leaves the game and
// the pause menu's pause reaching the lesson.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/message/MsgBus.h"
#include "gameflow/events/cPracticeEvent.h"
#include "gameflow/events/challenge_links.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/fe_game_binding.h"
#include "gameflow/game/game_population.h"
#include "gameflow/game/game_standins.h"
#include "gameflow/mediators/cCharacterMediator.h"

namespace {

// Records the event's calls of its neighbours; the test closes the
// overlays and completes the entrance.
class PracticeLinks final : public iChallengeLinks {
public:
    // Calls are logged as text in the order they arrive. The slot is part of the text, so a test
    // has to ask for the whole string, as in "AddRider 0".
    void AddRiderDefinition(iGameEvent&, int32_t slot) override {
        mCalls.push_back("AddRider " + std::to_string(slot));
    }
    void LoadCharacters(iGameEvent&) override { mCalls.push_back("LoadCharacters"); }
    void LinkToStage(iGameEvent&) override {}
    void LinkHudToRiders(iGameEvent&) override {}
    void LoadDefaultCharacterPositions(iGameEvent&) override {}
    void PlacePlayers(iGameEvent&) override { mCalls.push_back("PlacePlayers"); }
    void StartIntro(iGameEvent&) override { mCalls.push_back("StartIntro"); }
    void LoadSvmBanks(iGameEvent&) override { mCalls.push_back("LoadSvmBanks"); }
    void LoadSong(iGameEvent&) override { mCalls.push_back("LoadSong"); }
    void ProcessLoadedSong(iGameEvent&) override {}
    void LoadChoreographies(iGameEvent&) override {}
    void ProcessSvmBanks(iGameEvent&) override { mCalls.push_back("ProcessSvmBanks"); }
    void StartMusic(iGameEvent&) override { mCalls.push_back("StartMusic"); }
    void StartGame(iGameEvent&) override { mCalls.push_back("StartGame"); }
    void EnableHUD(iGameEvent&) override { mCalls.push_back("EnableHUD"); }
    void DisableHUD(iGameEvent&) override { mCalls.push_back("DisableHUD"); }
    void StartOutro(iGameEvent&) override { mCalls.push_back("StartOutro"); }
    // Keeps the latest type instead of a log entry; -1 means that no camera has been set yet.
    void SetCameraType(iGameEvent&, int32_t type) override { mCamera = type; }
    void InitializeCameras(iGameEvent&) override {}
    // The overlay goes up and stays up until the test calls CloseOverlay, so an event can be held
    // in its intro or outro for as many steps as needed. Both overlays share one flag and differ
    // only in the logged name.
    void ShowOverlay(iGameEvent&, bool intro) override {
        mCalls.push_back(intro ? "ShowIntro" : "ShowOutro");
        mOverlayUp = true;
    }
    bool IsShowingOverlay(iGameEvent&) override { return mOverlayUp; }
    // Reports a closing once: reading the flag clears it, so the end of the intro overlay cannot
    // be taken for the end of the outro overlay later on.
    bool IsFinishedShowingOverlay(iGameEvent&) override {
        const bool done = mOverlayDone;
        mOverlayDone = false;
        return done;
    }
    // The test sets this flag by hand, and it stays set, so the entrance counts as completed from
    // then on.
    bool EntryAnimationCompleted(iGameEvent&) override { return mEntranceDone; }

    // Both flags change together: the overlay is no longer showing, and its end waits to be read
    // once by IsFinishedShowingOverlay.
    void CloseOverlay() {
        mOverlayUp = false;
        mOverlayDone = true;
    }
    // The log is not cleared between steps, so a count that is still 1 after later steps also
    // proves that the call was not repeated.
    int Count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : mCalls) {
            n += c == call ? 1 : 0;
        }
        return n;
    }

    std::vector<std::string> mCalls;
    int32_t mCamera = -1;
    bool mOverlayUp = false;
    bool mOverlayDone = false;
    bool mEntranceDone = false;
};

// The instructor's control state as the population holds it.
class InstructorPopulation final : public iGamePopulation {
public:
    // Answers with mState only for the rider the test has named and gives 0 for another one, so
    // asking about the wrong rider shows up as having no control state.
    int32_t GetControlState(const cRider* rider) override {
        return rider == mInstructor ? mState : 0;
    }
    const cRider* mInstructor = nullptr;
    int32_t mState = 0;
};

// Stands for the instructor's character: only its address is used.
alignas(64) unsigned char gInstructorToken[256];
// Typed as a rider so that it fits the mediator's table and the population's comparison. It must
// not be dereferenced, as no cRider was ever constructed there.
cRider* const kInstructorRider = reinterpret_cast<cRider*>(gInstructorToken);

class PracticeEventTest : public ::testing::Test {
protected:
    // The links and the population are installed as globals, so they are in place before a test
    // creates its event.
    void SetUp() override {
        cMsgBus::ms_instance = new cMsgBus();
        SetChallengeLinks(&mLinks);
        SetGamePopulation(&mPopulation);
    }
    // The sequence goes first, while the links and the bus that its event may use still exist. The
    // link and population globals point at members of this fixture, so they are cleared before
    // those members are destroyed.
    void TearDown() override {
        cGameFlowMan* flow = cGameFlowMan::get();
        flow->setSequence(nullptr);
        SetFEGameLinks(nullptr);
        SetFEModeManagers(nullptr);
        SetGamePopulation(nullptr);
        SetChallengeLinks(nullptr);
        cMsgBus::Destruct();
    }

    // One frame: the bus delivers what was written since the last step, then the event updates. A
    // message written just before Step is therefore acted on in that same step.
    void Step(iGameEvent& event) {
        cMsgBus::ms_instance->Update();
        event.update();
    }
    // Only writes the message; the beat reaches the lesson with the bus update in the next Step.
    static void Beat(int32_t beat) {
        sBeatMsg msg;
        msg.mBeat = beat;
        msg.mBeatLengthMs = 500;
        cMsgBus::ms_instance->WriteMsg(msg);
    }
    // Init, start, the intro closed and the entrance done: state 3.
    void Play(cPracticeEvent& event) {
        event.init();
        event.start();
        mLinks.CloseOverlay();
        Step(event);
        mLinks.mEntranceDone = true;
        Step(event);
        ASSERT_EQ(event.getState(), kEventPlaying);
    }
    // The instructor of `event` with the given control state.
    void GiveInstructor(cPracticeEvent& event, int32_t state) {
        auto* characters = dynamic_cast<cCharacterMediator*>(event.m_pCharacterMediator);
        ASSERT_NE(characters, nullptr);
        // The control state is found in two stages, the mediator's place 0 and then the
        // population's answer for that pointer. Both must hold the same token, or the state reads
        // as 0.
        characters->m_contestants[0] = kInstructorRider;
        mPopulation.mInstructor = kInstructorRider;
        mPopulation.mState = state;
    }
    // To be called before the event is destroyed, so that its mediator is not left holding a
    // pointer that is no real rider.
    static void DropInstructor(cPracticeEvent& event) {
        dynamic_cast<cCharacterMediator*>(event.m_pCharacterMediator)->m_contestants[0] = nullptr;
    }

    PracticeLinks mLinks;
    InstructorPopulation mPopulation;
};

// The front end's launch reaches the game flow: one practice event, the
// instructor in slot 0, on the training stage, as the running sequence.
TEST_F(PracticeEventTest, TheLaunchQueuesAPracticeAsTheRunningSequence) {
    // Installs the game flow's own binding behind FEModeManagers, so the launch below takes the
    // full path from the front end's set-up to a queued event. TearDown takes it out again.
    InstallFEGameBinding();
    tFEPracticeSetup setup;
    setup.character = 6;
    setup.songId = 30;
    setup.choreographyMode = 2;
    setup.danceStyle = 1;
    setup.skillLevel = 4;
    FEModeManagers().QueuePracticeEvent(setup);

    const cGameEventSequence* sequence = cGameFlowMan::get()->m_sequence;
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->m_stage, kStageTraining);
    ASSERT_EQ(sequence->m_eventCount, 1);
    const auto* event = dynamic_cast<const cPracticeEvent*>(sequence->m_events[0]);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->getGameType(), 17);
    EXPECT_EQ(event->m_stage, kStageTraining);
    // The instructor is the only one in the event and counts as contestant and as human alike.
    EXPECT_EQ(event->m_numContestants, 1u);
    EXPECT_EQ(event->m_numHumans, 1u);
    EXPECT_EQ(event->m_riders[0].character, 6);
    EXPECT_FALSE(event->m_riders[0].bCustomCharacter);
    EXPECT_EQ(event->m_riders[0].brainType, kBrainLocalDancer);
    EXPECT_EQ(event->m_riders[0].skillLevel, 4);
    // Song and choreography mode are still as the launch gave them. The event's init replaces
    // both, which the next test checks.
    EXPECT_EQ(event->m_songId, 30);
    EXPECT_EQ(event->m_choreographyMode, kChoreographyLoaded);
    EXPECT_EQ(event->m_danceStyle, 1);
    EXPECT_EQ(event->practiceManager(), nullptr) << "the lesson is made by init";

    // A second launch replaces the practice that was waiting.
    setup.danceStyle = 2;
    FEModeManagers().QueuePracticeEvent(setup);
    // Fetched again, because the first sequence must not be used once it has been replaced. The
    // count of one below shows that the second launch did not append to it.
    const cGameEventSequence* replaced = cGameFlowMan::get()->m_sequence;
    ASSERT_NE(replaced, nullptr);
    ASSERT_EQ(replaced->m_eventCount, 1);
    EXPECT_EQ(replaced->m_events[0]->m_danceStyle, 2);
}

// Drives an event directly, without the flow manager, and meets one condition at a time. The steps
// taken before a condition is met show that the event waits for it.
TEST_F(PracticeEventTest, StatesFromTheIntroToTheOutro) {
    cPracticeEvent event;
    event.addPlayer(0, cPracticeEvent::kInstructor, kBrainLocalDancer, -1);
    // Given values other than those init has to set, so that the checks below cannot pass on what
    // was already there.
    event.m_songId = 30;
    event.m_choreographyMode = kChoreographyLoaded;
    event.init();
    // Song 0 on the training stage, danced improvised, whatever was set.
    EXPECT_EQ(event.m_stage, kStageTraining);
    EXPECT_EQ(event.m_songId, 0);
    EXPECT_EQ(event.m_choreographyMode, kChoreographyImprovised);
    EXPECT_NE(event.practiceManager(), nullptr);
    EXPECT_EQ(mLinks.Count("AddRider 0"), 1);

    event.start();
    EXPECT_EQ(event.getState(), kEventIntro) << "no waiting state";
    EXPECT_EQ(mLinks.mCamera, cPracticeEvent::kCameraGame);
    EXPECT_EQ(mLinks.Count("ShowIntro"), 1);
    Step(event);
    EXPECT_EQ(mLinks.Count("LoadSong"), 0) << "the intro overlay is still up";
    mLinks.CloseOverlay();
    Step(event);
    // The closed overlay lets the song and the sound banks load, but the intro has a second
    // condition, the entrance, and so lasts at least one step more.
    EXPECT_EQ(mLinks.Count("LoadSong"), 1);
    EXPECT_EQ(mLinks.Count("LoadSvmBanks"), 1);
    EXPECT_EQ(event.getState(), kEventIntro) << "the entrance has not completed";
    mLinks.mEntranceDone = true;
    Step(event);
    EXPECT_EQ(event.getState(), kEventPlaying);
    // Still one: the intro was updated again after the load and must not load the song twice.
    EXPECT_EQ(mLinks.Count("LoadSong"), 1);
    EXPECT_EQ(mLinks.Count("ProcessSvmBanks"), 1);
    EXPECT_EQ(mLinks.Count("StartMusic"), 1);
    EXPECT_EQ(mLinks.Count("StartGame"), 1);
    EXPECT_EQ(mLinks.Count("EnableHUD"), 1);

    cMsgBus::ms_instance->WriteMsg(MusicEndedMsg{});
    Step(event);
    EXPECT_EQ(event.getState(), kEventOutro);
    EXPECT_EQ(mLinks.Count("StartOutro"), 1);
    EXPECT_EQ(mLinks.Count("DisableHUD"), 1);
    Step(event);
    EXPECT_EQ(mLinks.Count("ShowOutro"), 0) << "waits for the exit animation";
    cMsgBus::ms_instance->WriteMsg(GameExitAnimCompleteMsg{});
    Step(event);
    EXPECT_EQ(mLinks.Count("ShowOutro"), 1);
    // The outro state spans both the exit animation and the overlay that follows it; the event
    // ends only once that overlay is closed.
    EXPECT_EQ(event.getState(), kEventOutro);
    mLinks.CloseOverlay();
    Step(event);
    EXPECT_EQ(event.getState(), kEventEnded);
}

// The lesson takes the beats only while the practice plays and the
// instructor has the practice control.
TEST_F(PracticeEventTest, TheLessonFollowsTheBeatsOnlyWhilePlaying) {
    cPracticeEvent event;
    event.addPlayer(0, cPracticeEvent::kInstructor, kBrainLocalDancer, -1);
    event.init();
    // The practice control is given from the start, so during the intro the event's state is the
    // only thing that can keep the beat out.
    GiveInstructor(event, cPraticeMan::kPracticeControl);
    event.start();
    Beat(3);
    Step(event);
    // -1 is the value before the lesson has taken a beat.
    EXPECT_EQ(event.practiceManager()->m_lastBeat, -1) << "the intro is not the lesson";

    mLinks.CloseOverlay();
    Step(event);
    mLinks.mEntranceDone = true;
    Step(event);
    ASSERT_EQ(event.getState(), kEventPlaying);
    Beat(4);
    Step(event);
    EXPECT_EQ(event.practiceManager()->m_lastBeat, 4);
    // The message carries 500 ms and the lesson keeps seconds: 500 / 1000 = 0.5.
    EXPECT_FLOAT_EQ(event.practiceManager()->m_beatLength, 0.5f);

    // Without the practice control the lesson stands still.
    mPopulation.mState = 2;
    Beat(5);
    Step(event);
    // Beat 5 was delivered while the event was playing, so it is the control state alone that kept
    // it out.
    EXPECT_EQ(event.practiceManager()->m_lastBeat, 4);

    // The update the song ends in still reaches the lesson; the outro's
    // updates do not.
    mPopulation.mState = cPraticeMan::kPracticeControl;
    // Written in the same frame as the end of the music, so a single Step handles both: the lesson
    // takes beat 6 and the event moves to its outro.
    Beat(6);
    cMsgBus::ms_instance->WriteMsg(MusicEndedMsg{});
    Step(event);
    EXPECT_EQ(event.getState(), kEventOutro);
    EXPECT_EQ(event.practiceManager()->m_lastBeat, 6);
    Beat(7);
    Step(event);
    // The instructor still has the practice control here, so only the outro can have kept beat 7
    // out.
    EXPECT_EQ(event.practiceManager()->m_lastBeat, 6);
    DropInstructor(event);
}

// Checks the lookup without an event: the links take the instructor from place 0 of the mediator
// and ask the population about that rider. An empty place or a missing mediator gives 0.
TEST_F(PracticeEventTest, TheInstructorsControlStateComesFromThePopulation) {
    cCharacterMediator characters;
    cPracticeEventLinks links(&characters);
    EXPECT_EQ(links.ControlState(), 0) << "no instructor yet";
    characters.m_contestants[0] = kInstructorRider;
    mPopulation.mInstructor = kInstructorRider;
    mPopulation.mState = cPraticeMan::kPracticeControl;
    EXPECT_EQ(links.ControlState(), cPraticeMan::kPracticeControl);
    // Emptied before the mediator goes out of scope, since the token is no real rider.
    characters.m_contestants[0] = nullptr;
    cPracticeEventLinks none(nullptr);
    EXPECT_EQ(none.ControlState(), 0);
}

// The pause menu's pause reaches the running practice's lesson; a skip
// leaves the game at the next update.
TEST_F(PracticeEventTest, PauseReachesTheLessonAndSkipLeavesTheGame) {
    // Created with new because they are handed over, the event to the sequence and the sequence to
    // the flow manager. The test deletes neither.
    auto* sequence = new cGameEventSequence();
    auto* event = new cPracticeEvent();
    event->addPlayer(0, cPracticeEvent::kInstructor, kBrainLocalDancer, -1);
    ASSERT_TRUE(sequence->addEvent(event));
    cGameFlowMan* flow = cGameFlowMan::get();
    flow->setSequence(sequence);
    // The sequence has to be set before init and start, which make its event the current one and
    // create the lesson that the checks below rely on.
    flow->init();
    flow->start();
    ASSERT_EQ(flow->getCurrentEvent(), event);
    ASSERT_NE(event->practiceManager(), nullptr);
    EXPECT_FALSE(event->practiceManager()->m_bPaused);
    // The call names no event, so it has to find the running practice by itself; the paused lesson
    // shows that it did.
    GameStandIns().PracticePause();
    EXPECT_TRUE(event->practiceManager()->m_bPaused);
    EXPECT_EQ(event->practiceManager()->m_waitBeats, cPraticeMan::kPauseBeats);

    event->skipEvent();
    // Skipping only records a request here. The update inside the next Step carries it out.
    EXPECT_TRUE(event->m_bSkipRequested);
    Step(*event);
    // The flow has let go of the sequence, so the event pointer must not be used after this step.
    EXPECT_EQ(flow->m_sequence, nullptr) << "the flow has left the game";
}

}  // namespace
