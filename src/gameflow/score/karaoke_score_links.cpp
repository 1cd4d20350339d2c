/*
 * Gives the HUD a function that looks up a vertex's chunk score through the current event, once
 * InstallKaraokeScoreLinks has registered it.
 */
#include "gameflow/score/karaoke_score_links.h"

#include "gameflow/events/cChallengeEvent.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/score/cKaraokeScorer.h"
#include "gameflow/score/cScoreMediator.h"
#include "hud/hud_karaoke_services.h"

float CurrentKaraokeChunkScore(int32_t vertex) {
    auto* event = dynamic_cast<cChallengeEvent*>(cGameFlowMan::get()->getCurrentEvent());
    const cScoreMediator* score = event != nullptr ? event->scoreMediator() : nullptr;
    // The cast also yields null for a scorer of another kind, which then counts as unscored.
    const auto* scorer =
        score != nullptr ? dynamic_cast<const cKaraokeScorer*>(score->getScorer(0)) : nullptr;
    return scorer != nullptr ? scorer->getKaraokePitchChunkScore(vertex) : cKaraokeScorer::kNoScore;
}

void InstallKaraokeScoreLinks() {
    SetHudChunkScores(&CurrentKaraokeChunkScore);
}
