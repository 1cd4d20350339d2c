#pragma once

// The common base of the dance and karaoke scorers: one contestant's score,
// the maximum reachable so far, the meter and stars, a short history of
// (score, maximum) pairs taken at beats from which the recent success rate is
// computed, and the karaoke scoring pages. Each update it posts the score
// message and, in karaoke events, a page message when a page has been sung.
// The scorers' own grading overrides updateMoves and extends update.

#include <cstdint>

#include "dance/moves/MoveQuery.h"
#include "gamedata/backend/GameBE.h"

class FlourishMan;
namespace Audio {
struct SongVertex;
}

class cScorer : public MoveListener {
public:
    static constexpr int kHistoryCapacity = 15;

    struct PointPair {
        float score = 0.0f;
        float maximum = 0.0f;
    };

    // The last page for which a page message went out, shared by every
    // scorer so that only the first one past a page posts it.
    static int32_t lastScoredPageIndex;

    cScorer(int32_t player, FlourishMan* flourish, float initialMeter, int32_t initialStars);
    ~cScorer() override = default;

    virtual void reset();
    virtual void update();
    // Publishes the result to the back-end data and to the show or trial
    // manager of the current front-end flow.
    virtual void publishToBe(bool isDance);
    // The dance scorer's song set-up and the editor's level; nothing here.
    virtual void setupMusicBasedInfo() {}
    virtual void setEditedChoreographyLevel(int32_t level) { (void)level; }

    // The result this scorer would publish now.
    tEventResults computeResults(bool isDance) const;
    void sendScoreMessage() const;
    void updateScoringPages();
    void recordHistory();

    int32_t historyCount() const { return m_historyCount; }
    // Pair i counted from the oldest.
    PointPair historyAt(int32_t i) const;

    // The current event's game type (0 without one).
    static int32_t currentGameType();
    // Who sings a chart vertex: its co-operative singer in co-operative
    // karaoke, player 1 in every other event.
    static int32_t vertexSinger(const Audio::SongVertex& vertex, int32_t gameType);

    FlourishMan* m_pFlourish;
    int32_t m_player;
    float m_score = 0.0f;
    float m_maxScore = 0.0f;
    float m_meter = 0.0f;
    int32_t m_stars = 0;
    int32_t m_perfectSequences = 0;
    int32_t m_completedSequences = 0;
    int32_t m_skillLevel = 1;
    float m_initialMeter;
    int32_t m_initialStars;
    int32_t m_historyWrite = 0;
    PointPair m_history[kHistoryCapacity];
    int32_t m_historyCount = 0;
    float m_rate = 0.0f;
    float m_scoreAtLastPage = 0.0f;
    float m_maxAtLastPage = 0.0f;
    int32_t m_pageIndex = -1;
};
