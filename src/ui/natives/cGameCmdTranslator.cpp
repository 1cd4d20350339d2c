/*
 * Carries a movie's choices into the game. Small natives store mode, song, level, stage and
 * characters through cCommonBE, and the launch natives turn those into events. StartGame does it
 * all in one call, from queueing the event to readying the load screen. The practice, tutorial,
 * choreography and trial natives hand a set-up or flow record to FEModeManagers and do not touch
 * the load screen; Launch readies it and expects queued events and an entry chosen by
 * GetLoadScreen. The load-screen status moves from shown to playing to ready as the movie reports
 * back.
 */
#include "ui/natives/cGameCmdTranslator.h"

#include <cstdio>
#include <string>

#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "rvl/hostreport.h"
#include "shell/cUnplug.h"
#include "ui/frontend/Singleton.h"
#include "ui/natives/VexConvert.h"
#include "ui/natives/cMemoryCardCmdTranslator.h"
#include "ui/natives/fe_game_links.h"
#include "ui/natives/game_natives_support.h"
#include "ui/vex/VexValueFactory.h"

using namespace gamenatives;

cGameCmdTranslator::cGameCmdTranslator() : cVexBaseCmdTranslator("Game") {
    Zetl::Singleton<cGameCmdTranslator>::mSingleton = this;
}

cGameCmdTranslator::~cGameCmdTranslator() {
    if (Zetl::Singleton<cGameCmdTranslator>::mSingleton == this) {
        Zetl::Singleton<cGameCmdTranslator>::mSingleton = nullptr;
    }
}

void cGameCmdTranslator::Initialize() {
    RegisterNative("Launch", &sMethod_Launch);
    RegisterNative("Resume", &sMethod_Resume);
    RegisterNative("SetGameMode", &sMethod_SetGameMode);
    RegisterNative("GetGameMode", &sMethod_GetGameMode);
    RegisterNative("SetWatchMode", &sMethod_SetWatchMode);
    RegisterNative("SetSong", &sMethod_SetSong);
    RegisterNative("GetSong", &sMethod_GetSong);
    RegisterNative("SetDifficultyLevel", &sMethod_SetDifficultyLevel);
    RegisterNative("GetDifficultyLevel", &sMethod_GetDifficultyLevel);
    RegisterNative("GetGameType", &sMethod_GetGameType);
    RegisterNative("GetLoadScreen", &sMethod_GetLoadScreen);
    RegisterNative("LoadScreenStarted", &sMethod_LoadScreenStarted);
    RegisterNative("LoadScreenReady", &sMethod_LoadScreenReady);
    RegisterNative("GotoDebugFe", &sMethod_GotoDebugFe);
    RegisterNative("SetPlayerCharacter", &sMethod_SetPlayerCharacter);
    RegisterNative("GetPlayersCharacter", &sMethod_GetPlayersCharacter);
    RegisterNative("SetStage", &sMethod_SetStage);
    RegisterNative("GetStage", &sMethod_GetStage);
    RegisterNative("StartGame", &sMethod_StartGame);
    RegisterNative("EnableDimming", &sMethod_EnableDimming);
    RegisterNative("GetDemoStatus", &sMethod_GetDemoStatus);
    RegisterNative("SetDemoStatus", &sMethod_SetDemoStatus);
    RegisterNative("GetHeading", &sMethod_GetHeading);
    RegisterNative("GetGroovyFeedback", &sMethod_GetGroovyFeedback);
    RegisterNative("ClearStarShow", &sMethod_ClearStarShow);
    RegisterNative("KillStarShow", &sMethod_KillStarShow);
    RegisterNative("RestartStarShow", &sMethod_RestartStarShow);
    RegisterNative("GetStarShow", &sMethod_GetStarShow);
    RegisterNative("SetStarShow", &sMethod_SetStarShow);
    RegisterNative("GetAllowedGameTypes", &sMethod_GetAllowedGameTypes);
    RegisterNative("GetCPULevels", &sMethod_GetCPULevels);
    RegisterNative("GenerateStarShowEvents", &sMethod_GenerateStarShowEvents);
    RegisterNative("StartChallengeSequence", &sMethod_StartChallengeSequence);
    RegisterNative("GoToNextChallenge", &sMethod_GoToNextChallenge);
    RegisterNative("GoToNextEvent", &sMethod_GoToNextEvent);
    RegisterNative("StartIntroCutScene", &sMethod_StartIntroCutScene);
    RegisterNative("StartOutroCutScene", &sMethod_StartOutroCutScene);
    RegisterNative("GetJudgeComments", &sMethod_GetJudgeComments);
    RegisterNative("SetSongAndChoreography", &sMethod_SetSongAndChoreography);
    RegisterNative("StarShowSaveData", &sMethod_StarShowSaveData);
    RegisterNative("LaunchPractice", &sMethod_LaunchPractice);
    RegisterNative("SetPracticeData", &sMethod_SetPracticeData);
    RegisterNative("LaunchTutorial", &sMethod_LaunchTutorial);
    RegisterNative("ContinueTutorial", &sMethod_ContinueTutorial);
    RegisterNative("LaunchChoreographyEditor", &sMethod_LaunchChoreographyEditor);
    RegisterNative("GetStages", &sMethod_GetStages);
    RegisterNative("GetSabotageProbability", &sMethod_GetSabotageProbability);
    RegisterNative("ApplySabotageSettings", &sMethod_ApplySabotageSettings);
    RegisterNative("PrepareTrial", &sMethod_PrepareTrial);
    RegisterNative("SetupTrialDanceEvent", &sMethod_SetupTrialDanceEvent);
    RegisterNative("SetupTrialKaraokeEvent", &sMethod_SetupTrialKaraokeEvent);
    RegisterNative("GetVuvudLoadingTipID", &sMethod_GetVuvudLoadingTipID);
}

// ---------------------------------------------------------------------------
// Set-up and queries

VexValue* cGameCmdTranslator::sMethod_SetGameMode(VexValue*, int) {
    int32_t arguments[7];
    for (int32_t i = 0; i < 7; ++i) {
        arguments[i] = IntArgument(i);
    }
    // Arguments 1 to 6 are read for the movies' sake and not used.
    cCommonBE::Data.gameType = static_cast<tBEGameType>(arguments[0]);
    return Undefined();
}

// Answers the same field as GetGameType. SetGameMode, LaunchPractice and LaunchTutorial all write
// it, so both natives show the latest of these.
VexValue* cGameCmdTranslator::sMethod_GetGameMode(VexValue*, int) {
    return VexValueFactory::CreateInteger(static_cast<int32_t>(cCommonBE::Data.gameType));
}

VexValue* cGameCmdTranslator::sMethod_GetGameType(VexValue*, int) {
    return VexValueFactory::CreateInteger(static_cast<int32_t>(cCommonBE::Data.gameType));
}

VexValue* cGameCmdTranslator::sMethod_SetWatchMode(VexValue*, int) {
    static_cast<void>(IntArgument(0));
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_SetSong(VexValue*, int) {
    cCommonBE::Data.song = IntArgument(0);
    // The second argument is read and dropped; only the song number is kept.
    static_cast<void>(BoolArgument(1));
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_GetSong(VexValue*, int) {
    return VexValueFactory::CreateInteger(cCommonBE::Data.song);
}

VexValue* cGameCmdTranslator::sMethod_SetDifficultyLevel(VexValue*, int) {
    cCommonBE::Data.difficultyLevel = IntArgument(0);
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_GetDifficultyLevel(VexValue*, int) {
    return VexValueFactory::CreateInteger(cCommonBE::Data.difficultyLevel);
}

VexValue* cGameCmdTranslator::sMethod_SetStage(VexValue*, int) {
    // The stage later picks one of the eleven world names: anything else
    // from a movie is refused.
    const int32_t stage = IntArgument(0);
    // The lower end is inclusive and the upper end is not, so kStageNone can be stored and
    // kStageCount cannot. The cast to eStage comes only after this test.
    if (stage >= static_cast<int32_t>(kStageNone) && stage < static_cast<int32_t>(kStageCount)) {
        cCommonBE::Data.stage = static_cast<eStage>(stage);
    } else {
        HOSTReportProblem("Game.SetStage: stage %d is not one of the stages; the stage stays %d",
                          static_cast<int>(stage), static_cast<int>(cCommonBE::Data.stage));
    }
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_GetStage(VexValue*, int) {
    VexValue* result = VexExtObject::CreateNewVexObject(1);
    AddReturnParam(result, "stage", static_cast<int32_t>(cCommonBE::Data.stage));
    return result;
}

VexValue* cGameCmdTranslator::sMethod_SetPlayerCharacter(VexValue*, int) {
    const int32_t player = IntArgument(0);
    const int32_t slot = IntArgument(1);
    const int32_t story = IntArgument(2);
    // The third argument decides: with -1 the player gets the character slot, and with another
    // value the story character is set and player and slot go unused. For example (1, 2, -1) gives
    // player 1 slot 2.
    if (story == -1) {
        cCommonBE::setPlayerCharacterSlot(player, slot);
    } else {
        cCommonBE::setPlayerStoryCharacter(static_cast<eCharacter>(story));
    }
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_GetPlayersCharacter(VexValue*, int) {
    VexValue* result = VexExtObject::CreateNewVexObject(2);
    AddReturnParam(result, "playerSlot0", cCommonBE::Data.persist.playerSlots[0]);
    AddReturnParam(result, "playerSlot1", cCommonBE::Data.persist.playerSlots[1]);
    return result;
}

VexValue* cGameCmdTranslator::sMethod_GetStages(VexValue*, int) {
    tStage stages[kStageCount];
    for (int32_t i = 0; i < kStageCount; ++i) {
        stages[i].id = i;
        // The table holds the world names ("discod"); the movies know the
        // stages by the name without its last letter.
        const char* world = FEGameLinks().StageName(i);
        // The test for an empty name is needed beside the null test, because pop_back on an empty
        // string is undefined. "discod" becomes "disco"; without a world name the entry still goes
        // out with its id and keeps its default name.
        if (world != nullptr && world[0] != '\0') {
            std::string name(world);
            name.pop_back();
            stages[i].name = cVKString(name.c_str());
        }
    }
    return VexConvert::ArrayFrom_tStage(stages, kStageCount);
}

VexValue* cGameCmdTranslator::sMethod_GetDemoStatus(VexValue*, int) {
    // The two extra members are "last" and "last_ok". The states are named "status_0", "status_1"
    // and so on, by their index in demoStates.
    VexValue* result = VexExtObject::CreateNewVexObject(cFeBE::kDemoStateCount + 2);
    for (int32_t i = 0; i < cFeBE::kDemoStateCount; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "status_%d", static_cast<int>(i));
        AddReturnParam(result, name, cFeBE::Data.demoStates[i]);
    }
    AddReturnParam(result, "last", cFeBE::Data.lastDemo);
    AddReturnParam(result, "last_ok", int32_t{1});
    return result;
}

VexValue* cGameCmdTranslator::sMethod_SetDemoStatus(VexValue*, int) {
    const int32_t index = IntArgument(0);
    const int32_t value = IntArgument(1);
    // Guards the array write: the index comes from the movie, and only 0 to kDemoStateCount - 1
    // lies inside demoStates. The value is stored as given.
    if (index >= 0 && index < cFeBE::kDemoStateCount) {
        cFeBE::Data.demoStates[index] = value;
    } else {
        HOSTReportProblem("Game.SetDemoStatus: status %d is outside the table; nothing is stored",
                          static_cast<int>(index));
    }
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_GetHeading(VexValue*, int) {
    const int32_t dancer = IntArgument(0);
    t2Vector hint(0.0f, 0.0f);
    // The order matters: IsDancer filters the number before it reaches the game, and the hint is
    // used only when GetMoveHint returned true.
    if (!IsDancer(dancer) || !FEGameLinks().GetMoveHint(dancer, hint)) {
        return Undefined();
    }
    VexValue* result = VexExtObject::CreateNewVexObject(2);
    AddReturnParam(result, "heading", HeadingName(hint));
    // The game tells whether the position is fine and the movie is told the opposite, so an OK
    // position sends error = false.
    AddReturnParam(result, "error", !FEGameLinks().IsInOkPosition(dancer));
    return result;
}

VexValue* cGameCmdTranslator::sMethod_GetGroovyFeedback(VexValue*, int) {
    const int32_t dancer = IntArgument(0);
    if (!IsDancer(dancer)) {
        return Undefined();
    }
    const int32_t status = FEGameLinks().GetGroovyStatus(dancer);
    // A target is asked for only at status 0; with another status the query is skipped and target
    // is false.
    const bool target = status == 0 && FEGameLinks().HasValidTargetGroovy(dancer);
    VexValue* result = VexExtObject::CreateNewVexObject(1);
    AddReturnParam(result, "feedback", GroovyFeedbackName(status, target));
    return result;
}

VexValue* cGameCmdTranslator::sMethod_GotoDebugFe(VexValue*, int) {
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_EnableDimming(VexValue*, int) {
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_GetVuvudLoadingTipID(VexValue*, int) {
    return Undefined();
}

// ---------------------------------------------------------------------------
// Launch and the load-screen handshake

namespace {

// Readies the load screen's transition from the chosen load-screen entry
// and asks for the background grab.
void ReadyLoadScreenTransition() {
    // The transition type belongs to the entry GetLoadScreen chose, so that call has to come
    // first: StartGame makes it itself, and Launch relies on the movie having made it.
    iFEGameLinks& links = FEGameLinks();
    links.ReadyLoadScreenAnimation(links.GetLoadScreenTransitionType(), false);
    links.TakeLoadScreenGrab();
}

}  // namespace

VexValue* cGameCmdTranslator::sMethod_StartGame(VexValue*, int) {
    // The song's event is built first: a set-up that cannot be played
    // leaves the front end as it is.
    tFEFreePlaySetup setup;
    // Gathers what the other natives stored one by one, so the movie sends no arguments but has to
    // make its choices before this call.
    setup.gameType = static_cast<int32_t>(cCommonBE::Data.gameType);
    setup.songId = cCommonBE::Data.song;
    setup.level = cCommonBE::Data.difficultyLevel;
    setup.stage = static_cast<int32_t>(cCommonBE::Data.stage);
    setup.playerSlots[0] = cCommonBE::Data.persist.playerSlots[0];
    setup.playerSlots[1] = cCommonBE::Data.persist.playerSlots[1];
    // A player's own choreography chosen in the song list was loaded just
    // before: the event dances it at its own level.
    ChoreoHeader chosen;
    // A loaded choreography overrides the level in the event only: with difficultyLevel 1 and a
    // chosen level of 3 the event gets 3, while cCommonBE::Data keeps 1. Without one, chosen is
    // not read.
    if (cMemoryCardCmdTranslator::TakeLoadedUserChoice(chosen)) {
        setup.userChoreography = chosen.index;
        setup.level = chosen.level;
    }
    cVKString refusal;
    // On refusal the reason is reported and the call returns before the controller locks, the
    // launch mode or the load screen are touched. The movie gets undefined on both paths.
    if (!FEModeManagers().QueueFreePlayEvent(setup, refusal)) {
        HOSTReportProblem("Game.StartGame: %s; the front end stays", refusal.c_str());
        return Undefined();
    }
    // The monitor may be null; the launch then goes on without clearing locks.
    if (cUnplug* unplug = cUnplug::Monitor()) {
        unplug->clearLockedControllers();
    }
    cCommonBE::Data.launchMode = 1;
    cFeBE::Data.secondFlag = false;  // the show-mode flag
    iFEGameLinks& links = FEGameLinks();
    links.SetNextModuleGameLoadScreen();
    // Called to choose the load-screen entry; the movie name it returns is not needed here. It has
    // to come before ReadyLoadScreenTransition, which asks for the transition type of that entry.
    static_cast<void>(links.GetLoadScreen(1));
    ReadyLoadScreenTransition();
    return Undefined();
}

// Shares its last steps with StartGame but neither queues an event nor chooses a load screen, so
// earlier calls must have done both.
VexValue* cGameCmdTranslator::sMethod_Launch(VexValue*, int) {
    // The events are queued already; the load-screen entry was chosen by
    // "GetLoadScreen".
    FEGameLinks().SetNextModuleGameLoadScreen();
    ReadyLoadScreenTransition();
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_Resume(VexValue*, int) {
    // Registered in the front end too: without a game there is no overlay.
    if (FEGameLinks().HasRunningGame()) {
        FEGameLinks().ResumeOverlay();
    }
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_GetLoadScreen(VexValue*, int) {
    iFEGameLinks& links = FEGameLinks();
    // The reset comes before the new choice, and the status is set to shown only after the choice
    // is made. LoadScreenStarted and LoadScreenReady then move it on.
    links.ResetLoadScreen();
    const cVKString movie = links.GetLoadScreen(1);
    links.SetScreenCompleteStatus(kLoadScreenShown);
    return VexValueFactory::CreateString(movie.c_str());
}

VexValue* cGameCmdTranslator::sMethod_LoadScreenStarted(VexValue*, int) {
    // Only true moves the status on; false leaves it where it is. LoadScreenReady works the same
    // way, so the order of the two steps comes from the movie's calls.
    if (BoolArgument(0)) {
        FEGameLinks().SetScreenCompleteStatus(kLoadScreenPlaying);
    }
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_LoadScreenReady(VexValue*, int) {
    if (BoolArgument(0)) {
        FEGameLinks().SetScreenCompleteStatus(kLoadScreenReady);
    }
    return Undefined();
}

// ---------------------------------------------------------------------------
// Practice, tutorial, choreography editor and trials

VexValue* cGameCmdTranslator::sMethod_LaunchPractice(VexValue*, int) {
    const tPrepareFlow& flow = cFeBE::Data.prepareFlow;
    tFEPracticeSetup setup;
    setup.profileSlot = 0;
    setup.character = kPracticeCharacter;
    setup.songId = cCommonBE::Data.song;
    setup.choreographyMode = cCommonBE::Data.choreoMode;
    setup.danceStyle = flow.danceStyle;
    // The level is not stored in the flow: it is looked up from the profile slot and the dance
    // style. SetPracticeData uses the same look-up, so a change to one belongs in the other too.
    setup.skillLevel = ProfileStyleLevel(flow.slotId, flow.danceStyle);
    // Practice replaces the stage and game type chosen earlier, and GetStage and GetGameType
    // answer with the new ones from here on. They are written before the event is queued, so code
    // run by the queue call finds them in place.
    cCommonBE::Data.stage = static_cast<eStage>(kTrainingStage);
    cCommonBE::Data.gameType = static_cast<tBEGameType>(kGameTypePractice);
    FEModeManagers().QueuePracticeEvent(setup);
    cScreensBE::Data.initialScreen = static_cast<eFEScreen>(kPrepareScreen);
    cScreensBE::Data.pauseMenu = false;
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_SetPracticeData(VexValue*, int) {
    iFEGameLinks& links = FEGameLinks();
    // The native changes the current event in place, so there is nothing to do without one.
    if (!links.HasCurrentEvent()) {
        return Undefined();
    }
    const tPrepareFlow& flow = cFeBE::Data.prepareFlow;
    links.SetCurrentEventSkillLevel(0, ProfileStyleLevel(flow.slotId, flow.danceStyle));
    // The level is set in each call, but the style is changed only when it differs, so repeating
    // the same data does not trigger a style change.
    if (flow.danceStyle != links.CurrentEventDanceStyle()) {
        links.ChangeCurrentEventDanceStyle(flow.danceStyle);
    }
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_LaunchTutorial(VexValue*, int) {
    const tAuditionFlow& flow = cFeBE::Data.auditionFlow;
    // Character and skill level are not filled in, so they keep what tFEPracticeSetup starts with.
    // The dance style is a fixed one and does not come from a flow record.
    tFEPracticeSetup setup;
    setup.profileSlot = flow.slotId;
    setup.songId = cCommonBE::Data.song;
    setup.choreographyMode = cCommonBE::Data.choreoMode;
    setup.danceStyle = kTutorialDanceStyle;
    cCommonBE::Data.stage = static_cast<eStage>(kTrainingStage);
    cCommonBE::Data.gameType = static_cast<tBEGameType>(kGameTypeTutorial);
    FEModeManagers().QueueTutorialEvent(setup);
    // The flow's fromMain picks the screen: the main menu when it is set, otherwise the prepare
    // screen.
    cScreensBE::Data.initialScreen =
        static_cast<eFEScreen>(flow.fromMain ? kMainMenuScreen : kPrepareScreen);
    cScreensBE::Data.pauseMenu = false;
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_ContinueTutorial(VexValue*, int) {
    iFEGameLinks& links = FEGameLinks();
    // The event's existence is tested before its game type is asked, and only a tutorial is
    // continued; in other cases the call does nothing.
    if (links.HasCurrentEvent() && links.CurrentEventGameType() == kGameTypeTutorial) {
        FEModeManagers().ContinueTutorial();
    }
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_LaunchChoreographyEditor(VexValue*, int) {
    // A copy is passed, so whatever the set-up does to the record does not reach cFeBE::Data.
    // PrepareTrial, by contrast, stores its copy back.
    tChoreographyFlow flow = cFeBE::Data.choreographyFlow;
    FEModeManagers().SetupChoreographyEvent(flow);
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_PrepareTrial(VexValue*, int) {
    // Works on a copy and writes it back, so what the manager changes is kept for the two set-up
    // natives below, which read the same record. It has to run before them to have that effect.
    tTrialFlow flow = cFeBE::Data.trialFlow;
    FEModeManagers().PrepareTrial(flow);
    cFeBE::Data.trialFlow = flow;
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_SetupTrialDanceEvent(VexValue*, int) {
    // The copy is const and is not written back, so setting up the dance event leaves the stored
    // record as it was for the karaoke event.
    const tTrialFlow flow = cFeBE::Data.trialFlow;
    FEModeManagers().SetupTrialDanceEvent(flow);
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_SetupTrialKaraokeEvent(VexValue*, int) {
    const tTrialFlow flow = cFeBE::Data.trialFlow;
    FEModeManagers().SetupTrialKaraokeEvent(flow);
    return Undefined();
}
