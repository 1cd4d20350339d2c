#pragma once

// The seventh mediator of an event: it makes the contestants' flourish
// gauges and scorers when the event initialises, runs the scorers while the
// event plays, links them to the dancers' move queries and publishes their
// results when the song ends. Cut scenes have neither gauges nor scorers.

#include <cstdint>

#include "gameflow/game/iMediator.h"

class FlourishMan;
class MoveQuery;
class cScorer;

class cScoreMediator final : public iMediator {
public:
    static constexpr int kMaxScorers = 2;

    // Makes the scorer of contestant `player`: a dance scorer for dance
    // game types, else a karaoke scorer. The scorers' own grading installs
    // its maker; until then every contestant gets the base scorer, whose
    // results publish 0 %.
    using ScorerMaker = cScorer* (*)(bool dance, int32_t player, FlourishMan* flourish);
    static void SetScorerMaker(ScorerMaker maker);

    cScoreMediator() { m_type = kMediatorScore; }
    ~cScoreMediator() override;

    void init(iGameEvent* event) override;
    void reset() override;
    void update() override;
    void purge() override;

    void publishToBe();
    void linkToMoveQuery(int32_t dancer, MoveQuery& query);
    // Links the first `contestants` dancers that have a move manager.
    void linkToDancerMoveQueries(uint32_t contestants);
    // Scorer i, null outside the scorers.
    cScorer* getScorer(int32_t i) const;
    int32_t getScorerCount() const { return m_scorerCount; }
    FlourishMan* getFlourish(int32_t i) const;
    void setEditedChoreographyLevel(int32_t level);
    void setupMusicBasedInformation();

private:
    cScorer* m_scorers[kMaxScorers] = {};
    int32_t m_scorerCount = 0;
    FlourishMan* m_flourish[kMaxScorers] = {};
};
