/*
 * Steps a player timeline and a target timeline forward together and answers position and state
 * questions from where the two iterators stand. MoveToNextEvent is the core: it moves both
 * iterators, then refreshes tempo and positions, then calls the listeners, so these see a finished
 * step. The searches work on copies of the iterators and leave the query's own place unchanged.
 * Both timelines are held by reference through the iterators and m_target, so they must outlive
 * the query. Listener links are kept on both sides, and either destructor undoes them.
 */
#include "dance/moves/MoveQuery.h"

#include <algorithm>

#include "dance/moves/move_services.h"

using Iterator = MoveQuery::Iterator;

// ---- MoveListener ----

MoveListener::~MoveListener() {
    unlinkFromMoveQuery();
}

// Unlinking first means a listener sits in at most one query and holds one slot there, since
// AddListener itself does not look for duplicates. mQuery is set after the query has accepted, so
// a refusal leaves it null.
bool MoveListener::linkToMoveQuery(MoveQuery& query) {
    unlinkFromMoveQuery();
    if (!query.AddListener(this)) {
        return false;
    }
    mQuery = &query;
    return true;
}

void MoveListener::unlinkFromMoveQuery() {
    if (mQuery != nullptr) {
        mQuery->RemoveListener(this);
        mQuery = nullptr;
    }
}

// ---- Construction and driving ----

MoveQuery::MoveQuery(const MoveTimeline& player, const MoveTimeline& target)
    : m_playerIt(player.GetIterator()),
      m_targetIt(target.GetIterator()),
      m_target(&target),
      m_playerPos(0.0f, 0.0f),
      m_targetPos(0.0f, 0.0f) {
    Reset();
}

MoveQuery::~MoveQuery() {
    // Each unlink calls back into RemoveListener, which shifts the rest down and lowers the count;
    // that is why slot 0 is taken again and again. This relies on mQuery pointing here, as
    // linkToMoveQuery sets it.
    while (m_listenerCount > 0) {
        m_listeners[0]->unlinkFromMoveQuery();
    }
}

// Rewinds iterators and positions but keeps the listeners, the tempo samples and m_playerTempo.
void MoveQuery::Reset() {
    m_playerGroovyVelocity = 0.0f;
    m_playerIt.Reset();
    m_targetIt.Reset();
    m_playerPos = m_target->m_dancerStartPos;
    m_targetPos = m_target->m_targetStartPos;
}

bool MoveQuery::MoveToNextEvent(int t) {
    const int previous = m_targetIt.GetTime();
    // With t at 2000, a target event at 1000 and a player event at 600, the first step puts both
    // at 600, the second both at 1000, and the third both at 2000, returning false. Events at the
    // same time on both timelines are handled in one step.
    const bool targetMoved = m_targetIt.MoveToNextEvent(t);
    const bool playerMoved = m_playerIt.MoveToNextEvent(m_targetIt.GetTime());
    if (playerMoved) {
        // The player's event comes first: the target waits at its time so
        // both timelines advance in time order, one event at a time.
        m_targetIt.MoveTo(m_playerIt.GetTime());
    }
    // UpdateTempo and UpdatePos read the iterators' new places, so they must follow the moves and
    // precede the listeners.
    UpdateTempo(previous);
    UpdatePos();
    for (int i = 0; i < m_listenerCount; ++i) {
        m_listeners[i]->updateMoves(previous);
    }
    return targetMoved || playerMoved;
}

void MoveQuery::MoveTo(int t) {
    // The last step returns false but still does its updates and listener calls, so listeners are
    // called at least once per MoveTo.
    while (MoveToNextEvent(t)) {
    }
}

bool MoveQuery::AddListener(MoveListener* listener) {
    if (listener == nullptr || m_listenerCount >= kMaxListeners) {
        return false;
    }
    m_listeners[m_listenerCount++] = listener;
    return true;
}

void MoveQuery::RemoveListener(MoveListener* listener) {
    for (int i = 0; i < m_listenerCount; ++i) {
        if (m_listeners[i] == listener) {
            // Closing the gap keeps the remaining listeners in the order they were linked, which
            // is the order they are called in.
            for (int j = i + 1; j < m_listenerCount; ++j) {
                m_listeners[j - 1] = m_listeners[j];
            }
            --m_listenerCount;
            m_listeners[m_listenerCount] = nullptr;
            return;
        }
    }
}

// ---- Searches ----

namespace {

// Looks at the iterator's position, then steps back to the start: the first
// event that `accept` answers (true: found, false: stop) decides.
template <typename Decide>
Iterator WalkBack(Iterator it, Decide decide) {
    // A positive verdict returns this place, a negative one gives up, and zero goes on to the
    // event before. Between two events GetEvent fails, and the first step back lands on the start
    // of the event in progress, so that one is examined too.
    for (;;) {
        MoveTimeline::Event event;
        if (it.GetEvent(&event)) {
            const int verdict = decide(event);
            if (verdict > 0) {
                return it;
            }
            if (verdict < 0) {
                return Iterator();
            }
        }
        if (!it.MoveToPreviousEvent(MoveTimeline::kBeforeStartTime)) {
            return Iterator();
        }
    }
}

}  // namespace

Iterator MoveQuery::GetCurrentSequenceIterator() const {
    // Swings are passed over; whatever else comes before a sequence begin, such as a sequence end,
    // means that no combo is running.
    return WalkBack(m_playerIt, [](const MoveTimeline::Event& event) {
        if (event.type == MoveTimeline::kSequenceBegin) {
            return 1;
        }
        return event.type == MoveTimeline::kSwing ? 0 : -1;
    });
}

Iterator MoveQuery::GetCurrentTargetSequenceIterator() const {
    // The trigger precedes the begin on the target timeline, so a begin is passed over here
    // instead of ending the search.
    return WalkBack(m_targetIt, [](const MoveTimeline::Event& event) {
        if (event.type == MoveTimeline::kSequenceTrigger) {
            return 1;
        }
        return event.type == MoveTimeline::kSequenceBegin ? 0 : -1;
    });
}

Iterator MoveQuery::GetUpcomingSequenceBegin() const {
    Iterator it = m_playerIt;
    // One step is taken, so the begin counts only if it is the very next player event.
    it.MoveToNextEvent(MoveTimeline::kEndTime);
    return it.AtSequenceBegin() ? it : Iterator();
}

Iterator MoveQuery::GetUpcomingGroovy() const {
    Iterator it = m_targetIt;
    it.MoveToNextEvent(MoveTimeline::kEndTime);
    return it.AtGroovy() ? it : Iterator();
}

GroovyMove MoveQuery::GetOngoingPlayerGroovy() const {
    // The first step back from an iterator standing at an event skips it.
    Iterator it = m_playerIt;
    while (it.MoveToPreviousEvent(MoveTimeline::kBeforeStartTime)) {
        MoveTimeline::Event event;
        if (!it.GetEvent(&event)) {
            continue;
        }
        if (event.type == MoveTimeline::kGroovy) {
            return it.GetGroovy();
        }
        if (event.type != MoveTimeline::kDisplacement && event.type != MoveTimeline::kFlourish) {
            return GroovyMove();
        }
    }
    return GroovyMove();
}

GroovyMove MoveQuery::GetOngoingTargetGroovy() const {
    // The target's groovy counts only if it started after the dancer's
    // latest combo began.
    Iterator begin = m_playerIt;
    // Without an earlier sequence begin this walk ends before the start, and the limit then lets
    // the whole target timeline up to now be searched.
    while (!begin.AtSequenceBegin() && begin.MoveToPreviousEvent(MoveTimeline::kBeforeStartTime)) {
    }
    const int limit = begin.GetTime();
    Iterator it = m_targetIt;
    for (;;) {
        if (it.AtGroovy()) {
            return it.GetGroovy();
        }
        // The step that reaches the limit returns false, so a groovy starting exactly when the
        // combo began is not found by walking back.
        if (!it.MoveToPreviousEvent(limit)) {
            return GroovyMove();
        }
    }
}

bool MoveQuery::IsPlayerIdle() const {
    Iterator it = m_playerIt;
    it.MoveToPreviousEvent(MoveTimeline::kBeforeStartTime);
    // The idle at time 0 is the one MoveTimeline::Reset puts in, and it does not count as the
    // dancer idling.
    return it.AtIdle() && it.GetTime() != 0;
}

bool MoveQuery::LatestTargetMoveType(uint32_t* type) const {
    const Iterator found = WalkBack(m_targetIt, [](const MoveTimeline::Event& event) {
        return event.type == MoveTimeline::kDisplacement ? 0 : 1;
    });
    MoveTimeline::Event event;
    if (!found.GetEvent(&event)) {
        return false;
    }
    *type = event.type;
    return true;
}

bool MoveQuery::IsBeforeFirstMoveInSong() const {
    uint32_t type = 0;
    return LatestTargetMoveType(&type) && type == MoveTimeline::kIdle;
}

bool MoveQuery::IsBetweenEndOfComboAndGroovy() const {
    uint32_t type = 0;
    return LatestTargetMoveType(&type) && type == MoveTimeline::kSequenceComplete;
}

bool MoveQuery::IsInTransitionToGroovy() const {
    const Iterator groovy = WalkBack(m_targetIt, [](const MoveTimeline::Event& event) {
        return event.type == MoveTimeline::kGroovy ? 1 : 0;
    });
    // Without an earlier groovy there is nothing to be in transition to.
    if (!groovy.IsValid()) {
        return false;
    }
    const iSongBeats& beats = SongBeats();
    // A target groovy that starts on beat 16 keeps this true up to and including the time of beat
    // 18.
    const int beat = beats.getBeatNumber(static_cast<uint32_t>(groovy.GetTime()));
    return m_playerIt.GetTime() <= BeatToTimelineMs(beats, beat + 2);
}

bool MoveQuery::IsInTransitionToSequence() const {
    const Iterator begin = GetUpcomingSequenceBegin();
    // A begin 500 ms away still counts, one 501 ms away does not. The subtraction is done in 64
    // bits because iterator times can be the extreme start and end values.
    return begin.IsValid() && static_cast<int64_t>(begin.GetTime()) - m_playerIt.GetTime() < 501;
}

// ---- Positions ----

bool MoveQuery::IsInTargetPosition(const t2Vector& offset) const {
    return m_playerPos == m_targetPos + offset;
}

Iterator MoveQuery::FindDisplacementWithin(int window) const {
    // Adding in 64 bits and capping at kEndTime keeps a late position plus the window from
    // overflowing.
    const int limit = static_cast<int>(std::min<int64_t>(
        static_cast<int64_t>(m_targetIt.GetTime()) + window, MoveTimeline::kEndTime));
    Iterator it = m_targetIt;
    if (it.AtDisplacement()) {
        return it;
    }
    // A displacement exactly at the limit is left out, since the step that lands on it returns
    // false.
    while (it.MoveToNextEvent(limit)) {
        if (it.AtDisplacement()) {
            return it;
        }
    }
    // Nothing found is reported as an iterator past the end, not an unbound one; both fail
    // IsValid.
    Iterator end = m_targetIt;
    end.MoveTo(MoveTimeline::kEndTime);
    return end;
}

Iterator MoveQuery::GetNextReadyDisplacement() const {
    const int window = BeatsToMs(4.0f);
    // At 120 BPM four beats are 2000 ms and the search runs. At 96 BPM a beat is 625 ms and the
    // window reaches 2500, so at that tempo or slower no step counts as ready.
    if (window >= 2500) {
        Iterator end = m_targetIt;
        end.MoveTo(MoveTimeline::kEndTime);
        return end;
    }
    return FindDisplacementWithin(window);
}

Iterator MoveQuery::GetNextCloseByDisplacement() const {
    return FindDisplacementWithin(BeatsToMs(6.0f));
}

bool MoveQuery::IsInOkPosition(const t2Vector& offset) const {
    if (IsInTargetPosition(offset)) {
        return true;
    }
    // A dancer who stepped early stands where the next step leads.
    const Iterator next = GetNextReadyDisplacement();
    return next.IsValid() &&
           m_playerPos == m_targetPos + offset + next.GetDisplacement().GetOffset();
}

// Replays the displacements from the start up to and including eventIndex. A negative index gives
// the start position, and one past the last event gives the final position.
t2Vector MoveQuery::GetTargetPos(int eventIndex) const {
    t2Vector position = m_target->m_targetStartPos;
    for (int i = 0; i <= eventIndex; ++i) {
        const MoveTimeline::Event* event = m_target->GetEventAt(i);
        if (event == nullptr) {
            break;
        }
        if (event->type == MoveTimeline::kDisplacement) {
            position += event->AsDisplacement().GetOffset();
        }
    }
    return position;
}

DisplacementMove MoveQuery::GetDisplacement(int eventIndex) const {
    const MoveTimeline::Event* event = m_target->GetEventAt(eventIndex);
    if (event == nullptr || event->type != MoveTimeline::kDisplacement) {
        return DisplacementMove(kMoveNone);
    }
    return event->AsDisplacement();
}

// An offset is added while an iterator stands exactly on its event. The player goes first because
// an improvised target copies the player's new position.
void MoveQuery::UpdatePos() {
    if (m_playerIt.AtDisplacement()) {
        m_playerPos += m_playerIt.GetDisplacement().GetOffset();
    } else if (m_playerIt.AtBumpDisplacement()) {
        m_playerPos += m_playerIt.GetBumpDisplacement().GetOffset();
    }
    if (m_improvised) {
        m_targetPos = m_playerPos;
    } else if (m_targetIt.AtDisplacement()) {
        m_targetPos += m_targetIt.GetDisplacement().GetOffset();
    }
}
