/*
 * Keeps one contestant's running score beside the maximum reachable and derives the recent rate,
 * the karaoke page grades and the final percentage from the two. Nothing here adds points; that is
 * left to derived scorers, so a plain one publishes 0 percent. Each update samples the totals on a
 * beat, posts the status with the rate just computed, then checks whether a page has ended. The
 * index of the last posted page is shared by all scorers, so the first one past a page speaks for
 * it.
 */
#include "gameflow/score/cScorer.h"

#include <algorithm>

#include "audio/game/cSongInfo.h"
#include "core/message/MsgBus.h"
#include "dance/moves/move_services.h"
#include "gamedata/backend/FeBE.h"
#include "gameflow/events/cTrialMan.h"
#include "gameflow/events/milestones.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/iGameEvent.h"
#include "gameflow/score/score_links.h"

// Starts below the initial m_pageIndex of -1, so the first comparison in updateScoringPages can
// succeed.
int32_t cScorer::lastScoredPageIndex = -2;

namespace {

constexpr int32_t kKaraokeBit = 2;
constexpr int32_t kCoopBit = 4;

}  // namespace

int32_t cScorer::currentGameType() {
    const iGameEvent* event = cGameFlowMan::get()->getCurrentEvent();
    return event != nullptr ? static_cast<int32_t>(event->getGameType()) : 0;
}

int32_t cScorer::vertexSinger(const Audio::SongVertex& vertex, int32_t gameType) {
    // Both bits are needed: game type 6 (2 + 4) reads the vertex's singer, while 2 or 4 alone
    // answers 0.
    const bool coopKaraoke = (gameType & kKaraokeBit) != 0 && (gameType & kCoopBit) != 0;
    return coopKaraoke ? static_cast<int32_t>(vertex.mCoopSinger) : 0;
}

cScorer::cScorer(int32_t player, FlourishMan* flourish, float initialMeter, int32_t initialStars)
    : m_pFlourish(flourish),
      m_player(player),
      m_initialMeter(initialMeter),
      m_initialStars(initialStars) {
    // Virtual calls in a constructor stop at this class, so a derived scorer has to set up its own
    // state itself.
    cScorer::reset();
}

void cScorer::reset() {
    m_score = 0.0f;
    m_maxScore = 0.0f;
    m_rate = 0.0f;
    m_perfectSequences = 0;
    m_completedSequences = 0;
    m_meter = m_initialMeter;
    m_stars = m_initialStars;
    // The old pairs stay in the array; a count of zero is enough to hide them.
    m_historyWrite = 0;
    m_historyCount = 0;
    m_pageIndex = -1;
    lastScoredPageIndex = -2;
}

cScorer::PointPair cScorer::historyAt(int32_t i) const {
    // The oldest pair sits at the write index once the ring is full.
    const int32_t oldest = m_historyCount < kHistoryCapacity ? 0 : m_historyWrite;
    // With a full ring and the write index at 3, pair 0 is entry 3 and pair 14 is entry (3 + 14) %
    // 15 = 2. The caller keeps i within 0 and historyCount() - 1.
    return m_history[(oldest + i) % kHistoryCapacity];
}

void cScorer::recordHistory() {
    if (m_historyCount > 0) {
        // Adding the capacity keeps the remainder positive when the write index is 0: (0 + 15 - 1)
        // % 15 = 14.
        const int32_t newest = (m_historyWrite + kHistoryCapacity - 1) % kHistoryCapacity;
        if (m_history[newest].maximum == m_maxScore) {
            return;  // nothing was scored since the last beat
        }
    }
    m_history[m_historyWrite] = PointPair{m_score, m_maxScore};
    if (m_historyCount < kHistoryCapacity) {
        ++m_historyCount;
    }
    m_historyWrite = (m_historyWrite + 1) % kHistoryCapacity;

    // The rate is the mean of the step ratios, not the ratio of the totals. Pairs (0, 0), (50,
    // 100) and (150, 200) give steps of 0.5 and 1.0, hence 0.75.
    float sum = 0.0f;
    int32_t count = 0;
    for (int32_t i = 1; i < m_historyCount; ++i) {
        const PointPair earlier = historyAt(i - 1);
        const PointPair later = historyAt(i);
        if (later.maximum != earlier.maximum) {
            sum += (later.score - earlier.score) / (later.maximum - earlier.maximum);
            ++count;
        }
    }
    // With fewer than two pairs there is no step, and the former rate stands.
    if (count != 0) {
        m_rate = std::clamp(sum / static_cast<float>(count), 0.0f, 1.0f);
    }
}

void cScorer::update() {
    const cMsgBus* bus = cMsgBus::ms_instance;
    if (bus != nullptr && bus->ReadFrameMsg<sBeatMsg>() != nullptr) {
        recordHistory();
    }
    sendScoreMessage();
    updateScoringPages();
}

void cScorer::sendScoreMessage() const {
    cMsgBus* bus = cMsgBus::ms_instance;
    if (bus == nullptr) {
        return;
    }
    ScoreStatusMsg msg;
    msg.mPlayer = m_player;
    msg.mScore = m_score;
    msg.mMaxScore = m_maxScore;
    msg.mMeter = m_meter;
    msg.mStars = m_stars;
    msg.mRate = m_rate;
    bus->WriteMsg(msg);
}

void cScorer::updateScoringPages() {
    const int32_t gameType = currentGameType();
    if ((gameType & kKaraokeBit) == 0) {
        return;
    }
    iScoreLinks& links = ScoreLinks();
    const float t = links.SongTimeSeconds(true);
    const Audio::cSongInfo* chart = links.SongChart();
    if (chart == nullptr || !chart->IsLoaded() || m_pageIndex + 1 >= chart->GetPageCount()) {
        return;
    }
    // m_pageIndex is the last page closed, and the next page's start decides when to move on. At
    // most one page is passed per update.
    const float* pageStart = chart->GetScoringPage(m_pageIndex + 1);
    if (pageStart == nullptr) {
        return;
    }
    float p = *pageStart * 0.001f;
    int32_t before = Audio::kSingingPlayerNobody;
    int32_t after = Audio::kSingingPlayerNobody;
    if (const Audio::SongVertex* v = chart->GetVertexBeforeTime(1000.0f * p, nullptr)) {
        // The page counts from the end of the previous page's singing (the
        // chart's times are in ms, the clock here in seconds).
        p = v->mTime * 0.001f;
        before = vertexSinger(*v, gameType);
    }
    if (t <= p) {
        return;
    }
    if (const Audio::SongVertex* v = chart->GetVertexAfterTime(1000.0f * p, nullptr)) {
        after = vertexSinger(*v, gameType);
    }
    // Only what was scored since the last page change counts. When that maximum is zero no message
    // goes out, yet the page still advances.
    const float pageMax = m_maxScore - m_maxAtLastPage;
    if (pageMax != 0.0f && lastScoredPageIndex < m_pageIndex) {
        const float ratio = (m_score - m_scoreAtLastPage) / pageMax;
        int32_t grade = 0;
        // The limits are strict: 60 of 80 points is exactly 0.75 and earns grade 2, not 3.
        if (ratio > 0.75f) {
            grade = 3;
        } else if (ratio > 0.5f) {
            grade = 2;
        } else if (ratio > 0.25f) {
            grade = 1;
        }
        if (cMsgBus* bus = cMsgBus::ms_instance) {
            PageMsg msg;
            msg.mPlayer = m_player;
            msg.mGrade = grade;
            msg.mSingerBefore = before;
            msg.mSingerAfter = after;
            bus->WriteMsg(msg);
        }
        lastScoredPageIndex = m_pageIndex;
    }
    // Done even when another scorer already posted the page, so that this scorer's next page is
    // measured from here.
    m_scoreAtLastPage = m_score;
    m_maxAtLastPage = m_maxScore;
    ++m_pageIndex;
}

tEventResults cScorer::computeResults(bool isDance) const {
    tEventResults result{m_player, m_perfectSequences, m_completedSequences, 0};
    if (m_maxScore > 0.0f) {
        // A dance with 800 of 1000 points gives 77.6, and a flawless one reaches 97 where karaoke
        // reaches 100. Without any maximum the percentage stays 0, which also avoids dividing by
        // zero.
        const float factor = isDance ? 0.97f : 1.0f;
        const float x = std::clamp(100.0f * (factor * (m_score / m_maxScore)), 0.0f, 100.0f);
        result.percent = SaturateToInt(x + 0.5f);
    }
    return result;
}

void cScorer::publishToBe(bool isDance) {
    // Computed once, so the show or trial manager, the back-end slot and the milestone all get the
    // same numbers.
    const tEventResults result = computeResults(isDance);
    if (cFeBE::Data.currentFlow == kFEFlowShow) {
        ScoreLinks().ShowSetEventResults(result);
    } else if (cFeBE::Data.currentFlow == kFEFlowTrial) {
        cTrialMan::SetEventResults(result);
    }
    if (m_player >= 0 && m_player < kBEPlayerCount) {
        cGameBE::Data.results[m_player] = result;
    }
    Milestones().EventResult(isDance, result.player, result.percent);
}
