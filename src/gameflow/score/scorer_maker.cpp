/*
 * Chooses the scorer class for a contestant and registers that choice with the score mediator as a
 * plain function pointer.
 */
#include "gameflow/score/scorer_maker.h"

#include "gameflow/score/cDanceScorer.h"
#include "gameflow/score/cKaraokeScorer.h"
#include "gameflow/score/cScoreMediator.h"
#include "gameflow/score/cScorer.h"

namespace {

// Every event's scorers start with an empty meter and no stars.
constexpr float kInitialMeter = 0.0f;
constexpr int32_t kInitialStars = 0;

}  // namespace

// Returns a new scorer on each call; nothing here keeps or frees it.
cScorer* MakeEventScorer(bool dance, int32_t player, FlourishMan* flourish) {
    if (dance) {
        return new cDanceScorer(player, flourish, kInitialMeter, kInitialStars);
    }
    return new cKaraokeScorer(player, flourish, kInitialMeter, kInitialStars);
}

void InstallScorerMaker() {
    cScoreMediator::SetScorerMaker(&MakeEventScorer);
}
