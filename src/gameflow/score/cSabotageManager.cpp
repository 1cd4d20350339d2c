/*
 * Schedules karaoke sabotages by the song clock. Each update stores the song time, answers an end
 * message with the end sound and, once the roll interval has passed, tests the window ahead and
 * lets the contestants draw. A winning draw picks a random kind, raises the sabotage counters,
 * posts the message on the bus and plays the announcement. The counters feed back into the next
 * draw, so each sabotage lowers the odds of later ones. The roll and the choice read the time that
 * update stored, so update has to run before them.
 */
#include "gameflow/score/cSabotageManager.h"

#include "audio/game/cSongInfo.h"
#include "core/hash/console_rand.h"
#include "core/message/MsgBus.h"
#include "dance/control/control_services.h"
#include "gameflow/events/milestones.h"
#include "gameflow/game/iGameEvent.h"
#include "gameflow/score/score_links.h"

namespace {

constexpr int32_t kKaraokeBit = 2;
// One-shot sounds play without a position.
constexpr int32_t kNoDancer = -1;
// Karaoke sabotages hit the singers, not one dancer.
constexpr int32_t kNoTarget = -1;

}  // namespace

cSabotageManager::cSabotageManager(iGameEvent* event) : m_pEvent(event) {}

void cSabotageManager::setContestantStats(int32_t dancer, int32_t rank, int32_t level,
                                          bool immune) {
    // The index addresses m_stats directly, so a dancer outside 0 and 1 is dropped here.
    if (dancer < 0 || dancer >= kContestants) {
        return;
    }
    m_stats[dancer] = tContestantStats{rank, level, immune};
}

// The rank has no influence. Level 4 gives 0.1 * (4 + 1) = 0.5.
float cSabotageManager::getBaseSabotageProbability(int32_t /*rank*/, int32_t level, bool immune) {
    return immune ? 0.0f : kProbabilityPerLevel * static_cast<float>(level + 1);
}

float cSabotageManager::rollProbability(int i) const {
    if (m_stats[i].immune) {
        return 0.0f;
    }
    // A contestant of level 4 with two counted sabotages rolls against 0.5 - 2 * 0.05 = 0.4. The
    // result may fall below zero, which no draw can undercut.
    const int32_t counted = i == 0 ? m_sabotagesOnPlayer1 : m_sabotagesOnPlayer2;
    return getBaseSabotageProbability(m_stats[i].rank, m_stats[i].level, false) -
           kReductionPerSabotage * static_cast<float>(counted);
}

void cSabotageManager::update() {
    iScoreLinks& links = ScoreLinks();
    m_songTime = links.SongTimeSeconds(false);
    // Read ahead of the gates below, so the end sound plays even when no new sabotage may be
    // scheduled.
    if (const cMsgBus* bus = cMsgBus::ms_instance) {
        if (bus->ReadFrameMsg<SabotageEndedMsg>() != nullptr) {
            sabotageEnded();
        }
    }
    if (m_songTime - m_lastRollTime < kRollInterval || !m_bEnabled || m_pEvent == nullptr ||
        (static_cast<int32_t>(m_pEvent->getGameType()) & kKaraokeBit) == 0 ||
        m_pEvent->getState() != kEventPlaying) {
        return;
    }
    // Only rollSabotage restarts the interval. A window that fails the test is therefore tried
    // again on the next update, not 12.5 seconds later.
    if (isWindowSingable(m_songTime + kLeadTime)) {
        rollSabotage();
    }
}

bool cSabotageManager::isWindowSingable(float start) const {
    const Audio::cSongInfo* chart = ScoreLinks().SongChart();
    if (chart == nullptr || !chart->IsLoaded()) {
        return false;
    }
    const Audio::SongVertex* first = chart->GetVertexByIndex(0);
    if (first == nullptr) {
        return false;
    }
    const float end = start + kDuration;
    // With a first vertex at 10000 ms, a start before 11.5 s is refused.
    if (first->mTime * 0.001f + kEarliestAfterFirstVertex > start) {
        return false;
    }
    // Walk the notes across the window: a silence longer than the tolerance
    // before a new note spoils it, unless it only begins near the window's
    // end. Gaps inside a tube are one held note, not silence.
    float p = start;
    const Audio::SongVertex* v = chart->GetVertexAfterTime(1000.0f * start, nullptr);
    const Audio::SongVertex* last = chart->GetVertexByIndex(chart->GetVertexCount() - 1);
    bool ok = false;
    for (;;) {
        // Judged before the next vertex is looked at, so a break on a silence or a missing vertex
        // keeps this verdict. For a window ending at 29.0, notes reaching 27.5 pass (27.5 + 2.0 =
        // 29.5), while notes reaching only 26.0 fail.
        ok = p + kSilenceTolerance >= end;
        if (v == nullptr) {
            break;
        }
        const float at = v->mTime * 0.001f;
        if (at - p > kSilenceTolerance && v->mKind != Audio::SongVertex::kTubeEnd &&
            v->mKind != Audio::SongVertex::kTubePoint) {
            break;
        }
        p = at;
        if (p > end) {
            ok = true;
            break;
        }
        if (v == last) {
            break;
        }
        v = chart->GetVertexAfterVertex(v);
    }
    return ok;
}

void cSabotageManager::rollSabotage() {
    // Set whether or not a draw wins, so a lost roll also waits out the full interval.
    m_lastRollTime = m_songTime;
    const int contestants = m_pEvent != nullptr ? static_cast<int>(m_pEvent->m_numContestants) : 0;
    bool success = false;
    for (int i = 0; i < contestants && i < kContestants; ++i) {
        // Every contestant draws, so the draws do not depend on who won.
        const double r = static_cast<double>(crt::rand()) / 32767.0;
        if (r < static_cast<double>(rollProbability(i))) {
            success = true;
        }
    }
    // One sabotage follows however many contestants won, and it counts against both.
    if (success) {
        chooseAndDoSabotage(kBothSingers);
    }
}

void cSabotageManager::chooseAndDoSabotage(int32_t singer) {
    if (m_pEvent == nullptr || (static_cast<int32_t>(m_pEvent->getGameType()) & kKaraokeBit) == 0) {
        return;
    }
    // The remainder picks an offset within the karaoke kinds, which have to be consecutive enum
    // values from kSabotageFirstKaraoke on. The start is the same time update tested with
    // isWindowSingable.
    const auto kind =
        static_cast<SabotageType>(crt::rand() % kSabotageKaraokeKinds + kSabotageFirstKaraoke);
    doSabotage(singer, kind, m_songTime + kLeadTime, kDuration, kNoTarget);
}

void cSabotageManager::doSabotage(int32_t singer, SabotageType kind, float start, float duration,
                                  int32_t target) {
    if (singer == 0 || singer == kBothSingers) {
        ++m_sabotagesOnPlayer1;
    }
    if (singer == 1 || singer == kBothSingers) {
        ++m_sabotagesOnPlayer2;
    }
    if (cMsgBus* bus = cMsgBus::ms_instance) {
        SabotageMsg message;
        message.mKind = kind;
        message.mStart = start;
        message.mEnd = start + duration;
        message.mLeadTime = kLeadTime;
        message.mTarget = target;
        bus->WriteMsg(message);
    }
    ControlGame().playSound(kSoundAnnounce, kNoDancer);
    Milestones().SabotageAnnounced(static_cast<int32_t>(kind),
                                   static_cast<int32_t>(start * 1000.0f));
}

void cSabotageManager::sabotageEnded() {
    ControlGame().playSound(kSoundEnded, kNoDancer);
}
