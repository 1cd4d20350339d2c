#pragma once

// The tutorial's and the show's part of the front end's mode managers: the
// "Game" natives' tutorial launch and continue reach the tutorial event, the
// show calls cStarShowMan. The game's mode binding derives from it.

#include "gameflow/show/show_mode_binding.h"

class cTutorialEvent;

class cTutorialModeBinding : public cShowModeBinding {
public:
    void QueueTutorialEvent(const tFEPracticeSetup& setup) override;
    void ContinueTutorial() override;
};

// A new running sequence on the training stage holding one tutorial event
// with the player's custom character `slot` in slot 0 (a local dancer
// without a remote channel) dancing hip-hop. The event it made.
cTutorialEvent* QueueTutorialSequence(int32_t slot);
