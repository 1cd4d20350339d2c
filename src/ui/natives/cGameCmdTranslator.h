#pragma once

// "Game": what the front-end movies play and how it starts. The natives set
// up an ordinary game in the back-end data, start the game load screen,
// drive the load-screen handshake, report the dancers' feedback, start the
// practice, tutorial, choreography-editor and trial modes, and run the show
// (career) on copies of the held show record. They keep no state of their
// own; the game flow and the mode managers are reached through
// fe_game_links.h.

#include "gamedata/backend/FeRecords.h"
#include "ui/natives/cVexBaseCmdTranslator.h"

class cGameCmdTranslator final : public cVexBaseCmdTranslator {
public:
    // The training stage of practice and tutorial, and their game types.
    static constexpr int32_t kTrainingStage = 9;
    static constexpr int32_t kGameTypePractice = 17;
    static constexpr int32_t kGameTypeTutorial = 9;
    static constexpr int32_t kPracticeCharacter = 6;
    static constexpr int32_t kTutorialDanceStyle = 1;
    // Front-end screens the game returns to.
    static constexpr int32_t kPrepareScreen = 5;
    static constexpr int32_t kMainMenuScreen = 12;
    // Load-screen handshake values of the UI host's screen-complete status.
    static constexpr int32_t kLoadScreenShown = 0;
    static constexpr int32_t kLoadScreenReady = 2;
    static constexpr int32_t kLoadScreenPlaying = 3;

    cGameCmdTranslator();
    ~cGameCmdTranslator() override;
    void Initialize() override;

    // The sabotage level of dancer slot `dancer` in the show's current
    // event: 1 plus, after the first challenge, the participant's total rank
    // after the challenge before. 0 when the show's indexes are out of range.
    static int32_t SabotageLevel(const tStarShow& show, int32_t dancer);

    static VexValue* sMethod_Launch(VexValue*, int);
    static VexValue* sMethod_Resume(VexValue*, int);
    static VexValue* sMethod_SetGameMode(VexValue*, int);
    static VexValue* sMethod_GetGameMode(VexValue*, int);
    static VexValue* sMethod_SetWatchMode(VexValue*, int);
    static VexValue* sMethod_SetSong(VexValue*, int);
    static VexValue* sMethod_GetSong(VexValue*, int);
    static VexValue* sMethod_SetDifficultyLevel(VexValue*, int);
    static VexValue* sMethod_GetDifficultyLevel(VexValue*, int);
    static VexValue* sMethod_GetGameType(VexValue*, int);
    static VexValue* sMethod_GetLoadScreen(VexValue*, int);
    static VexValue* sMethod_LoadScreenStarted(VexValue*, int);
    static VexValue* sMethod_LoadScreenReady(VexValue*, int);
    static VexValue* sMethod_GotoDebugFe(VexValue*, int);
    static VexValue* sMethod_SetPlayerCharacter(VexValue*, int);
    static VexValue* sMethod_GetPlayersCharacter(VexValue*, int);
    static VexValue* sMethod_SetStage(VexValue*, int);
    static VexValue* sMethod_GetStage(VexValue*, int);
    static VexValue* sMethod_StartGame(VexValue*, int);
    static VexValue* sMethod_EnableDimming(VexValue*, int);
    static VexValue* sMethod_GetDemoStatus(VexValue*, int);
    static VexValue* sMethod_SetDemoStatus(VexValue*, int);
    static VexValue* sMethod_GetHeading(VexValue*, int);
    static VexValue* sMethod_GetGroovyFeedback(VexValue*, int);
    static VexValue* sMethod_ClearStarShow(VexValue*, int);
    static VexValue* sMethod_KillStarShow(VexValue*, int);
    static VexValue* sMethod_RestartStarShow(VexValue*, int);
    static VexValue* sMethod_GetStarShow(VexValue*, int);
    static VexValue* sMethod_SetStarShow(VexValue*, int);
    static VexValue* sMethod_GetAllowedGameTypes(VexValue*, int);
    static VexValue* sMethod_GetCPULevels(VexValue*, int);
    static VexValue* sMethod_GenerateStarShowEvents(VexValue*, int);
    static VexValue* sMethod_StartChallengeSequence(VexValue*, int);
    static VexValue* sMethod_GoToNextChallenge(VexValue*, int);
    static VexValue* sMethod_GoToNextEvent(VexValue*, int);
    static VexValue* sMethod_StartIntroCutScene(VexValue*, int);
    static VexValue* sMethod_StartOutroCutScene(VexValue*, int);
    static VexValue* sMethod_GetJudgeComments(VexValue*, int);
    static VexValue* sMethod_SetSongAndChoreography(VexValue*, int);
    static VexValue* sMethod_StarShowSaveData(VexValue*, int);
    static VexValue* sMethod_LaunchPractice(VexValue*, int);
    static VexValue* sMethod_SetPracticeData(VexValue*, int);
    static VexValue* sMethod_LaunchTutorial(VexValue*, int);
    static VexValue* sMethod_ContinueTutorial(VexValue*, int);
    static VexValue* sMethod_LaunchChoreographyEditor(VexValue*, int);
    static VexValue* sMethod_GetStages(VexValue*, int);
    static VexValue* sMethod_GetSabotageProbability(VexValue*, int);
    static VexValue* sMethod_ApplySabotageSettings(VexValue*, int);
    static VexValue* sMethod_PrepareTrial(VexValue*, int);
    static VexValue* sMethod_SetupTrialDanceEvent(VexValue*, int);
    static VexValue* sMethod_SetupTrialKaraokeEvent(VexValue*, int);
    static VexValue* sMethod_GetVuvudLoadingTipID(VexValue*, int);
};
