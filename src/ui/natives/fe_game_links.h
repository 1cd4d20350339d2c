#pragma once

// What the "Game" and "FEOverlay" natives ask of the game flow, which sits
// above the UI (it owns the UI host), and of the managers of the special
// modes. Two seams:
// - iFEGameLinks: the landed game flow (the game load screen as the next
//   module, the load-screen choice and transition, the UI host's
//   screen-complete status, the event sequence, the running game and its
//   overlay, the stage names, the dancers' move managers). The game flow
//   installs its binding at start-up; the quiet stand-in answers "no game,
//   no event" (the move queries go to the real move managers).
// - iFEModeManagers: the trial, choreography, practice, tutorial, show and
//   sabotage managers. The game flow installs them all at start-up
//   (src/gameflow/game/fe_game_binding.cpp); without it (tests, tools) the
//   default does nothing and answers false, empty or 0.0.

#include <cstdint>

#include "core/math/Vector2.h"
#include "core/string/VKString.h"
#include "gamedata/backend/BETypes.h"
#include "gamedata/backend/FeRecords.h"

class iFEGameLinks {
public:
    virtual ~iFEGameLinks() = default;

    // Load screens.
    virtual void SetNextModuleGameLoadScreen() {}
    virtual void ResetLoadScreen() {}
    // The load-screen movie of the row chosen by `type` (1: from the front
    // end's flow); "" when there is none.
    virtual cVKString GetLoadScreen(int32_t /*type*/) { return cVKString(); }
    virtual int32_t GetLoadScreenTransitionType() { return 0; }
    virtual void ReadyLoadScreenAnimation(int32_t /*type*/, bool /*fromGame*/) {}
    virtual void TakeLoadScreenGrab() {}
    // The UI host's screen-complete status (0 shown, 2 complete, 3 playing),
    // which the load-screen helper polls.
    virtual void SetScreenCompleteStatus(int32_t status) { mScreenCompleteStatus = status; }
    virtual int32_t GetScreenCompleteStatus() { return mScreenCompleteStatus; }

    // The current event of the running sequence.
    virtual bool HasCurrentEvent() { return false; }
    virtual int32_t CurrentEventGameType() { return -1; }
    virtual int32_t CurrentEventDanceStyle() { return -1; }
    // The number of contestants on stage in the current event, 0 without
    // one.
    virtual int32_t CurrentEventContestants() { return 0; }
    virtual void SetCurrentEventSkillLevel(int32_t /*slot*/, int32_t /*level*/) {}
    // The event's dance style changes and its gesture classifiers for the
    // new style are loaded and installed at once.
    virtual void ChangeCurrentEventDanceStyle(int32_t /*style*/) {}
    // True when the current event is the choreography editor's and its
    // replay request was set.
    virtual bool RequestChoreographyReplay() { return false; }

    // The running game (the application's current module) and its overlay.
    virtual bool HasRunningGame() { return false; }
    virtual void ResumeOverlay() {}
    virtual void SetOverlayExitModeAndPurge(int32_t /*mode*/) {}
    virtual void SetOverlayAllowPause(bool /*allow*/) {}
    virtual void OnUnpauseFocus(bool /*flag*/) {}
    virtual void SwitchInGameAntiAliasing(bool /*on*/, bool /*immediate*/, bool /*flag*/) {}
    virtual int32_t GetPauseController() { return 0; }
    virtual void SetInitialScreenTarget(int32_t /*screen*/) {}

    // The world name of stage `index` (0..10); null outside the table.
    virtual const char* StageName(int32_t /*index*/) { return nullptr; }

    // Dancer 0 or 1's move manager; false when it has none.
    virtual bool GetMoveHint(int32_t dancer, t2Vector& hint);
    virtual bool IsInOkPosition(int32_t dancer);
    // The groovy status (0..6), -1 without a move manager.
    virtual int32_t GetGroovyStatus(int32_t dancer);
    virtual bool HasValidTargetGroovy(int32_t dancer);

private:
    int32_t mScreenCompleteStatus = 0;
};

// A practice or tutorial event to build and queue as the only event of a
// new running sequence on the training stage.
struct tFEPracticeSetup {
    int32_t profileSlot = 0;
    int32_t character = -1;  // a roster character, or -1 for the profile
    int32_t songId = -1;
    int32_t choreographyMode = 0;
    int32_t danceStyle = 0;
    int32_t skillLevel = 1;
};

// A free-play song as the front end set it up: one player (game types 1
// and 2) or two together (5 and 6), each on the profile slot chosen for it.
struct tFEFreePlaySetup {
    int32_t gameType = 0;
    int32_t songId = -1;
    int32_t level = 0;  // the choreography level
    int32_t stage = -1;
    int32_t playerSlots[2] = {-1, -1};
    // The slot (0-9) of the user-made choreography of that song, player
    // count and level the front end loaded to be danced, or -1 for the
    // level's prebuilt one.
    int32_t userChoreography = -1;
};

class iFEModeManagers {
public:
    virtual ~iFEModeManagers() = default;

    // Free play: builds the song's event and makes it the only one of a new
    // running sequence. False when the set-up is one it cannot make:
    // nothing is queued and `refusal` says why.
    virtual bool QueueFreePlayEvent(const tFEFreePlaySetup& /*setup*/, cVKString& refusal) {
        refusal = cVKString("no free-play builder is installed");
        return false;
    }

    // Practice and tutorial events (the game types 17 and 9) on stage 9.
    virtual void QueuePracticeEvent(const tFEPracticeSetup& /*setup*/) {}
    virtual void QueueTutorialEvent(const tFEPracticeSetup& /*setup*/) {}
    virtual void ContinueTutorial() {}

    // Trials and the choreography editor.
    virtual void PrepareTrial(tTrialFlow& /*flow*/) {}
    virtual void SetupTrialDanceEvent(const tTrialFlow& /*flow*/) {}
    virtual void SetupTrialKaraokeEvent(const tTrialFlow& /*flow*/) {}
    virtual void SetupChoreographyEvent(tChoreographyFlow& /*flow*/) {}

    // The show manager, on a copy of the held show.
    virtual void ClearStarShow() {}
    virtual void KillStarShow() {}
    virtual void RestartStarShow() {}
    virtual void GenerateEvents(tStarShow& /*show*/) {}
    virtual void LaunchNextChallenge(tStarShow& /*show*/) {}
    // Advances "currentChallenge" while a further challenge exists and
    // prepares its first event; false (nothing changed) after the last.
    virtual bool GoToNextChallenge(tStarShow& show);
    virtual bool GoToNextEvent(tStarShow& /*show*/) { return false; }
    virtual void SaveData(tStarShow& /*show*/) {}
    virtual void LaunchIntroCutScene(tStarShow& /*show*/) {}
    virtual void LaunchOutroCutScene(tStarShow& /*show*/) {}
    virtual cVKString JudgeComments() { return cVKString(); }
    // The game types a show of `players` players on `remotes` remotes
    // offers, written to `table` (room for four); answers the count.
    virtual int32_t AllowedGameTypes(int32_t* /*table*/, int32_t /*players*/, int32_t /*remotes*/) {
        return 0;
    }
    // A computer contestant's level in dance style `style` (0..2).
    virtual int32_t CpuStyleLevel(const tStarShow& /*show*/, const tContestant& /*contestant*/,
                                  int32_t /*style*/) {
        return kSkillLevelStart;
    }
    // The current event takes its song, choreography and players' levels
    // from the show's event `eventIndex`.
    virtual void PushEventSongAndChoreography(const tStarShow& /*show*/, int32_t /*eventIndex*/) {}

    // The current event's sabotage manager.
    virtual void SetContestantStats(int32_t /*dancer*/, int32_t /*level*/, int32_t /*skill*/,
                                    bool /*flag*/) {}
    virtual float GetBaseSabotageProbability(int32_t level, int32_t skill, bool disabled);
};

iFEGameLinks& FEGameLinks();
// Null puts the stand-in back. The object must outlive its use.
void SetFEGameLinks(iFEGameLinks* links);
iFEModeManagers& FEModeManagers();
void SetFEModeManagers(iFEModeManagers* managers);
