#pragma once

// Building the event sequences that the trial, the choreography editor and
// the editor's replay hand to the game flow.

#include "gamedata/backend/BETypes.h"

class cGameEventSequence;
class iGameEvent;

// Appends the event to the game flow's running sequence; without one the
// event is deleted with a debug report. False then, or when the sequence is
// full (the sequence deletes it).
bool AppendToCurrentSequence(iGameEvent* event);

// A new sequence on `stage` holding `event`, made the game flow's running
// sequence (`running`) or the one queued after it. A sequence already queued
// is replaced.
void StartSequenceWith(iGameEvent* event, eStage stage, bool running);
