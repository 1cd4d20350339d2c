#pragma once

// What the tutorial asks of its neighbours beyond the challenge links: the
// audition overlay (player 0's HUD element 26) and the metronome (element
// 18), dancer 0's move manager and query, the human dancer's brain, player
// 0's input pad, and the help screens over the paused game. The defaults
// reach the running game's parts; tests install recording ones.

#include <cstdint>

#include "dance/moves/DisplacementMove.h"
#include "dance/moves/GroovyMove.h"
#include "dance/moves/Sequence.h"
#include "gamedata/itemdb/DanceTypes.h"

class iTutorialLinks {
public:
    virtual ~iTutorialLinks() = default;

    // The overlay; its operations do nothing while it does not exist.
    virtual bool HasOverlay();
    virtual void SetText(const char* key);
    virtual void SetIcon(int32_t first, int32_t second, int32_t third);
    virtual void AllowContinue(bool allow);
    virtual void ResetFeedbackIcons(int32_t count);
    virtual void SetFeedback(bool success);

    // Player 0's HUD elements; the metronome's keep-visible flag and ball.
    virtual void DisplayElement(int32_t element, int32_t a, int32_t b);
    virtual void RemoveElement(int32_t element);
    virtual bool HasMetronome();
    virtual void SetMetronomeKeepVisible(bool keep);
    virtual void SetMetronomeFeedback(int32_t ball);

    // Dancer 0's move manager and query.
    virtual void SetTimelineStyle(DanceStyle style);
    virtual void AddGroovyToTarget(const GroovyMove& groovy, float delay);
    virtual void AddSequenceTrigger(const Sequence& sequence, float delay);
    virtual void AddDisplacementToTarget(const DisplacementMove& move, float delay);
    virtual void SetForceSpotlight(bool force);
    virtual int32_t GroovyStatus();
    // The running combo: false when there is none; else its swing count,
    // and each swing's status (3 failed).
    virtual bool CurrentSequence(int32_t* swings);
    virtual int32_t SwingStatus(int32_t index);
    // Dancer 0's level-1 combo of a style.
    virtual Sequence FetchSequence(DanceStyle style);

    // The human dancer 0's gestures give neutral input while blocked.
    virtual void BlockInput(bool block);
    // Player 0's pad holds values and value 0 (A) was pressed this update.
    virtual bool ContinuePressed();

    // A help screen; false when the overlay cannot show it. The game pauses
    // while one shows.
    virtual bool ShowHelpScreen(int32_t screen);
    virtual void PauseGame();
};

iTutorialLinks& TutorialLinks();
// Null puts the default back.
void SetTutorialLinks(iTutorialLinks* links);
