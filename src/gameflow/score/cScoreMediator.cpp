/*
 * Owns one event's flourish gauges and scorers and passes the event's calls on to them. init
 * builds the gauges first because each scorer receives a pointer to its own, and purge deletes the
 * scorers before the gauges. While the current event plays, update runs the scorers in contestant
 * order. At the end publishToBe has every scorer store its result before the show is finalised or
 * a free-play song is merged.
 */
#include "gameflow/score/cScoreMediator.h"

#include <algorithm>

#include "dance/stage/MoveMan.h"
#include "gamedata/backend/FeBE.h"
#include "gameflow/events/cFreePlayMan.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/iGameEvent.h"
#include "gameflow/score/FlourishMan.h"
#include "gameflow/score/ScoringInfo.h"
#include "gameflow/score/cScorer.h"
#include "gameflow/score/score_links.h"

namespace {

constexpr int32_t kDanceBit = 1;

cScorer* MakeBaseScorer(bool /*dance*/, int32_t player, FlourishMan* flourish) {
    return new cScorer(player, flourish, 0.0f, 0);
}

// Never null, since SetScorerMaker replaces null with the base maker. Only init reads it, so a new
// maker leaves existing scorers as they are.
cScoreMediator::ScorerMaker gMaker = &MakeBaseScorer;

}  // namespace

void cScoreMediator::SetScorerMaker(ScorerMaker maker) {
    gMaker = maker != nullptr ? maker : &MakeBaseScorer;
}

cScoreMediator::~cScoreMediator() {
    purge();
}

void cScoreMediator::init(iGameEvent* event) {
    m_pEvent = event;
    // A cut scene leaves the scorer count at zero, which turns the loops of the other methods into
    // no-ops.
    if (event == nullptr || event->getGameType() == kGameTypeCutScene) {
        return;
    }
    const int32_t contestants =
        std::min(static_cast<int32_t>(event->m_numContestants), kMaxScorers);
    m_flourish[0] = new FlourishMan(0);
    if (event->m_numContestants > 1) {
        m_flourish[1] = new FlourishMan(1);
    }
    ScoringInfo::get()->fillReferenceTables();
    const bool dance = (event->getGameType() & kDanceBit) != 0;
    for (int32_t i = 0; i < contestants; ++i) {
        // Appending relies on the count being zero here, the state purge restores, so purge has to
        // come before a second init.
        m_scorers[m_scorerCount++] = gMaker(dance, i, m_flourish[i]);
    }
}

void cScoreMediator::reset() {
    for (int32_t i = 0; i < m_scorerCount; ++i) {
        m_scorers[i]->reset();
    }
}

void cScoreMediator::update() {
    const iGameEvent* current = cGameFlowMan::get()->getCurrentEvent();
    if (current == nullptr || current->getState() != kEventPlaying) {
        return;
    }
    for (int32_t i = 0; i < m_scorerCount; ++i) {
        m_scorers[i]->update();
    }
}

// Pointers and count are cleared as well, because the destructor purges again after an explicit
// purge.
void cScoreMediator::purge() {
    for (int32_t i = 0; i < m_scorerCount; ++i) {
        delete m_scorers[i];
        m_scorers[i] = nullptr;
    }
    m_scorerCount = 0;
    for (FlourishMan*& gauge : m_flourish) {
        delete gauge;
        gauge = nullptr;
    }
}

void cScoreMediator::publishToBe() {
    const bool dance = m_pEvent != nullptr && (m_pEvent->getGameType() & kDanceBit) != 0;
    for (int32_t i = 0; i < m_scorerCount; ++i) {
        m_scorers[i]->publishToBe(dance);
    }
    // Runs after the loop because finalising needs the results of all scorers to be in.
    if (cFeBE::Data.currentFlow == kFEFlowShow) {
        ScoreLinks().ShowFinalizeEventResults();
    } else if (cFeBE::Data.currentFlow == kFEFlowMain && m_pEvent != nullptr) {
        // A free-play song counts in the players' profiles as soon as its
        // results are known, before the splash shows them.
        cFreePlayMan::MergeEventResults(*m_pEvent);
    }
}

void cScoreMediator::linkToMoveQuery(int32_t dancer, MoveQuery& query) {
    if (dancer >= 0 && dancer < m_scorerCount) {
        m_scorers[dancer]->linkToMoveQuery(query);
    }
}

void cScoreMediator::linkToDancerMoveQueries(uint32_t contestants) {
    // Slots without a move manager are skipped, and linkToMoveQuery ignores slots that have no
    // scorer.
    for (uint32_t slot = 0; slot < contestants && slot < MoveMan::kDancers; ++slot) {
        const eDancer dancer = static_cast<eDancer>(slot);
        if (MoveMan::CanGet(dancer)) {
            linkToMoveQuery(static_cast<int32_t>(slot), MoveMan::Get(dancer)->GetQuery());
        }
    }
}

cScorer* cScoreMediator::getScorer(int32_t i) const {
    return i >= 0 && i < m_scorerCount ? m_scorers[i] : nullptr;
}

FlourishMan* cScoreMediator::getFlourish(int32_t i) const {
    // Checked against the array size, not the scorer count; a gauge that was not made answers
    // null.
    return i >= 0 && i < kMaxScorers ? m_flourish[i] : nullptr;
}

void cScoreMediator::setEditedChoreographyLevel(int32_t level) {
    if (m_pEvent == nullptr) {
        return;
    }
    // The humans are taken to hold the first slots: with one human among two contestants only
    // scorer 0 gets the level.
    const int32_t humans = std::min(static_cast<int32_t>(m_pEvent->m_numHumans), m_scorerCount);
    for (int32_t i = 0; i < humans; ++i) {
        m_scorers[i]->setEditedChoreographyLevel(level);
    }
}

void cScoreMediator::setupMusicBasedInformation() {
    if (m_pEvent == nullptr || (m_pEvent->getGameType() & kDanceBit) == 0) {
        return;
    }
    for (int32_t i = 0; i < m_scorerCount; ++i) {
        m_scorers[i]->setupMusicBasedInfo();
    }
}
