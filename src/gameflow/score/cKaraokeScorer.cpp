/*
 * Turns a player's singing into points, against the maximum a faultless singer could have reached,
 * and reports completed dance combos while the song runs. Each update finds the pitch tube under
 * the judged song time; when that tube changes, the one just left is rated from the hits stored on
 * its end vertex, through a table for the skill level and a table for tube length. The rating
 * feeds the score, the maximum, the meter and the flourish gauge. The tables are shared by all
 * scorers and must be loaded before tubes can be rated. The move update runs apart from this and
 * adds no points.
 */
#include "gameflow/score/cKaraokeScorer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/game/cSongInfo.h"
#include "audio/game/song_karaoke_session.h"
#include "core/message/MsgBus.h"
#include "dance/moves/move_services.h"
#include "dance/stage/MoveMan.h"
#include "gameflow/score/FlourishMan.h"
#include "gameflow/score/score_links.h"

namespace {

// One allocation holds the level tables and, in its last slot, the tube length table. It must stay
// above the two static members below, which are initialised from it in order of definition.
cLookupTable* const gTables = new cLookupTable[cKaraokeScorer::kLevelTables + 1];

}  // namespace

cLookupTable* const cKaraokeScorer::mScoreTables = gTables;
cLookupTable& cKaraokeScorer::mBubbleLengthScoreTable = gTables[kLevelTables];

namespace {

constexpr const char* kDataRoot = "data/";
constexpr const char* kBubbleTablePath = "data/scoring/KaraokeBubbleScale.tbl";

// The gauge's flourish level decides how much a bad tube costs.
float Penalty(const FlourishMan* flourish) {
    const int32_t star = flourish != nullptr ? flourish->m_starLevel : 0;
    if (star >= 2) {
        return cKaraokeScorer::kPenaltyStarLevel2;
    }
    return star == 1 ? cKaraokeScorer::kPenaltyStarLevel1 : cKaraokeScorer::kPenaltyStarLevel0;
}

// The gauge level is a float built up by additions, so it is compared within a tolerance rather
// than for equality.
bool IsNear(float value, float level) {
    return std::fabs(value - level) <= FlourishMan::EPSILON;
}

}  // namespace

cKaraokeScorer::cKaraokeScorer(int32_t player, FlourishMan* flourish, float initialMeter,
                               int32_t initialStars)
    : cScorer(player, flourish, initialMeter, initialStars) {}

void cKaraokeScorer::loadScoreTables() {
    for (int level = 1; level <= kLevelTables; ++level) {
        char path[64];
        std::snprintf(path, sizeof(path), "%sscoring/KaraokeLevel%d.tbl", kDataRoot, level);
        // Levels count from 1 and slots from 0: KaraokeLevel1.tbl goes to slot 0, which
        // levelValue() reads for skill level 1.
        mScoreTables[level - 1].Load(path);
    }
    mBubbleLengthScoreTable.Load(kBubbleTablePath);
}

void cKaraokeScorer::unloadScoreTables() {
    for (int i = 0; i < kLevelTables; ++i) {
        mScoreTables[i].Unload();
    }
    mBubbleLengthScoreTable.Unload();
}

// Deliberately empty body: the override drops its samples, as tubes are rated from the sums held
// in the song chart.
void cKaraokeScorer::addToScoreHistory(float /*score*/, float /*noiseThreshold*/,
                                       float /*harmonicity*/) {}

void cKaraokeScorer::reset() {
    cScorer::reset();
    // With no current tube, the next update takes up whatever tube is running without first
    // scoring the one left from before the reset.
    m_currentTubeIndex = -1;
    if (m_pFlourish != nullptr) {
        m_pFlourish->Reset();
    }
}

void cKaraokeScorer::update() {
    // Pitch scoring goes first, so that the base update runs with a tube finished in this step
    // already in the score and meter.
    updatePitchScoring();
    cScorer::update();
}

float cKaraokeScorer::levelValue(float x) const {
    // A skill level outside 1..5 reads the nearest table rather than the
    // memory beside the five.
    const int32_t table = std::clamp(m_skillLevel, 1, kLevelTables) - 1;
    return mScoreTables[table].LookupValue(x);
}

// Rates the length of the tube held in m_currentTubeLength, in seconds. The ratio is capped at 1,
// so a tube twice the reference length earns the same as one exactly at it.
float cKaraokeScorer::bubbleValue() const {
    return mBubbleLengthScoreTable.LookupValue(
        std::min(m_currentTubeLength / kTubeLengthReference, 1.0f));
}

// Returns kNoScore for a tube with no hits or no usable table, and then leaves *gauge untouched,
// so the caller must initialise it.
float cKaraokeScorer::getTubePoints(int32_t endVertex, float* gauge) const {
    const Audio::cSongInfo* chart = ScoreLinks().SongChart();
    const Audio::SongVertex* end = chart != nullptr ? chart->GetVertexByIndex(endVertex) : nullptr;
    if (end == nullptr || end->mHitCount == 0) {
        return kNoScore;
    }
    // A table that is missing, empty or worth nothing at full accuracy
    // cannot rate a tube: the tube counts for nothing rather than for a
    // score of 0 out of 0.
    if (!(levelValue(1.0f) > 0.0f)) {
        return kNoScore;
    }
    // The mean score per hit: a sum of 6 over 8 hits gives 0.75. The check for zero hits above
    // keeps this division valid.
    const float accuracy = end->mScoreSum / static_cast<float>(end->mHitCount);
    const float level = levelValue(accuracy);
    const float bubble = bubbleValue();
    const float points = kPointsPerTube * (bubble * level);
    if (gauge != nullptr) {
        *gauge = level >= kGoodAccuracy ? points : bubble * Penalty(m_pFlourish);
    }
    return points;
}

// Accepts any vertex of a tube and returns its rating as a share of the best the level table can
// give, ignoring tube length: a table value of 0.6 against a perfect 0.8 gives 0.75.
float cKaraokeScorer::getKaraokePitchChunkScore(int32_t vertex) const {
    const Audio::cSongInfo* chart = ScoreLinks().SongChart();
    if (chart == nullptr || !chart->IsLoaded()) {
        return kNoScore;
    }
    const Audio::SongVertex* inside = chart->GetVertexByIndex(vertex);
    const Audio::SongVertex* end = inside != nullptr ? chart->GetEndOfTube(inside) : nullptr;
    if (end == nullptr || end->mHitCount == 0) {
        return kNoScore;
    }
    const float perfect = levelValue(1.0f);
    if (!(perfect > 0.0f)) {
        return kNoScore;
    }
    return levelValue(end->mScoreSum / static_cast<float>(end->mHitCount)) / perfect;
}

// Applies a tube's gauge change to the flourish and returns the amount to add to the meter. That
// amount is scaled by kGaugeDivisor when triggering is enabled, and is the input unchanged
// otherwise.
float cKaraokeScorer::driveGauge(float gauge) {
    FlourishMan* flourish = m_pFlourish;
    if (flourish == nullptr || !flourish->m_bTriggeringEnabled) {
        return gauge;
    }
    gauge = gauge / kGaugeDivisor;
    if (gauge > 0.0f) {
        flourish->IncreaseGauge(gauge);
        // Singing has no flourish move: a gauge that fills its unit levels
        // up at once.
        if (IsNear(flourish->m_gaugeLevel, FlourishMan::FULL_GAUGE_LEVEL_SINGLE) ||
            IsNear(flourish->m_gaugeLevel, FlourishMan::FULL_GAUGE_LEVEL_DOUBLE)) {
            flourish->m_bFlourished = true;
            flourish->LevelUp();
        }
    } else {
        // DecreaseGauge takes a magnitude, hence the sign change; a change of zero also comes this
        // way.
        flourish->DecreaseGauge(-gauge);
    }
    return gauge;
}

void cKaraokeScorer::updatePitchScoring() {
    iScoreLinks& links = ScoreLinks();
    const Audio::cSongInfo* chart = links.SongChart();
    if (chart == nullptr || !chart->IsLoaded()) {
        return;
    }
    // The tube is left on the pitch analyser's clock, the karaoke time less
    // the microphone's delay: a tube is scored only once its last sung
    // moment has reached the microphone and been judged.
    const int32_t nowMs = static_cast<int32_t>(Audio::JudgedSongTimeMS(
        SaturateToInt(1000.0f * links.SongTimeSeconds(true)), Audio::MicrophoneDelayMS()));
    if (nowMs == 0) {
        return;
    }
    const Audio::SongVertex* tube = chart->GetTubeAtTime(static_cast<float>(nowMs));
    const int32_t tubeIndex = tube != nullptr ? chart->GetVertexIndex(tube) : -1;
    // An index of -1 stands for no tube, and the code relies on the chart answering it with null.
    const Audio::SongVertex* current = chart->GetVertexByIndex(m_currentTubeIndex);

    // Moving into a gap counts as leaving too: going from tube 4 to no tube scores tube 4 once,
    // and the index then becomes -1, so later updates in the gap score nothing.
    if (current != nullptr && m_currentTubeIndex != tubeIndex) {
        // The song time has left the current tube: score it.
        const Audio::SongVertex* end = chart->GetEndOfTube(current);
        float gauge = 0.0f;
        float points = getTubePoints(end != nullptr ? chart->GetVertexIndex(end) : -1, &gauge);
        // Must be noted before points is zeroed below, since kNoScore is a marker and must not
        // reach the score.
        const bool scorable = points != kNoScore;
        gauge = driveGauge(gauge);
        if (!scorable) {
            points = 0.0f;
        }
        const int32_t singer = vertexSinger(*current, currentGameType());
        // Tubes the tables cannot rate add nothing to the maximum either.
        const float perfect = levelValue(1.0f);
        // The maximum does not depend on the hits: a tube nobody sang adds 0 to the score but its
        // full worth to the maximum. bubbleValue() still refers to the tube being left here.
        const float maxPoints = perfect > 0.0f ? kPointsPerTube * (bubbleValue() * perfect) : 0.0f;
        // A duet tube (singer 2) counts for both players.
        const bool mine = (m_player == 0 && singer != Audio::kSingingPlayer2) ||
                          (m_player == 1 && singer != Audio::kSingingPlayer1);
        if (mine) {
            m_score += points;
            m_maxScore += maxPoints;
            m_meter += gauge;
        }
    }
    if (m_pFlourish != nullptr) {
        m_pFlourish->SendStatusMessage();
    }
    m_meter = std::clamp(m_meter, 0.0f, kMeterMax);
    if (tube != nullptr && tubeIndex != m_currentTubeIndex) {
        // Stored after the scoring above, which needs the previous tube's length. The chart gives
        // milliseconds, so 1500 becomes 1.5 seconds.
        m_currentTubeLength = chart->GetTubeLength(tube) / 1000.0f;
    }
    m_currentTubeIndex = tubeIndex;
}

void cKaraokeScorer::updateMoves(int /*previousTimeMs*/) {
    const eDancer dancer = static_cast<eDancer>(m_player);
    if (!MoveMan::CanGet(dancer)) {
        return;
    }
    MoveMan* moves = MoveMan::Get(dancer);
    // In karaoke every choreography combo is offered, whatever the stars.
    if (moves->GetUpcomingUnapprovedChorTrigger().IsValid()) {
        moves->AllowSequenceTrigger();
    }
    const MoveQuery* query = GetMoveQuery() != nullptr ? GetMoveQuery() : &moves->GetQuery();
    // The first combo seen is held until it completes; a later one is not taken up while this one
    // is still set.
    if (!m_currentSequence.IsValid()) {
        const MoveTimeline::Iterator sequence = query->GetCurrentSequenceIterator();
        if (sequence.IsValid()) {
            m_currentSequence = sequence;
        }
    }
    if (m_currentSequence.IsValid() && query->m_targetIt.AtSequenceComplete()) {
        if (cMsgBus* bus = cMsgBus::ms_instance) {
            const Sequence done = m_currentSequence.GetSequence();
            SequenceCompleteMsg message;
            message.mDancer = m_player;
            message.mSequence.mFlag0 = done.m_chargeTag ? 1 : 0;
            message.mSequence.mFlag1 = done.m_shortLeadIn ? 1 : 0;
            message.mSequence.mId = done.GetId();
            message.mSequence.mDancer = static_cast<int32_t>(done.GetDancer());
            message.mResult = SequenceCompleteMsg::kKaraoke;
            bus->WriteMsg(message);
        }
        // Cleared even when there is no message bus, so that the next combo can be picked up and
        // this one is not reported twice.
        m_currentSequence = MoveTimeline::Iterator();
    }
}
