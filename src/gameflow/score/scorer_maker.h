#pragma once

// The scorers the game's events are given: a dance scorer for every
// contestant of a dance event; karaoke events keep the base scorer until
// the karaoke scorer takes their place.

#include <cstdint>

class FlourishMan;
class cScorer;

// The maker the score mediator calls for each contestant.
cScorer* MakeEventScorer(bool dance, int32_t player, FlourishMan* flourish);
// Hands MakeEventScorer to the score mediator; called once when the game starts.
void InstallScorerMaker();
