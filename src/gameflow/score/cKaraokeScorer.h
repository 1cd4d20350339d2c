#pragma once

// The scorer of one contestant in a karaoke event. The pitch analyser sums
// each sample's match score on the end vertex of the note tube being sung;
// when the song time leaves a tube this scorer turns the tube's mean
// accuracy into points through the skill level's table and the tube-length
// ("bubble") table, adds a perfectly sung tube's value to the maximum, feeds
// the flourish gauge and the meter, and credits the tube to whoever was to
// sing it. The dancer's choreography combos run without the star gate of the
// dance events. The six tables are shared and load with the audio system.

#include <cstdint>

#include "audio/game/cLookupTable.h"
#include "dance/moves/MoveTimeline.h"
#include "gameflow/score/cScorer.h"

class cKaraokeScorer final : public cScorer {
public:
    static constexpr int kLevelTables = 5;
    static constexpr float kTubeLengthReference = 1.4997364f;
    static constexpr float kPointsPerTube = 50.0f;
    static constexpr float kGaugeDivisor = 750.15076f;
    static constexpr float kGoodAccuracy = 0.85f;
    // What a badly sung tube costs the gauge, by the gauge's star level.
    static constexpr float kPenaltyStarLevel0 = -99.9961f;
    static constexpr float kPenaltyStarLevel1 = -149.95508f;
    static constexpr float kPenaltyStarLevel2 = -199.95435f;
    static constexpr float kMeterMax = 8.0f;
    // The HUD grades a tube's normalised chunk score against these.
    static constexpr float kThresholdPerfect = 1.0f;
    static constexpr float kThresholdGood = 0.85f;
    static constexpr float kThresholdBad = 0.3000003f;
    // A tube that cannot be scored.
    static constexpr float kNoScore = -1.0f;

    // The level tables, entry s - 1 for skill level s, and the bubble
    // table. Their values live in the engine's heap, which is gone by the
    // time static objects are destroyed at exit: the tables are made once
    // and never destroyed (unloadScoreTables frees the values while the heap
    // runs).
    static cLookupTable* const mScoreTables;
    static cLookupTable& mBubbleLengthScoreTable;

    cKaraokeScorer(int32_t player, FlourishMan* flourish, float initialMeter, int32_t initialStars);
    ~cKaraokeScorer() override = default;

    void updateMoves(int previousTimeMs) override;
    void reset() override;
    void update() override;

    // The six tables from "data/scoring/"; a file that cannot be read leaves
    // its table empty, and tubes scored on an empty table count for nothing.
    static void loadScoreTables();
    static void unloadScoreTables();
    // The pitch analyser's per-sample history; the scorer keeps none.
    static void addToScoreHistory(float score, float noiseThreshold, float harmonicity);

    // Points of the tube whose end vertex has index `endVertex`, kNoScore
    // when it cannot be scored; its gauge amount goes through `gauge` when
    // the tube scores.
    float getTubePoints(int32_t endVertex, float* gauge) const;
    // The tube holding vertex `vertex` as a fraction of its perfect value,
    // kNoScore while unscored.
    float getKaraokePitchChunkScore(int32_t vertex) const;
    static float getThresholdPerfect() { return kThresholdPerfect; }
    static float getThresholdGood() { return kThresholdGood; }
    static float getThresholdBad() { return kThresholdBad; }

    // The level table at accuracy x for this scorer's skill level.
    float levelValue(float x) const;
    // The length factor of the tube last entered.
    float bubbleValue() const;

    // The tube the song time was in at the last update, by its start
    // vertex's index. The index, not the vertex, identifies it: the chart
    // can be reloaded between updates.
    int32_t m_currentTubeIndex = -1;
    float m_currentTubeLength = 0.0f;  // seconds
    MoveTimeline::Iterator m_currentSequence;

private:
    void updatePitchScoring();
    // The gauge's change for a tube's gauge amount; answers what the meter
    // takes.
    float driveGauge(float gauge);
};
