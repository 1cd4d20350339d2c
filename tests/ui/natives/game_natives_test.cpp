// The "Game" natives: set-up, launch, the load-screen handshake, dance
// feedback, the special modes and the show, over recording stand-ins of the
// game flow and the mode managers.

#include <gtest/gtest.h>

#include <memory>

#include "game_links_fixture.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/GameBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "gamedata/itemdb/ItemDB.h"
#include "natives_fixture.h"
#include "shell/cUnplug.h"
#include "support/machine.h"
#include "ui/natives/VexConvert.h"
#include "ui/natives/cVexBaseCmdTranslator.h"

namespace {

using nativestest::IsUndefined;
using nativestest::NativesRuntime;
using nativestest::RecordingGameLinks;
using nativestest::RecordingManagers;
using N = NativesRuntime;
using Log = std::vector<std::string>;

// Reads the length first and then each element by its index as a member name, so that a whole
// script array can be compared in one expectation.
std::vector<int32_t> Ints(VexValue* array) {
    std::vector<int32_t> values(size_t(N::Int(array, "length")));
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = N::Int(array, std::to_string(i).c_str());
    }
    return values;
}

// The back-end data a test changes, put back afterwards, and a held show
// record of the test's own.
class GameNativesTest : public testing::Test {
protected:
    GameNativesTest()
        : mCommon(cCommonBE::Data),
          mFe(cFeBE::Data),
          mScreens(cScreensBE::Data),
          mShowPointer(cGameBE::Data.starShow) {
        // The natives for the show work on whatever record this pointer names, so pointing it at
        // held lets a test prepare the show and inspect the result directly. The record gets its
        // defaults first.
        VexConvert::Init_tStarShow(held);
        cGameBE::Data.starShow = &held;
    }
    // The back-end data is static and outlives the test. The show pointer matters most: held dies
    // with the fixture, and the pointer would be left dangling.
    ~GameNativesTest() override {
        cCommonBE::Data = mCommon;
        cFeBE::Data = mFe;
        cScreensBE::Data = mScreens;
        cGameBE::Data.starShow = mShowPointer;
    }

    // Profile `slot` with the three style levels.
    static void SetProfileLevels(int slot, int pop, int hipHop, int teck) {
        // The styles are stored in the order pop, hip hop, teck, so a dance style of 1 picks the
        // second number given here. The slot is not checked and must lie within the profile table.
        ePlayerSkillLevel* levels = cCommonBE::Data.persist.stats[slot].styleLevel;
        levels[0] = static_cast<ePlayerSkillLevel>(pop);
        levels[1] = static_cast<ePlayerSkillLevel>(hipHop);
        levels[2] = static_cast<ePlayerSkillLevel>(teck);
    }

    tStarShow held;
    RecordingGameLinks game;
    RecordingManagers managers;
    NativesRuntime natives;

private:
    cCommonBE::tData mCommon;
    cFeBE::tFeData mFe;
    cScreensBE::tData mScreens;
    tStarShow* mShowPointer;
};

TEST_F(GameNativesTest, SetUpNativesStoreInTheBackEndData) {
    // With fewer than seven arguments the game type is still argument 0.
    natives.Call("Game", "SetGameMode", {N::I(5)});
    EXPECT_EQ(cCommonBE::Data.gameType, 5);
    // All the other arguments are 9, so a native that took the type from the wrong position would
    // store 9. Both getters must answer with the same stored type.
    for (int32_t type : {1, 2, 6, 17}) {
        natives.Call("Game", "SetGameMode",
                     {N::I(type), N::I(9), N::I(9), N::I(9), N::I(9), N::I(9), N::I(9)});
        EXPECT_EQ(N::Int(natives.Call("Game", "GetGameMode"), nullptr), type);
        EXPECT_EQ(N::Int(natives.Call("Game", "GetGameType"), nullptr), type);
    }

    natives.Call("Game", "SetSong", {N::I(30), N::B(true)});
    // The level arrives as a float and is cut to a whole number, so 3.9 is stored as 3.
    natives.Call("Game", "SetDifficultyLevel", {N::F(3.9f)});
    EXPECT_EQ(N::Int(natives.Call("Game", "GetSong"), nullptr), 30);
    EXPECT_EQ(N::Int(natives.Call("Game", "GetDifficultyLevel"), nullptr), 3);

    // Slot 0 starts at 0, so the 7 read back must come from the native.
    cCommonBE::Data.persist.playerSlots[0] = 0;
    // The third argument decides where the choice goes. At -1 the character is stored in the
    // player's slot; the 2 in the next call is stored as the story character.
    natives.Call("Game", "SetPlayerCharacter", {N::I(0), N::I(7), N::I(-1)});
    natives.Call("Game", "SetPlayerCharacter", {N::I(1), N::I(8), N::I(2)});
    VexValue* players = natives.Call("Game", "GetPlayersCharacter");
    EXPECT_EQ(N::Int(players, "playerSlot0"), 7);
    EXPECT_NE(N::Int(players, "playerSlot1"), 8) << "a story character leaves the slots alone";
    EXPECT_EQ(cCommonBE::Data.storyCharacter, 2);
}

TEST_F(GameNativesTest, StagesAndDemoStatusesOutsideTheirTablesAreRefused) {
    struct Case {
        int32_t stage;
        int32_t stored;
    };
    cCommonBE::Data.stage = static_cast<eStage>(3);
    // Stages from -1 to 10 are accepted. The order matters, since a refused value must leave the
    // one before it: 11 comes after 10 and leaves 10, and -2 comes after -1 and leaves -1.
    for (const Case c : {Case{10, 10}, Case{11, 10}, Case{-1, -1}, Case{-2, -1}, Case{0, 0}}) {
        natives.Call("Game", "SetStage", {N::I(c.stage)});
        EXPECT_EQ(N::Int(natives.Call("Game", "GetStage"), "stage"), c.stored) << c.stage;
    }

    for (int i = 0; i < cFeBE::kDemoStateCount; ++i) {
        // Every entry gets a value that names its own index, so a write to the wrong place shows
        // up as a single entry out of step.
        cFeBE::Data.demoStates[i] = i * 10;
    }
    // A known value to compare with after the refused indexes have been tried.
    cFeBE::Data.lastDemo = 4;
    // Index 14 is the last one accepted and changes from 140 to 7, while 15 and -1 must change
    // nothing.
    natives.Call("Game", "SetDemoStatus", {N::I(14), N::I(7)});
    EXPECT_TRUE(IsUndefined(natives.Call("Game", "SetDemoStatus", {N::I(15), N::I(1)})));
    natives.Call("Game", "SetDemoStatus", {N::I(-1), N::I(1)});
    VexValue* status = natives.Call("Game", "GetDemoStatus");
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(N::Int(status, ("status_" + std::to_string(i)).c_str()), i * 10);
    }
    EXPECT_EQ(N::Int(status, "status_14"), 7);
    EXPECT_FALSE(N::Has(status, "status_15"));
    EXPECT_EQ(N::Int(status, "last"), 4);
    EXPECT_EQ(N::Int(status, "last_ok"), 1);
    EXPECT_EQ(cFeBE::Data.lastDemo, 4) << "nothing written past the table";
}

TEST_F(GameNativesTest, StagesAreTheWorldNamesWithoutTheirLastLetter) {
    // The worlds end in a letter that is dropped, so "discod" gives "disco". An empty name has
    // nothing to drop and must stay empty.
    game.stageNames = {"discod", "clubd", "", "trainingd"};
    VexValue* stages = natives.Call("Game", "GetStages");
    ASSERT_EQ(N::Int(stages, "length"), 11);
    const char* names[] = {"disco", "club", "", "training"};
    for (int i = 0; i < 11; ++i) {
        VexValue* stage = cVexBaseCmdTranslator::GetVexValue(stages, std::to_string(i).c_str());
        EXPECT_EQ(N::Int(stage, "id"), i);
        EXPECT_EQ(N::Text(stage, "name"), i < 4 ? names[i] : "") << i;
    }
}

TEST_F(GameNativesTest, HeadingAndGroovyFeedbackReadTheDancersMoves) {
    struct Heading {
        t2Vector hint;
        const char* name;
    };
    // A heading needs a clear direction: straight along an axis it has a name, while the diagonal
    // and the zero hint both give "none".
    const Heading headings[] = {
        {{0.0f, 1.0f}, "forward"}, {{1.0f, 0.0f}, "right"}, {{0.0f, -1.0f}, "backward"},
        {{-1.0f, 0.0f}, "left"},   {{0.7f, 0.7f}, "none"},  {{0.0f, 0.0f}, "none"},
    };
    for (const Heading& h : headings) {
        game.moveHint = h.hint;
        // Only the backward hint has a negative y, so it is the one case that expects an error.
        // This shows that the error follows the position and does not depend on whether a heading
        // was found.
        game.inOkPosition = h.hint.y >= 0.0f;
        VexValue* heading = natives.Call("Game", "GetHeading", {N::I(1)});
        EXPECT_EQ(N::Text(heading, "heading"), h.name);
        EXPECT_EQ(N::Bool(heading, "error"), !game.inOkPosition) << h.name;
    }

    struct Feedback {
        int32_t status;
        bool validTarget;
        const char* feedback;
    };
    // Status 0 is listed twice because the target decides it: "none" without a valid target and
    // "wrong" with one. Status 6 stays "none" even with a target, and the unknown 7 and -1 give an
    // empty text, not an undefined answer.
    const Feedback feedbacks[] = {
        {0, false, "none"},    {0, true, "wrong"},    {1, true, "ok"},       {2, false, "wrong"},
        {3, false, "toofast"}, {4, false, "tooslow"}, {5, false, "offbeat"}, {6, true, "none"},
        {7, false, ""},        {-1, false, ""},
    };
    for (const Feedback& f : feedbacks) {
        game.groovyStatus = f.status;
        game.validTargetGroovy = f.validTarget;
        EXPECT_EQ(N::Text(natives.Call("Game", "GetGroovyFeedback", {N::I(0)}), "feedback"),
                  f.feedback)
            << f.status << " " << f.validTarget;
    }

    // Only dancers 0 and 1 have move managers.
    for (int32_t dancer : {2, -1}) {
        EXPECT_TRUE(IsUndefined(natives.Call("Game", "GetHeading", {N::I(dancer)})));
        EXPECT_TRUE(IsUndefined(natives.Call("Game", "GetGroovyFeedback", {N::I(dancer)})));
    }
    // Without moves even the valid dancer 0 gets an undefined answer, not the heading "none".
    game.hasMoves = false;
    EXPECT_TRUE(IsUndefined(natives.Call("Game", "GetHeading", {N::I(0)})));
}

TEST_F(GameNativesTest, LoadScreenHandshakeSetsTheScreenCompleteStatus) {
    // The 7 is no step of the handshake, so the 0 after GetLoadScreen proves that this native
    // resets the status.
    game.SetScreenCompleteStatus(7);
    EXPECT_EQ(N::Text(natives.Call("Game", "GetLoadScreen")), "loading/imageloader1");
    EXPECT_EQ(game.log, (Log{"load-screen:reset", "load-screen:get:1"}));
    EXPECT_EQ(game.GetScreenCompleteStatus(), 0);
    // Only a true argument moves the handshake on: Started takes the status from 0 to 3 and Ready
    // takes it from 3 to 2. With false both leave it as it is.
    natives.Call("Game", "LoadScreenStarted", {N::B(false)});
    EXPECT_EQ(game.GetScreenCompleteStatus(), 0);
    natives.Call("Game", "LoadScreenStarted", {N::B(true)});
    EXPECT_EQ(game.GetScreenCompleteStatus(), 3);
    natives.Call("Game", "LoadScreenReady", {N::B(false)});
    EXPECT_EQ(game.GetScreenCompleteStatus(), 3);
    natives.Call("Game", "LoadScreenReady", {N::B(true)});
    EXPECT_EQ(game.GetScreenCompleteStatus(), 2);
}

TEST(GameNativesOnMachine, StartGameClearsLocksAndShowFlagWhileLaunchLeavesThem) {
    EXPECT_EQ(
        support::RunOnMachine([] {
            // This test runs without the fixture, so it keeps its own copies of what it changes
            // and puts them back at the end.
            const cCommonBE::tData common = cCommonBE::Data;
            const bool showFlag = cFeBE::Data.secondFlag;
            RecordingGameLinks game;
            RecordingManagers managers;
            game.transitionType = 2;
            NativesRuntime natives;
            cUnplug unplug;
            cUnplug::SetMonitor(&unplug);
            // The lock, the flag and the launch mode are set so that any clearing shows. Launch
            // has to leave all three alone; StartGame has to release the lock, drop the flag and
            // set the mode to 1.
            unplug.setLockedController(0, 1);
            cFeBE::Data.secondFlag = true;
            cCommonBE::Data.launchMode = 0;

            natives.Call("Game", "Launch");
            EXPECT_EQ(unplug.getLockedController(0), 1);
            EXPECT_TRUE(cFeBE::Data.secondFlag);
            EXPECT_EQ(cCommonBE::Data.launchMode, 0u);
            EXPECT_EQ(game.log,
                      (Log{"next-module:game-load", "transition:ready:2:fe", "transition:grab"}));

            game.log.clear();
            // StartGame takes the same steps as Launch and adds the request for the load screen,
            // which must fall between naming the next module and readying the transition.
            natives.Call("Game", "StartGame");
            EXPECT_LT(unplug.getLockedController(0), 0);
            EXPECT_FALSE(cFeBE::Data.secondFlag);
            EXPECT_EQ(cCommonBE::Data.launchMode, 1u);
            EXPECT_EQ(game.log, (Log{"next-module:game-load", "load-screen:get:1",
                                     "transition:ready:2:fe", "transition:grab"}));
            EXPECT_EQ(managers.log, Log{"free-play"}) << "Launch builds nothing";

            // A set-up the game cannot play: one line on the error
            // output, and the front end stays as it was.
            game.log.clear();
            managers.freePlayAnswer = false;
            // The successful start cleared these three, so they are set again to show that a
            // refused start leaves them untouched.
            unplug.setLockedController(0, 1);
            cFeBE::Data.secondFlag = true;
            cCommonBE::Data.launchMode = 0;
            testing::internal::CaptureStderr();
            natives.Call("Game", "StartGame");
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(err, "encore: Game.StartGame: the test refuses it; the front end stays\n");
            EXPECT_TRUE(game.log.empty());
            EXPECT_EQ(unplug.getLockedController(0), 1);
            EXPECT_TRUE(cFeBE::Data.secondFlag);
            EXPECT_EQ(cCommonBE::Data.launchMode, 0u);
            // The monitor points at the local unplug object and has to be cleared before that goes
            // out of scope.
            cUnplug::SetMonitor(nullptr);
            cCommonBE::Data = common;
            cFeBE::Data.secondFlag = showFlag;
        }),
        0);
}

TEST_F(GameNativesTest, StartGameHandsTheSongListsSetUpToTheFreePlayBuilder) {
    // Each setter stores its part in the back-end data, and StartGame then gathers the parts into
    // a single set-up. The values all differ, so two swapped fields would be noticed.
    natives.Call("Game", "SetGameMode", {N::I(6), N::I(1), N::I(2)});
    natives.Call("Game", "SetSong", {N::I(30), N::B(true)});
    natives.Call("Game", "SetDifficultyLevel", {N::I(2)});
    natives.Call("Game", "SetStage", {N::I(3)});
    natives.Call("Game", "SetPlayerCharacter", {N::I(0), N::I(4), N::I(-1)});
    natives.Call("Game", "SetPlayerCharacter", {N::I(1), N::I(11), N::I(-1)});
    natives.Call("Game", "StartGame");
    ASSERT_EQ(managers.freePlay.size(), 1u);
    const tFEFreePlaySetup& setup = managers.freePlay[0];
    EXPECT_EQ(setup.gameType, 6);
    EXPECT_EQ(setup.songId, 30);
    EXPECT_EQ(setup.level, 2);
    EXPECT_EQ(setup.stage, 3);
    EXPECT_EQ(setup.playerSlots[0], 4);
    EXPECT_EQ(setup.playerSlots[1], 11);
    EXPECT_EQ(game.log.front(), "next-module:game-load") << "built before the load screen";

    // Without a builder (the stand-in) nothing starts.
    RecordingGameLinks quiet;
    // From here on quiet is the registered game link in place of the fixture's own. Its log starts
    // empty, so any step this StartGame took toward a launch would appear there.
    SetFEModeManagers(nullptr);
    testing::internal::CaptureStderr();
    natives.Call("Game", "StartGame");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no free-play builder"),
              std::string::npos);
    EXPECT_TRUE(quiet.log.empty());
}

TEST_F(GameNativesTest, PracticeAndTutorialQueueTheirEventOnTheTrainingStage) {
    // The levels differ by style: the flow's dance style 1 selects the hip hop level of profile 3,
    // which is the 4 expected as the skill level below.
    SetProfileLevels(3, 1, 4, 2);
    cFeBE::Data.prepareFlow.slotId = 3;
    cFeBE::Data.prepareFlow.danceStyle = 1;
    cCommonBE::Data.song = 30;
    cCommonBE::Data.choreoMode = 2;
    // Set beforehand to show that launching practice clears it.
    cScreensBE::Data.pauseMenu = true;
    natives.Call("Game", "LaunchPractice");
    ASSERT_EQ(managers.practice.size(), 1u);
    const tFEPracticeSetup& practice = managers.practice[0];
    EXPECT_EQ(practice.character, 6);
    EXPECT_EQ(practice.songId, 30);
    EXPECT_EQ(practice.choreographyMode, 2);
    EXPECT_EQ(practice.danceStyle, 1);
    EXPECT_EQ(practice.skillLevel, 4);
    EXPECT_EQ(cCommonBE::Data.stage, 9);
    EXPECT_EQ(cCommonBE::Data.gameType, 17);
    EXPECT_EQ(cScreensBE::Data.initialScreen, 5);
    EXPECT_FALSE(cScreensBE::Data.pauseMenu);

    // The tutorial differs in its first screen according to where it was started: 12 when it came
    // from the main menu flag, 5 otherwise. Its game type is 9, where practice uses 17.
    for (const bool fromMain : {true, false}) {
        cFeBE::Data.auditionFlow.slotId = 3;
        cFeBE::Data.auditionFlow.fromMain = fromMain;
        natives.Call("Game", "LaunchTutorial");
        EXPECT_EQ(managers.practice.back().profileSlot, 3);
        EXPECT_EQ(managers.practice.back().danceStyle, 1);
        EXPECT_EQ(cCommonBE::Data.gameType, 9);
        EXPECT_EQ(cScreensBE::Data.initialScreen, fromMain ? 12 : 5);
    }
    EXPECT_TRUE(game.log.empty()) << "the game starts with a following Launch";
}

TEST_F(GameNativesTest, EventNativesNeedARunningEventOfTheirKind) {
    SetProfileLevels(2, 3, 1, 5);
    cFeBE::Data.prepareFlow.slotId = 2;
    cFeBE::Data.prepareFlow.danceStyle = 2;
    // No event is current yet, so all three natives must return without reaching the game or the
    // managers.
    natives.Call("Game", "SetPracticeData");
    natives.Call("Game", "ContinueTutorial");
    natives.Call("Game", "SetSongAndChoreography");
    EXPECT_TRUE(game.log.empty());
    EXPECT_TRUE(managers.log.empty());

    game.hasEvent = true;
    game.eventType = 17;
    // The event already has the style the flow asks for, so only the skill level is sent: style 2
    // of profile 2 is level 5.
    game.eventStyle = 2;
    natives.Call("Game", "SetPracticeData");
    EXPECT_EQ(game.log, (Log{"event:skill:0=5"})) << "the same style loads nothing";
    // Style 0 now differs from the event's 2. The level for the new style, 3, is sent first and
    // the style change follows.
    cFeBE::Data.prepareFlow.danceStyle = 0;
    natives.Call("Game", "SetPracticeData");
    EXPECT_EQ(game.log, (Log{"event:skill:0=5", "event:skill:0=3", "event:style:0"}));

    natives.Call("Game", "ContinueTutorial");
    EXPECT_TRUE(managers.log.empty()) << "only the tutorial goes on";
    // The same call that did nothing for type 17 goes through for type 9.
    game.eventType = 9;
    natives.Call("Game", "ContinueTutorial");
    EXPECT_EQ(managers.log, (Log{"tutorial:continue"}));
}

TEST_F(GameNativesTest, TrialPreparationWritesItsCopyBackAndTheEditorDoesNot) {
    // The starting values differ from those PrepareTrial writes, so each check below proves that
    // the prepared copy was stored.
    cFeBE::Data.trialFlow = {1, 1, {{0, 0}, {0, 0}}, 2};
    natives.Call("Game", "PrepareTrial");
    const tTrialFlow& trial = cFeBE::Data.trialFlow;
    EXPECT_EQ(trial.slotId, 4);
    EXPECT_EQ(trial.currentTrialEvent, 0);
    EXPECT_EQ(trial.trialEvents[0].score, 11);
    EXPECT_EQ(trial.trialEvents[0].songId, 30);
    EXPECT_EQ(trial.trialEvents[1].score, 12);
    EXPECT_EQ(trial.trialEvents[1].songId, 7);
    EXPECT_EQ(trial.previousFlow, 6);
    natives.Call("Game", "SetupTrialDanceEvent");
    natives.Call("Game", "SetupTrialKaraokeEvent");

    cFeBE::Data.choreographyFlow.level = 1;
    cFeBE::Data.choreographyFlow.choreographyName = cVKString("mine");
    // The manager sets the level to 4 and the name to "edited" on the copy it gets. Launching the
    // editor drops that copy, so the 1 and "mine" must survive.
    natives.Call("Game", "LaunchChoreographyEditor");
    EXPECT_EQ(cFeBE::Data.choreographyFlow.level, 1);
    EXPECT_STREQ(cFeBE::Data.choreographyFlow.choreographyName.c_str(), "mine");
    // The overlay's restart of the editor keeps what the manager changed.
    natives.Call("FEOverlay", "RestartChoreography");
    EXPECT_EQ(cFeBE::Data.choreographyFlow.level, 4);
    EXPECT_STREQ(cFeBE::Data.choreographyFlow.choreographyName.c_str(), "edited");
    // The launch and the restart both go through the same set-up call, which is why it is logged
    // twice although only the restart keeps the result.
    EXPECT_EQ(managers.log, (Log{"trial:prepare", "trial:dance", "trial:karaoke",
                                 "choreography:setup", "choreography:setup"}));
}

// ---------------------------------------------------------------------------
// Show

TEST_F(GameNativesTest, AllowedGameTypesComeFromTheShowForTheHeldCounts) {
    // The counts are taken from the held show at the time of the call, which the log confirms as
    // "allowed:3:1" and then "allowed:4:2".
    held.numPlayers = 3;
    held.numRemotes = 1;
    managers.allowedTypes = {1, 2};
    EXPECT_EQ(Ints(natives.Call("Game", "GetAllowedGameTypes")), (std::vector<int32_t>{1, 2}));
    held.numPlayers = 4;
    held.numRemotes = 2;
    // The types are not in ascending order, so the answer must keep the order of the table as well
    // as its length.
    managers.allowedTypes = {1, 5, 2, 6};
    EXPECT_EQ(Ints(natives.Call("Game", "GetAllowedGameTypes")),
              (std::vector<int32_t>{1, 5, 2, 6}));
    EXPECT_EQ(managers.log, (Log{"allowed:3:1", "allowed:4:2"}));
}

TEST_F(GameNativesTest, CpuLevelsComeFromTheShowAndHumansFromTheirProfile) {
    SetProfileLevels(5, 1, 3, 2);
    held.numPlayers = 1;
    held.contestants[0] = {true, 5, {}};
    held.contestants[1] = {false, 0, {}};
    held.contestants[2] = {false, 2, {}};
    held.contestants[3] = {true, 99, {}};
    EXPECT_EQ(Ints(natives.Call("Game", "GetCPULevels", {N::I(1)})),
              (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Ints(natives.Call("Game", "GetCPULevels", {N::I(2)})),
              (std::vector<int32_t>{20, 21, 22}));
    EXPECT_EQ(Ints(natives.Call("Game", "GetCPULevels", {N::I(0)})),
              (std::vector<int32_t>{1, 3, 2}))
        << "a human's own levels";

    // Indexes a movie may have put in the record or the call.
    EXPECT_TRUE(IsUndefined(natives.Call("Game", "GetCPULevels", {N::I(4)})));
    // A contestant number outside 0 to 3 makes the answer undefined. That differs from the case
    // below, where the contestant exists and only its profile index of 99 is out of range.
    EXPECT_TRUE(IsUndefined(natives.Call("Game", "GetCPULevels", {N::I(-1)})));
    EXPECT_EQ(Ints(natives.Call("Game", "GetCPULevels", {N::I(3)})),
              (std::vector<int32_t>{1, 1, 1}))
        << "a human outside the profile slots starts at level 1";
}

TEST_F(GameNativesTest, ShowStepsWriteTheirCopyBackUnlessReadOnly) {
    held.numRemotes = 1;
    held.challengeCount = 3;
    struct Case {
        const char* native;
        bool writesBack;
    };
    // The flag tells whether the native stores its working copy in the held show. The two cut
    // scenes only read the show, so the mark left on their copy must vanish.
    const Case cases[] = {
        {"GenerateStarShowEvents", true}, {"StartChallengeSequence", true},
        {"GoToNextEvent", true},          {"StarShowSaveData", true},
        {"StartIntroCutScene", false},    {"StartOutroCutScene", false},
    };
    for (const Case& c : cases) {
        // Taken anew for each native, since the kept marks add up: 1, 101, 201, 301 and 401, after
        // which the cut scenes leave it at 401.
        const int32_t before = held.numRemotes;
        natives.Call("Game", c.native);
        EXPECT_EQ(held.numRemotes, c.writesBack ? before + 100 : before) << c.native;
    }

    // After the last challenge nothing moves, and the copy still goes back.
    held.currentChallenge = 2;
    // Of three challenges, index 2 is the last. The call must answer false without advancing and
    // without preparing an event.
    held.numRemotes = 1;
    EXPECT_FALSE(N::Bool(natives.Call("Game", "GoToNextChallenge"), nullptr));
    EXPECT_EQ(held.currentChallenge, 2);
    held.currentChallenge = 0;
    // From challenge 0 the show advances first and then asks for the next event. The refusal
    // becomes the native's answer, but the advance to challenge 1 is kept.
    managers.nextEventAnswer = false;
    EXPECT_FALSE(N::Bool(natives.Call("Game", "GoToNextChallenge"), nullptr));
    EXPECT_EQ(held.currentChallenge, 1);
    EXPECT_EQ(held.numRemotes, 101) << "the next event was prepared on the copy written back";
    managers.nextEventAnswer = true;
    EXPECT_TRUE(N::Bool(natives.Call("Game", "GoToNextEvent"), nullptr));
}

TEST_F(GameNativesTest, SetStarShowReplacesTheHeldRecord) {
    held.numPlayers = 3;
    held.challenges[1].stage = 4;
    // The script object names only the two counts. Everything else has to come from a newly
    // initialised record, which is why the stage of 4 set above must turn into -1.
    VexValue* show = N::Obj({{"nbPlayers", N::I(2)}, {"nbWiimotes", N::I(1)}});
    natives.Call("Game", "SetStarShow", {show});
    EXPECT_EQ(held.numPlayers, 2);
    EXPECT_EQ(held.numRemotes, 1);
    EXPECT_EQ(held.challenges[1].stage, -1) << "a fresh record, not the old one";
    EXPECT_EQ(N::Int(natives.Call("Game", "GetStarShow"), "nbPlayers"), 2);
}

// Prepares a show whose first event is danced by contestants 0 and 2, both human, to a hip hop
// song, with contestant 1 as the computer left out. Three lookups are chained in it: a dancer's
// position gives a contestant, the contestant gives a profile, and the song's dance style picks
// that profile's level. The item database and the game event are put in place too, since the
// natives depend on both.
class SabotageNativesTest : public GameNativesTest {
protected:
    SabotageNativesTest() {
        const ItemDB::tItemFileText none[ItemDB::kNumItemFiles] = {};
        mItems = std::make_unique<ItemDB>(none);
        // Only the song's id and dance style are filled in. The style is what ties song 30 to the
        // hip hop levels of the profiles.
        ItemDB::Song song{};
        song.mGId = 30;
        song.mDanceStyle = kDanceStyleHipHop;
        mItems->AddSong(song);
        mPreviousItems = ItemDB::spInstance;
        // The database is reached through a static pointer, so the test's own takes its place and
        // the previous one is remembered for the destructor.
        ItemDB::spInstance = mItems.get();

        // In each profile the hip hop level differs from the other two, so the 4 and the 3
        // expected later can come from no other style.
        SetProfileLevels(1, 1, 4, 1);
        SetProfileLevels(2, 2, 3, 2);
        held.contestants[0] = {true, 1, {}};
        held.contestants[1] = {false, 3, {}};
        held.contestants[2] = {true, 2, {}};
        held.contestantCount = 3;
        held.challengeCount = 3;
        tChallengeEvent& event = held.challenges[0].events[0];
        event.songId = 30;
        // Participant ids are contestant numbers, not profile slots. Dancer 1 is contestant 2, who
        // plays with profile 2.
        event.participantIds[0] = 0;
        event.participantIds[1] = 2;
        event.participantCount = 2;
        // The flag is kept by the dancer's position in the event, so it belongs to dancer 1 and
        // not to contestant 1.
        event.hasBribeMari[1] = true;
        game.hasEvent = true;
    }
    // The pointer is put back here, before mItems is destroyed as a member, so it never names a
    // deleted database.
    ~SabotageNativesTest() override { ItemDB::spInstance = mPreviousItems; }

    std::unique_ptr<ItemDB> mItems;
    ItemDB* mPreviousItems = nullptr;
};

TEST_F(SabotageNativesTest, FirstChallengeGivesEveryHumanLevelOne) {
    natives.Call("Game", "ApplySabotageSettings");
    // Dancer 0 gets level 1, the skill 4 of profile 1 and no bribe flag. Dancer 1 gets level 1,
    // the skill 3 of profile 2 and the flag set in the event.
    EXPECT_EQ(managers.log, (Log{"stats:0:1:4:0", "stats:1:1:3:1"}));
}

TEST_F(SabotageNativesTest, LaterChallengesAddThePreviousTotalRank) {
    held.currentChallenge = 1;
    // The event is copied to another challenge and another position, so the native must follow
    // currentChallenge and currentEvent and cannot simply take the first event.
    held.challenges[1].events[2] = held.challenges[0].events[0];
    held.challenges[1].currentEvent = 2;
    // Ranks are looked up by contestant number, hence the indexes 0 and 2 for dancers 0 and 1. The
    // level is one plus the rank in the challenge before: 3 gives 4, and 1 gives 2.
    held.challenges[0].totalRanks[0] = 3;
    held.challenges[0].totalRanks[2] = 1;
    natives.Call("Game", "ApplySabotageSettings");
    EXPECT_EQ(managers.log, (Log{"stats:0:4:4:0", "stats:1:2:3:1"}));
}

TEST_F(SabotageNativesTest, ComputerContestantsAndBadIndexesGetNoStats) {
    held.challenges[0].events[0].participantIds[1] = 1;  // a computer
    natives.Call("Game", "ApplySabotageSettings");
    // Dancer 1 is now the computer and is skipped, while dancer 0 still gets the usual stats.
    EXPECT_EQ(managers.log, (Log{"stats:0:1:4:0"}));

    managers.log.clear();
    // Contestant 7 does not exist and a count of 9 goes beyond the two ids an event holds. Neither
    // may lead to a read outside the tables or to any stats.
    held.challenges[0].events[0].participantIds[0] = 7;
    held.challenges[0].events[0].participantCount = 9;
    // Event 1 was never filled in, so it has no participants to send stats for.
    held.challenges[0].currentEvent = 1;
    natives.Call("Game", "ApplySabotageSettings");
    held.challenges[0].currentEvent = 0;
    natives.Call("Game", "ApplySabotageSettings");
    // A challenge index past the show's three challenges must end the call without stats.
    held.currentChallenge = 5;
    natives.Call("Game", "ApplySabotageSettings");
    EXPECT_TRUE(managers.log.empty());

    held.currentChallenge = 0;
    game.hasEvent = false;
    // Contestant 0 is a human again and the challenge index is back in range, so it is the missing
    // event that must keep the log empty.
    held.challenges[0].events[0].participantIds[0] = 0;
    natives.Call("Game", "ApplySabotageSettings");
    EXPECT_TRUE(managers.log.empty()) << "no event, no sabotage manager";
}

TEST_F(SabotageNativesTest, ProbabilityIsAConstantUnlessDisabled) {
    // These are the same challenge and rank that raise the level to 4 in the test above; the
    // probability must stay at 0.3 regardless.
    held.currentChallenge = 1;
    held.challenges[0].totalRanks[0] = 3;
    for (int32_t dancer : {0, 1}) {
        EXPECT_FLOAT_EQ(
            N::Float(natives.Call("Game", "GetSabotageProbability", {N::I(dancer), N::B(false)}),
                     nullptr),
            0.3f);
        EXPECT_FLOAT_EQ(
            N::Float(natives.Call("Game", "GetSabotageProbability", {N::I(dancer), N::B(true)}),
                     nullptr),
            0.0f);
    }
    // A dancer outside 0 and 1 gets an undefined answer, whereas a valid dancer without a current
    // event gets the number 0.
    EXPECT_TRUE(
        IsUndefined(natives.Call("Game", "GetSabotageProbability", {N::I(2), N::B(false)})));
    game.hasEvent = false;
    EXPECT_FLOAT_EQ(
        N::Float(natives.Call("Game", "GetSabotageProbability", {N::I(0), N::B(false)}), nullptr),
        0.0f);
}

TEST_F(SabotageNativesTest, SongAndChoreographyComeFromTheShowsCurrentEvent) {
    // Event 3 is not filled in, which does not matter here: the native hands on the event's index
    // and leaves the song to the manager.
    held.challenges[0].currentEvent = 3;
    natives.Call("Game", "SetSongAndChoreography");
    EXPECT_EQ(managers.log, (Log{"push-event:3"}));
}

}  // namespace
