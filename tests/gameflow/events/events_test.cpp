// The challenge events' state machine, the karaoke microphone and remote
// rules, the editor's recording and replay, and the trial and editor set-up,
// with fakes for the other mediators and services.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/message/MsgBus.h"
#include "dance/moves/move_services.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/GameBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "gamedata/itemdb/ItemDB.h"
#include "gameflow/events/cDanceEvent.h"
#include "gameflow/events/cEditionEvent.h"
#include "gameflow/events/cKaraokeEvent.h"
#include "gameflow/events/cTrialMan.h"
#include "gameflow/events/challenge_links.h"
#include "gameflow/events/milestones.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "gameflow/score/cScoreMediator.h"
#include "gameflow/score/cScorer.h"
#include "support/engine/engine_machine.h"

namespace {

// Records the calls the events make of their neighbours; the overlay and
// the entrance are driven by the test.
class FakeLinks final : public iChallengeLinks {
public:
    void LoadSong(iGameEvent&) override { mCalls.push_back("LoadSong"); }
    void StartMusic(iGameEvent&) override { mCalls.push_back("StartMusic"); }
    void EndMusic(iGameEvent&) override { mCalls.push_back("EndMusic"); }
    void StartOutro(iGameEvent&) override { mCalls.push_back("StartOutro"); }
    void EnableHUD(iGameEvent&) override { mCalls.push_back("EnableHUD"); }
    void DisableHUD(iGameEvent&) override { mCalls.push_back("DisableHUD"); }
    void SetCameraType(iGameEvent&, int32_t type) override { mCamera = type; }
    // An overlay without a name counts as finished at once, so an event that has none passes on at
    // its next poll. A named one stays up until the test calls CloseOverlay.
    void ShowOverlay(iGameEvent& event, bool intro) override {
        mCalls.push_back(intro ? "ShowIntro" : "ShowOutro");
        const cVKString name = intro ? event.getIntroOverlay() : event.getOutroOverlay();
        mOverlayUp = !name.isEmpty();
        mOverlayDone = name.isEmpty();
    }
    bool IsShowingOverlay(iGameEvent&) override { return mOverlayUp; }
    // Reports the end of an overlay once: reading the flag clears it, so a second poll gets false
    // until another overlay finishes.
    bool IsFinishedShowingOverlay(iGameEvent&) override {
        const bool done = mOverlayDone;
        mOverlayDone = false;
        return done;
    }
    bool EntryAnimationCompleted(iGameEvent&) override { return mEntranceDone; }
    // The call is recorded before the registration check, so failed attempts count too. On success
    // the data words are kept for the test, and the address of a member serves as an opaque
    // non-null handle.
    void* CreateSoundInstance(const char* name, const int32_t* data, int32_t words) override {
        mCalls.push_back(std::string("Create ") + name);
        if (!mSoundsRegistered) {
            return nullptr;
        }
        mLastData.assign(data, data + words);
        return &mSoundToken;
    }
    void BindSoundClass(const char* name) override {
        mCalls.push_back(std::string("Bind ") + name);
    }
    void ReleaseSoundInstance(void*) override { mCalls.push_back("Release"); }
    int32_t TransitionState() override { return mTransitionState; }
    bool TransitionFromGame() override { return mFromGame; }
    void SetLockedController(int32_t slot, int32_t channel) override {
        mLocks.push_back({slot, channel, true});
    }
    void ClearLockedController(int32_t slot, int32_t channel) override {
        mLocks.push_back({slot, channel, false});
    }
    void SetMicrophoneRequired(bool required) override { mMicRequired = required; }
    // Counts calls as well as keeping the state, so a test can tell a repeated mute from no call.
    void MuteMicrophone(bool muted) override {
        mMuted = muted;
        ++mMuteCalls;
    }
    void UpdateMicrophone() override { ++mMicUpdates; }

    // Close the overlay that is up.
    void CloseOverlay() {
        mOverlayUp = false;
        mOverlayDone = true;
    }
    int Count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : mCalls) {
            n += c == call ? 1 : 0;
        }
        return n;
    }

    struct Lock {
        int32_t slot;
        int32_t channel;
        bool locked;
    };
    std::vector<std::string> mCalls;
    std::vector<Lock> mLocks;
    std::vector<int32_t> mLastData;
    // -1 stands for no camera chosen yet.
    int32_t mCamera = -1;
    bool mOverlayUp = false;
    bool mOverlayDone = false;
    bool mEntranceDone = false;
    bool mSoundsRegistered = true;
    int mSoundToken = 0;
    int32_t mTransitionState = cLoadScreenTransMan::kIdle;
    bool mFromGame = false;
    bool mMicRequired = false;
    // Starts muted, so a false value later proves that the event opened the microphone.
    bool mMuted = true;
    int mMuteCalls = 0;
    int mMicUpdates = 0;
};

class EventsTest : public ::testing::Test {
protected:
    // The bus and the links are global, so both must be in place before a test starts an event.
    // The flow is reset because the front-end data keeps its values from one test to the next.
    void SetUp() override {
        cMsgBus::ms_instance = new cMsgBus();
        SetChallengeLinks(&mLinks);
        cFeBE::Data.currentFlow = kFEFlowNone;
    }
    void TearDown() override {
        cGameFlowMan* flow = cGameFlowMan::get();
        // Both sequences go before the links and the bus are removed, so that no event is left
        // holding on to services that are gone.
        flow->setSequence(nullptr);
        delete flow->m_nextSequence;
        flow->m_nextSequence = nullptr;
        SetChallengeLinks(nullptr);
        cMsgBus::Destruct();
    }

    // One game update: the bus, then the event.
    void Step(iGameEvent& event) {
        // Messages written since the last step are delivered here, so the event can act on them in
        // the update right after. Updating the event first would delay each reaction by one step.
        cMsgBus::ms_instance->Update();
        event.update();
    }
    // Writes a default-made message of type T. Nothing reacts until the next Step updates the bus.
    template <typename T>
    void Post() {
        T msg;
        cMsgBus::ms_instance->WriteMsg(msg);
    }
    // Runs `event` from start to the playing state.
    void PlayUntilState3(iGameEvent& event) {
        // The event must have no named intro overlay, since this helper does not close one and
        // loading would wait for it.
        event.init();
        event.start();
        Step(event);  // state 1 -> 2
        mLinks.mEntranceDone = true;
        // The bound of five steps turns an event that is stuck into a failed assertion rather than
        // an endless loop.
        for (int i = 0; i < 5 && event.getState() != kEventPlaying; ++i) {
            Step(event);
        }
        ASSERT_EQ(event.getState(), kEventPlaying);
    }

    FakeLinks mLinks;
};

TEST_F(EventsTest, WithoutAnIntroOverlayLoadingStartsOnTheUpdateAfterState2) {
    cDanceEvent event(kGameTypeDance);
    event.addPlayer(0, 0, kBrainLocalDancer, 0);
    event.init();
    event.start();
    EXPECT_EQ(mLinks.mCamera, cChallengeEvent::kCameraGame);
    EXPECT_EQ(event.getState(), kEventWaitingForIntro);
    Step(event);
    EXPECT_EQ(event.getState(), kEventIntro);
    EXPECT_EQ(mLinks.Count("ShowIntro"), 1);
    // The overlay is shown in this update and its end is polled in the next, so even an unnamed
    // overlay costs one update before loading starts.
    EXPECT_EQ(mLinks.Count("LoadSong"), 0);
    Step(event);
    EXPECT_EQ(mLinks.Count("LoadSong"), 1);
    // The crowd loop plays from the end of the intro until play starts.
    ASSERT_NE(event.m_pCrowdLoop, nullptr);
    EXPECT_EQ(mLinks.Count("Create crowd_persistent"), 1);
    EXPECT_EQ(mLinks.Count("Create crowd_single"), 1);
    EXPECT_EQ(mLinks.Count("Release"), 1) << "the one-shot is released at once";
    // mLastData is replaced on each successful creation, so this is the data of the last sound
    // created.
    EXPECT_EQ(mLinks.mLastData, std::vector<int32_t>{1});
    // This step shows that a finished intro alone is not enough: the entrance flag is still false,
    // so the state and the crowd loop must both stay as they are.
    Step(event);
    EXPECT_EQ(event.getState(), kEventIntro) << "the entrance has not completed";
    EXPECT_NE(event.m_pCrowdLoop, nullptr);
    mLinks.mEntranceDone = true;
    Step(event);
    EXPECT_EQ(event.getState(), kEventPlaying);
    EXPECT_EQ(event.m_pCrowdLoop, nullptr);
    // One release was the one-shot's, the second is the loop's as play starts.
    EXPECT_EQ(mLinks.Count("Release"), 2);
    // Still one load after two further updates, so the intro state does not ask for the song again
    // while it waits for the entrance.
    EXPECT_EQ(mLinks.Count("LoadSong"), 1);
    EXPECT_EQ(mLinks.Count("StartMusic"), 1);
    EXPECT_EQ(mLinks.Count("EnableHUD"), 1);
}

// The table covers when state 1 may be left: not while the transition runs or has just completed
// its load, and in kReadied it depends on whether the transition comes from the game. The same
// kReadied state therefore appears twice with opposite results.
TEST_F(EventsTest, TheIntroWaitsForTheScreenAndItsOverlay) {
    struct Case {
        int32_t transition;
        bool fromGame;
        bool moves;
    } const cases[] = {
        {cLoadScreenTransMan::kRunning, false, false},
        {cLoadScreenTransMan::kLoadComplete, false, false},
        {cLoadScreenTransMan::kReadied, true, false},
        {cLoadScreenTransMan::kReadied, false, true},
        {cLoadScreenTransMan::kWaitingForFade, false, true},
        {cLoadScreenTransMan::kIdle, false, true},
    };
    for (const Case& c : cases) {
        // A fresh event per case, as one that has already moved on could not show that it is held.
        cDanceEvent event(kGameTypeDance);
        event.addPlayer(0, 0, kBrainLocalDancer, 0);
        event.init();
        event.start();
        mLinks.mTransitionState = c.transition;
        mLinks.mFromGame = c.fromGame;
        Step(event);
        // The first update is where a free event moves. The second shows that a held one does not
        // slip through late, and a free one stays in the intro because the entrance is not
        // reported.
        Step(event);
        EXPECT_EQ(event.getState(), c.moves ? kEventIntro : kEventWaitingForIntro)
            << "transition state " << c.transition;
    }

    // A named intro overlay holds the loading until it closes.
    mLinks.mCalls.clear();
    mLinks.mTransitionState = cLoadScreenTransMan::kIdle;
    cDanceEvent event(kGameTypeDance);
    event.setIntroOverlay("screens/intro");
    event.init();
    event.start();
    // Without an overlay the song loads on the second update, so three updates with no load show
    // that the overlay is what holds it.
    Step(event);
    Step(event);
    Step(event);
    EXPECT_EQ(mLinks.Count("LoadSong"), 0);
    mLinks.CloseOverlay();
    Step(event);
    EXPECT_EQ(mLinks.Count("LoadSong"), 1);
}

TEST_F(EventsTest, MusicEndedMovesToTheOutroAndTheOverlayEndsTheEvent) {
    cDanceEvent event(kGameTypeDance);
    event.addPlayer(0, 0, kBrainLocalDancer, 0);
    event.setOutroOverlay("screens/results");
    PlayUntilState3(event);
    event.skipEvent();
    EXPECT_EQ(mLinks.Count("EndMusic"), 1) << "a skip in state 3 ends the song";
    // The fake EndMusic posts no message, so the event is still playing after the skip. This is
    // the first update counted in m_playFrames; the one that entered the state is not.
    Step(event);
    EXPECT_EQ(event.m_playFrames, 1u);
    // A full score, and results the publication has to replace.
    auto* score = dynamic_cast<cScoreMediator*>(event.m_pScoreMediator);
    ASSERT_NE(score, nullptr);
    ASSERT_EQ(score->getScorerCount(), 1);
    // 40 out of 40 makes the ratio exactly full, so the 97 expected below comes from the
    // publication and not from the score.
    score->getScorer(0)->m_score = 40.0f;
    score->getScorer(0)->m_maxScore = 40.0f;
    // The results are global, so the old entry is saved and put back. The checks in between are
    // EXPECTs, which do not return early, so the restoring line is reached. The -1 values mark an
    // entry not yet published.
    const tEventResults kept = cGameBE::Data.results[0];
    cGameBE::Data.results[0] = tEventResults{-1, -1, -1, -1};
    Post<MusicEndedMsg>();  // written in update N ...
    EXPECT_EQ(event.getState(), kEventPlaying);
    EXPECT_EQ(cGameBE::Data.results[0].percent, -1);
    Step(event);  // ... read in update N + 1
    EXPECT_EQ(event.getState(), kEventOutro);
    EXPECT_EQ(mLinks.Count("StartOutro"), 1);
    EXPECT_EQ(mLinks.Count("DisableHUD"), 1);
    EXPECT_EQ(cGameBE::Data.results[0].player, 0) << "the scores are published with the outro";
    EXPECT_EQ(cGameBE::Data.results[0].percent, 97) << "a dance's full score publishes 97 %";
    cGameBE::Data.results[0] = kept;
    event.skipEvent();
    EXPECT_EQ(mLinks.Count("EndMusic"), 1) << "outside state 3 a skip does nothing";
    // In state 4 the results overlay depends on the exit animation's message. Updates without it
    // must leave the overlay unshown.
    Step(event);
    EXPECT_EQ(mLinks.Count("ShowOutro"), 0) << "waits for the exit animation";
    Post<GameExitAnimCompleteMsg>();
    Step(event);
    EXPECT_EQ(mLinks.Count("ShowOutro"), 1);
    EXPECT_EQ(event.getState(), kEventOutro);
    mLinks.CloseOverlay();
    // Closing the overlay sets the fake's one-time flag, and this update reads it and ends the
    // event.
    Step(event);
    EXPECT_EQ(event.getState(), kEventEnded);
}

TEST_F(EventsTest, TheMilestonesListTheStatesAndTheSongInOrder) {
    // The process id in the name keeps test processes that run at the same time from writing to
    // one another's file.
    const std::string path =
        ::testing::TempDir() + "milestones-" + std::to_string(::getpid()) + ".txt";
    // The lines carry the console's clock, so the event runs on a machine.
    const int code = support::RunWithEngineHeap([&] {
        ASSERT_TRUE(WriteMilestonesTo(path.c_str()));
        cKaraokeEvent event(kGameTypeKaraokeSolo);
        event.addPlayer(0, 0, kBrainSinger, 0);
        event.m_songId = 7;
        PlayUntilState3(event);
        Post<MusicEndedMsg>();
        Step(event);
        Post<GameExitAnimCompleteMsg>();
        // No outro overlay is named, so this update shows an empty one that is finished at once,
        // and the next update ends the event.
        Step(event);
        Step(event);
        // Detaches the writer before the file is read below, and keeps later tests' events from
        // reaching it.
        SetMilestoneListener(nullptr);
        ASSERT_EQ(event.getState(), kEventEnded);
    });
    ASSERT_EQ(code, 0);

    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        // Drop the virtual time in front.
        const size_t space = line.find(' ');
        // Each line must have a time, a space and the text: a line such as "12 music end 7" is
        // compared as "music end 7". The time itself is checked for presence alone.
        ASSERT_NE(space, std::string::npos) << line;
        EXPECT_GT(space, 0u);
        lines.push_back(line.substr(space + 1));
    }
    // The order matters as much as the text: the playing state is reported before the music
    // starts, and the music's end before the outro state that it causes.
    const std::vector<std::string> expected = {
        "event karaoke 1", "event karaoke 2", "event karaoke 3", "music start 7",
        "music end 7",     "event karaoke 4", "event karaoke 5"};
    EXPECT_EQ(lines, expected);
    std::remove(path.c_str());
    // The folder does not exist, so the file cannot be created and the caller is told by a false
    // result.
    EXPECT_FALSE(WriteMilestonesTo("/nonexistent-dir/milestones.txt"));
}

TEST_F(EventsTest, ResultsGoToTheirOwnFileAndLeaveTheMilestonesAlone) {
    const std::string stem = ::testing::TempDir() + "results-" + std::to_string(::getpid());
    const std::string milestones = stem + "-milestones.txt";
    const std::string results = stem + ".txt";
    const int code = support::RunWithEngineHeap([&] {
        ASSERT_TRUE(WriteMilestonesTo(milestones.c_str()));
        ASSERT_TRUE(WriteResultsTo(results.c_str()));
        // One music milestone and two results go through the same listener, so a mix-up between
        // the two files would show as an extra or a missing line in one of them.
        Milestones().MusicEnded(30);
        Milestones().EventResult(true, 0, 85);
        Milestones().EventResult(false, 1, 100);
        SetMilestoneListener(nullptr);
    });
    ASSERT_EQ(code, 0);
    const auto read = [](const std::string& path) {
        std::ifstream file(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) {
            // Drops the time in front. For a line without a space, find gives npos and adding 1
            // wraps to 0, so the whole line is kept and the comparison fails visibly.
            lines.push_back(line.substr(line.find(' ') + 1));
        }
        return lines;
    };
    EXPECT_EQ(read(milestones), std::vector<std::string>{"music end 30"});
    EXPECT_EQ(read(results),
              (std::vector<std::string>{"result dance 0 85", "result karaoke 1 100"}));
    std::remove(milestones.c_str());
    std::remove(results.c_str());
    EXPECT_FALSE(WriteResultsTo("/nonexistent-dir/results.txt"));
}

// "--results /dev/stdout" with the standard output redirected to a file:
// the result line keeps its place among the console's lines rather than
// being written over by them.
TEST_F(EventsTest, ResultsToTheStandardOutputKeepTheirPlaceInTheConsoleLog) {
    const std::string path =
        ::testing::TempDir() + "results-stdout-" + std::to_string(::getpid()) + ".txt";
    // Text still buffered from earlier output has to leave now, or it would be flushed into the
    // test's file after the redirection.
    std::fflush(stdout);
    // Keeps a second descriptor on the real standard output, the one way back once dup2 has
    // replaced it.
    const int saved = ::dup(STDOUT_FILENO);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(saved, 0);
    ASSERT_GE(file, 0);
    ::dup2(file, STDOUT_FILENO);
    ::close(file);
    // The outcome is carried out of the lambda and checked after the output is restored, as a
    // failure message printed inside would land in the redirected file.
    bool opened = false;
    const int code = support::RunWithEngineHeap([&] {
        std::printf("console before\n");
        // On Linux, opening /dev/stdout on a redirected file can give a descriptor with a write
        // position of its own. Two writers that each count from their own position would overlap,
        // which is why the order of the lines is tested.
        opened = WriteResultsTo("/dev/stdout");
        Milestones().EventResult(false, 0, 90);
        std::printf("console after\n");
        SetMilestoneListener(nullptr);
    });
    // Must come before standard output is put back, so that what printf still holds goes to the
    // file and not to the terminal.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(opened);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // Console lines lack the marker and are kept whole. A result line loses its time, and the
        // +1 skips the space that the search matched.
        const size_t result = line.find(" result ");
        lines.push_back(result == std::string::npos ? line : line.substr(result + 1));
    }
    EXPECT_EQ(lines,
              (std::vector<std::string>{"console before", "result karaoke 0 90", "console after"}));
    std::remove(path.c_str());
}

TEST_F(EventsTest, UnregisteredCrowdSoundsAreTriedTwiceAndTheEventGoesOnSilently) {
    // Creation now returns null. The event binds the sound class and tries once more, which gives
    // two creations and one binding for the loop, and a null handle must not be released.
    mLinks.mSoundsRegistered = false;
    cDanceEvent event(kGameTypeDance);
    event.addPlayer(0, 0, kBrainLocalDancer, 0);
    PlayUntilState3(event);
    EXPECT_EQ(mLinks.Count("Create crowd_persistent"), 2);
    EXPECT_EQ(mLinks.Count("Bind crowd_persistent"), 1);
    EXPECT_EQ(mLinks.Count("Create crowd_single"), 2);
    EXPECT_EQ(mLinks.Count("Release"), 0) << "nothing to release";
    EXPECT_EQ(event.m_pCrowdLoop, nullptr);
}

TEST_F(EventsTest, KaraokeMicrophoneAndRemoteLocks) {
    cKaraokeEvent event(kGameTypeKaraokeSolo);
    // The remote channel, 2, differs from the slot, 0, so a lock that mixed up the two would be
    // noticed.
    event.addPlayer(0, 0, kBrainSinger, 2);
    event.init();
    ASSERT_EQ(mLinks.mLocks.size(), 1u);
    EXPECT_TRUE(mLinks.mLocks[0].locked);
    EXPECT_EQ(mLinks.mLocks[0].channel, 2) << "the slot's mapped remote";
    event.start();
    EXPECT_EQ(mLinks.mCamera, cChallengeEvent::kCameraKaraoke);

    // Paused: muted, not required, locked.
    event.pause();
    // A paused update still settles the microphone and the locks but leaves the state alone,
    // although nothing else holds the event in state 1.
    Step(event);
    EXPECT_TRUE(event.m_bMicMuted);
    EXPECT_EQ(mLinks.mMuteCalls, 0) << "already muted";
    EXPECT_TRUE(event.m_bControllersLocked);
    EXPECT_EQ(event.getState(), kEventWaitingForIntro);
    event.unpause();

    mLinks.mEntranceDone = true;
    // Written out rather than using PlayUntilState3, since that helper would call init and start a
    // second time.
    for (int i = 0; i < 4 && event.getState() != kEventPlaying; ++i) {
        Step(event);
    }
    ASSERT_EQ(event.getState(), kEventPlaying);
    EXPECT_FALSE(mLinks.mMuted);
    EXPECT_TRUE(mLinks.mMicRequired);
    EXPECT_TRUE(event.m_bFacialAnimation);
    EXPECT_FALSE(event.m_bControllersLocked) << "no overlay and a free screen";
    EXPECT_GE(mLinks.mMicUpdates, 1);

    event.pause();
    // The microphone was open until here, so this time the pause has to mute it, unlike the first
    // pause, which found it muted.
    Step(event);
    EXPECT_TRUE(mLinks.mMuted);
    EXPECT_FALSE(mLinks.mMicRequired);
    EXPECT_TRUE(event.m_bControllersLocked);
    event.unpause();

    Post<MusicEndedMsg>();
    Step(event);
    EXPECT_EQ(event.getState(), kEventOutro);
    EXPECT_TRUE(mLinks.mMuted) << "the microphone ends muted";
    EXPECT_FALSE(event.m_bFacialAnimation);
    // Called straight from the outro, without waiting for an overlay, to show that ending the
    // event gives up the microphone requirement.
    event.end();
    EXPECT_FALSE(mLinks.mMicRequired);
}

TEST_F(EventsTest, TheEditorKeepsAGroovyOnlyWhenTheNextMoveIsFourBeatsAway) {
    // 120 beats per minute: 500 ms a beat.
    cConstantTempoBeats beats(120.0f);
    // The beat source is a global pointer to a local object, so it is cleared again right after
    // the recording.
    SetSongBeats(&beats);
    MoveTimeline performed;
    performed.m_danceStyle = kDanceStyleHipHop;
    const GroovyMove groovy = GroovyMove::FromRaw(1);
    // At 500 ms a beat, the gap from 0 to 1500 is 3 beats and the gap from 1500 to 3500 is 4. The
    // idle is therefore also what makes the second groovy long enough to keep.
    performed.AddGroovy(groovy, 0);     // 3 beats before the next: dropped
    performed.AddGroovy(groovy, 1500);  // 4 beats before the next: kept
    performed.AddIdle(3500);            // kept
    MoveTimeline recorded;
    cEditionEvent::RecordTimeline(performed, recorded);
    SetSongBeats(nullptr);
    std::vector<int32_t> groovies;
    bool idleKept = false;
    // Looks for the two kinds of event by type rather than comparing the whole timeline, so other
    // entries in the recording do not matter.
    for (int i = 0; i < recorded.GetCount(); ++i) {
        const MoveTimeline::Event* e = recorded.GetEventAt(i);
        if (e->type == MoveTimeline::kGroovy) {
            groovies.push_back(e->time);
        }
        idleKept = idleKept || (e->type == MoveTimeline::kIdle && e->time == 3500);
    }
    EXPECT_EQ(groovies, std::vector<int32_t>{1500});
    EXPECT_TRUE(idleKept);
    EXPECT_EQ(recorded.m_danceStyle, kDanceStyleHipHop);
}

TEST_F(EventsTest, TheEditorPublishesValidityAndQueuesTheReplay) {
    // Made with new because it is handed to the sequence, and the sequence to the flow manager.
    // The test deletes neither; TearDown drops them through setSequence.
    cEditionEvent* editor = new cEditionEvent(static_cast<tBEGameType>(65));
    editor->addPlayer(0, 4, kBrainLocalDancer, -1);
    editor->setSkillLevel(0, static_cast<ePlayerSkillLevel>(3));
    editor->m_songId = 12;
    editor->m_danceStyle = 1;
    auto* sequence = new cGameEventSequence();
    sequence->addEvent(editor);
    cGameFlowMan::get()->setSequence(sequence);

    DanceMetersMsg meters;
    meters.mDancer = 0;
    meters.mPerformanceRatio = 0.876f;
    cMsgBus::ms_instance->WriteMsg(meters);
    Step(*editor);
    EXPECT_FLOAT_EQ(editor->getValidityPercentage(0), 0.876f);
    // A ratio past 1 (more points than the valid choreography's) is full
    // validity, not more.
    meters.mPerformanceRatio = 1.07f;
    cMsgBus::ms_instance->WriteMsg(meters);
    Step(*editor);
    EXPECT_FLOAT_EQ(editor->getValidityPercentage(0), 1.0f);
    // Back to 0.876 before publishing, as 87.6 tells cutting off (87) from rounding (88), which a
    // ratio of 1 could not.
    meters.mPerformanceRatio = 0.876f;
    cMsgBus::ms_instance->WriteMsg(meters);
    Step(*editor);
    // Cleared so that the true value found after the update must have been set by the editor.
    cFeBE::Data.choreographyFlow.inEdition = false;
    // No choreography index here: nothing is recorded, the validity still
    // goes out.
    Post<GameExitAnimCompleteMsg>();
    Step(*editor);
    EXPECT_FALSE(editor->m_bRecorded);
    EXPECT_EQ(cFeBE::Data.choreographyFlow.result[0], 87);
    EXPECT_TRUE(cFeBE::Data.choreographyFlow.inEdition);

    // The request is read when the event ends: end() then appends the replay to the sequence that
    // holds the editor, as its second event.
    editor->m_bReplayRequested = true;
    editor->end();
    ASSERT_EQ(sequence->m_eventCount, 2);
    auto* replay = dynamic_cast<cDanceEvent*>(sequence->m_events[1]);
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(replay->getGameType(), kGameTypeDance);
    EXPECT_EQ(replay->m_numContestants, 1u);
    // The replay has a contestant but no human, as its dancer is driven by kBrainReplay rather
    // than by a remote.
    EXPECT_EQ(replay->m_numHumans, 0u);
    EXPECT_EQ(replay->m_riders[0].brainType, kBrainReplay);
    EXPECT_EQ(replay->m_riders[0].customCharacterSlot, 4);
    EXPECT_EQ(replay->m_riders[0].skillLevel, 3);
    EXPECT_TRUE(replay->m_bIsReplay);
    EXPECT_EQ(replay->m_choreographyMode, kChoreographyLoaded);
    EXPECT_EQ(replay->m_songId, 12);
    EXPECT_EQ(std::string(replay->getOutroOverlay().c_str()),
              "screens/CS06_EndChoreography/CS06_EndChoreography");
}

TEST_F(EventsTest, ATwoDancerEditsReplayDressesEachDancerInTheirOwnProfile) {
    // Game type 69 with two dancers must give a replay of the cooperative type, where 65 with one
    // gives the plain dance.
    cEditionEvent* editor = new cEditionEvent(static_cast<tBEGameType>(69));
    editor->addPlayer(0, 4, kBrainLocalDancer, 0);
    editor->setSkillLevel(0, static_cast<ePlayerSkillLevel>(3));
    editor->addPlayer(1, 7, kBrainLocalDancer, 1);
    editor->setSkillLevel(1, static_cast<ePlayerSkillLevel>(2));
    editor->m_songId = 30;
    auto* sequence = new cGameEventSequence();
    sequence->addEvent(editor);
    cGameFlowMan::get()->setSequence(sequence);

    editor->m_bReplayRequested = true;
    editor->end();
    ASSERT_EQ(sequence->m_eventCount, 2);
    auto* replay = dynamic_cast<cDanceEvent*>(sequence->m_events[1]);
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(replay->getGameType(), kGameTypeDanceCoop);
    EXPECT_EQ(replay->m_numContestants, 2u);
    EXPECT_EQ(replay->m_numHumans, 0u);
    // The two dancers differ in both profile and level, so a replay that swapped them, or copied
    // the first into both places, would fail.
    const struct {
        int32_t profile;
        int32_t level;
    } dancers[] = {{4, 3}, {7, 2}};
    for (int32_t slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(::testing::Message() << "dancer " << slot);
        EXPECT_EQ(replay->m_riders[slot].brainType, kBrainReplay);
        EXPECT_TRUE(replay->m_riders[slot].bCustomCharacter);
        EXPECT_EQ(replay->m_riders[slot].customCharacterSlot, dancers[slot].profile);
        EXPECT_EQ(replay->m_riders[slot].skillLevel, dancers[slot].level);
    }
}

// Adds an item database to the events fixture, for set-ups that look a song up before making its
// event. There is no choreography index here.
class TrialTest : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        const ItemDB::tItemFileText none[ItemDB::kNumItemFiles] = {};
        mDb = std::make_unique<ItemDB>(none);
        for (int id : {7, 12, 30}) {
            ItemDB::Song song{};
            song.mGId = id;
            // Song 30 has a style of its own, so the dance event's style shows which song it was
            // taken from.
            song.mDanceStyle = id == 30 ? kDanceStyleTeck : kDanceStylePop;
            mDb->AddSong(song);
        }
        ItemDB::spInstance = mDb.get();
    }
    void TearDown() override {
        // Cleared while mDb is still alive, so the global does not point to a destroyed database
        // between tests.
        ItemDB::spInstance = nullptr;
        EventsTest::TearDown();
    }
    std::unique_ptr<ItemDB> mDb;
};

TEST_F(TrialTest, PrepareSetsTheTwoSongsAndTheEventsAreRunningAndQueued) {
    tTrialFlow flow{};
    flow.slotId = 3;
    // 99 and 98 are not in the database. If prepareTrial left them in place, the set-ups below
    // would fail as well.
    flow.trialEvents[0].songId = 99;
    flow.trialEvents[1].songId = 98;
    cTrialMan::prepareTrial(flow);
    EXPECT_EQ(flow.trialEvents[0].songId, 30);
    EXPECT_EQ(flow.trialEvents[1].songId, 7);
    EXPECT_EQ(cScreensBE::Data.initialScreen, 18);

    // The order decides the places: the first set-up finds no running sequence and its event
    // becomes the current one, while the second is put in the queue behind it.
    ASSERT_TRUE(cTrialMan::setupDanceEvent(flow));
    ASSERT_TRUE(cTrialMan::setupKaraokeEvent(flow));
    cGameFlowMan* game = cGameFlowMan::get();
    ASSERT_NE(game->m_sequence, nullptr);
    ASSERT_NE(game->m_nextSequence, nullptr) << "the karaoke song is queued, not started";
    auto* dance = dynamic_cast<cDanceEvent*>(game->m_sequence->m_events[0]);
    auto* karaoke = dynamic_cast<cKaraokeEvent*>(game->m_nextSequence->m_events[0]);
    ASSERT_NE(dance, nullptr);
    ASSERT_NE(karaoke, nullptr);
    EXPECT_EQ(game->m_sequence->m_stage, 0);
    EXPECT_EQ(dance->m_songId, 30);
    EXPECT_EQ(dance->m_danceStyle, kDanceStyleTeck);
    EXPECT_EQ(dance->m_riders[0].brainType, kBrainLocalDancer);
    EXPECT_EQ(dance->m_riders[0].customCharacterSlot, 3);
    EXPECT_EQ(dance->m_controllers[0], 0);
    EXPECT_EQ(std::string(dance->getOutroOverlay().c_str()),
              "screens/A11_TrialResults/A11_TrialResults");
    EXPECT_TRUE(dance->getIntroOverlay().isEmpty());
    // No choreography index here: the song is danced improvised.
    EXPECT_EQ(dance->m_choreographyMode, kChoreographyImprovised);
    EXPECT_EQ(karaoke->m_songId, 7);
    EXPECT_EQ(karaoke->m_riders[0].brainType, kBrainSinger);
    EXPECT_TRUE(karaoke->m_bMicMuted);
    EXPECT_FALSE(karaoke->m_bSingleRemote);
    EXPECT_EQ(cCommonBE::Data.gameType, kGameTypeKaraokeSolo);

    // A song the item database lacks queues nothing.
    flow.trialEvents[1].songId = 55;
    // The queue is emptied first, so that the null pointer checked below shows that the failed
    // set-up added nothing.
    delete game->m_nextSequence;
    game->m_nextSequence = nullptr;
    EXPECT_FALSE(cTrialMan::setupKaraokeEvent(flow));
    EXPECT_EQ(game->m_nextSequence, nullptr);
}

// The screen record the front end comes back to: the trial's and the
// editor's set-ups write the screen, the second word and the flag that the
// screens read as "IsPauseMenu"; the overlay's background flag is not
// theirs, whatever it held.
TEST_F(TrialTest, SetUpsWriteThePauseMenuFlagAndLeaveTheBackgroundFlag) {
    struct Case {
        const char* name;
        // Plain function pointers are enough, since the lambdas in the table capture nothing.
        bool (*setUp)();
        int32_t screen;
        int32_t second;
        bool pauseMenu;
    };
    const Case cases[] = {
        {"trial",
         [] {
             tTrialFlow flow{};
             cTrialMan::prepareTrial(flow);
             // The result of prepareTrial is not tested here; true just fits the signature the
             // editor's case needs.
             return true;
         },
         18, 1, true},
        {"editor",
         [] {
             tChoreographyFlow flow{};
             // The song must be one the database has, or the set-up would return false before the
             // screen record could be compared.
             flow.songId = 12;
             return cChoreographyMan::setupChoreographyEvent(flow);
         },
         15, 1, false},
    };
    for (const Case& c : cases) {
        // Both values are tried because a set-up that wrote a fixed value to the background flag
        // would pass with one of them.
        for (const bool background : {false, true}) {
            // The starting values differ from the expected ones: screen 0 against 18 or 15, second
            // word 2 against 1, and the pause flag inverted. A field that a set-up failed to write
            // would therefore be caught.
            cScreensBE::Data.initialScreen = eFEScreen{0};
            cScreensBE::Data.secondScreen = 2;
            cScreensBE::Data.requiresBackground = background;
            cScreensBE::Data.pauseMenu = !c.pauseMenu;
            ASSERT_TRUE(c.setUp()) << c.name;
            EXPECT_EQ(cScreensBE::Data.initialScreen, c.screen) << c.name;
            EXPECT_EQ(cScreensBE::Data.secondScreen, c.second) << c.name;
            EXPECT_EQ(cScreensBE::Data.pauseMenu, c.pauseMenu) << c.name;
            EXPECT_EQ(cScreensBE::Data.requiresBackground, background) << c.name;
        }
    }
}

TEST_F(TrialTest, TheEditorIsQueuedUnlessEditingAndTwoPlayersHaveNoRemote) {
    tChoreographyFlow flow{};
    flow.slotId[0] = 1;
    flow.slotId[1] = 2;
    // Editor type 1 gives game type 69 with two dancers; type 0, used further down, gives 65.
    flow.editorType = 1;
    flow.songId = 12;
    flow.level = 4;
    flow.inEdition = false;
    ASSERT_TRUE(cChoreographyMan::setupChoreographyEvent(flow));
    cGameFlowMan* game = cGameFlowMan::get();
    EXPECT_EQ(game->m_sequence, nullptr);
    ASSERT_NE(game->m_nextSequence, nullptr);
    auto* editor = dynamic_cast<cEditionEvent*>(game->m_nextSequence->m_events[0]);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getGameType(), 69);
    EXPECT_EQ(editor->m_numHumans, 2u);
    for (int slot = 0; slot < 2; ++slot) {
        EXPECT_EQ(editor->m_riders[slot].brainType, kBrainLocalDancer);
    }
    EXPECT_FALSE(editor->m_bControllerMap) << "no remote channel";
    EXPECT_EQ(editor->getEditedChoreographyLevel(), 4);
    EXPECT_EQ(game->m_nextSequence->m_stage, kStageTraining);
    EXPECT_EQ(cScreensBE::Data.initialScreen, 15);

    // inEdition chooses the place: false put the sequence in the queue and left m_sequence null,
    // true makes it the running one.
    flow.inEdition = true;
    flow.editorType = 0;
    ASSERT_TRUE(cChoreographyMan::setupChoreographyEvent(flow));
    ASSERT_NE(game->m_sequence, nullptr) << "editing again runs at once";
    EXPECT_EQ(game->m_sequence->m_events[0]->getGameType(), 65);

    // Song 77 is not in the database, so the set-up reports failure, even while editing.
    flow.songId = 77;
    EXPECT_FALSE(cChoreographyMan::setupChoreographyEvent(flow));
}

}  // namespace
