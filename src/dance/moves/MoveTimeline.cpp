/*
 * Stores dance events in a fixed-size array and lets iterators walk it by time. Adding appends
 * without sorting, so callers must add events in time order, because the iterator's stepping
 * depends on it. An iterator is an event index plus an offset in milliseconds from that event;
 * index -1 stands before the start and an index equal to the count stands past the end. Typed
 * lookups answer only at offset zero, that is, exactly on an event. MoveTo goes to a time, while
 * the next and previous steps stop at events or at a limit.
 */
#include "dance/moves/MoveTimeline.h"

#include "dance/moves/move_services.h"

// ---- Event ----

void MoveTimeline::Event::SetGroovy(const GroovyMove& move) {
    payload = ePayload::kGroovy;
    words[0] = move.GetId();
}

void MoveTimeline::Event::SetSwing(const SwingMove& move) {
    payload = ePayload::kSwing;
    words[0] = move.GetId();
}

void MoveTimeline::Event::SetDisplacement(const DisplacementMove& move) {
    payload = ePayload::kDisplacement;
    words[0] = move.GetMove();
}

void MoveTimeline::Event::SetSequence(const Sequence& sequence) {
    payload = ePayload::kSequence;
    flags[0] = sequence.m_chargeTag;
    flags[1] = sequence.m_shortLeadIn;
    // A sequence keeps its id and dancer in words 1 and 2, unlike the other payloads, which start
    // at word 0.
    words[1] = sequence.GetId();
    words[2] = sequence.GetDancer();
}

void MoveTimeline::Event::SetFlourish(const FlourishMove& move) {
    payload = ePayload::kFlourish;
    words[0] = move.GetId();
    words[1] = move.GetLevel();
}

// ---- MoveTimeline ----

MoveTimeline::MoveTimeline() : MoveTimeline(t2Vector(0.0f, 0.0f), t2Vector(0.0f, 0.0f), false) {}

MoveTimeline::MoveTimeline(const t2Vector& targetStart, const t2Vector& dancerStart, bool large)
    : m_targetStartPos(targetStart),
      m_dancerStartPos(dancerStart),
      m_capacity(large ? kLargeCapacity : kSmallCapacity) {
    // The array is allocated once and does not grow, so pointers from GetEventAt stay valid for
    // the timeline's lifetime, though Reset lets their contents be overwritten.
    m_events = std::make_unique<Event[]>(static_cast<size_t>(m_capacity));
    Reset(targetStart, dancerStart);
}

void MoveTimeline::Reset(const t2Vector& targetStart, const t2Vector& dancerStart) {
    m_count = 0;
    m_targetStartPos = targetStart;
    m_dancerStartPos = dancerStart;
    // The idle at time 0 gives MoveTo an event to land on for times from 0 up.
    AddIdle(0);
}

bool MoveTimeline::AddTyped(eEventType type, const Event& payload, int time) {
    // Works on a copy, so the adders fill in just the payload, and type and time are stamped here.
    Event event = payload;
    event.type = type;
    event.time = time;
    return AddEvent(event);
}

bool MoveTimeline::AddIdle(int time) {
    return AddTyped(kIdle, Event(), time);
}

bool MoveTimeline::AddSequenceTrigger(const Sequence& sequence, int time) {
    Event event;
    event.SetSequence(sequence);
    return AddTyped(kSequenceTrigger, event, time);
}

bool MoveTimeline::AddSequenceBegin(const Sequence& sequence, int time) {
    Event event;
    event.SetSequence(sequence);
    return AddTyped(kSequenceBegin, event, time);
}

bool MoveTimeline::AddSequenceEnd(int time) {
    return AddTyped(kSequenceEnd, Event(), time);
}

bool MoveTimeline::AddSequenceComplete(int time) {
    return AddTyped(kSequenceComplete, Event(), time);
}

bool MoveTimeline::AddGroovy(const GroovyMove& move, int time) {
    Event event;
    event.SetGroovy(move);
    return AddTyped(kGroovy, event, time);
}

bool MoveTimeline::AddSwing(const SwingMove& move, int time) {
    Event event;
    event.SetSwing(move);
    return AddTyped(kSwing, event, time);
}

bool MoveTimeline::AddDisplacement(const DisplacementMove& move, int time) {
    Event event;
    event.SetDisplacement(move);
    return AddTyped(kDisplacement, event, time);
}

bool MoveTimeline::AddBumpDisplacement(const DisplacementMove& move, int time) {
    Event event;
    event.SetDisplacement(move);
    // Carries the same payload as a plain displacement; the event type alone tells them apart.
    return AddTyped(kBumpDisplacement, event, time);
}

bool MoveTimeline::AddFlourish(const FlourishMove& move, int time) {
    Event event;
    event.SetFlourish(move);
    return AddTyped(kFlourish, event, time);
}

bool MoveTimeline::AddEvent(const Event& event) {
    // Callers are meant to stop at IsNearlyFull; one that does not must
    // still never write past the array.
    if (m_count >= m_capacity) {
        return false;
    }
    m_events[static_cast<size_t>(m_count)] = event;
    ++m_count;
    return true;
}

bool MoveTimeline::AddEventLike(const Iterator& it) {
    Event event;
    // Fails when the iterator stands between events or outside the timeline, as there is no event
    // to copy. The copy keeps its original time.
    if (!it.GetEvent(&event)) {
        return false;
    }
    return AddEvent(event);
}

bool MoveTimeline::IsNearlyFull() const {
    // Turns true above 95 percent: with 200 places, at 191 events. The rest is headroom for a
    // caller that checks before adding several events.
    return static_cast<double>(m_count) > 0.95 * static_cast<double>(m_capacity);
}

const MoveTimeline::Event* MoveTimeline::GetEventAt(int index) const {
    if (index < 0 || index >= m_count) {
        return nullptr;
    }
    return &m_events[static_cast<size_t>(index)];
}

// ---- Iterator ----

using Iterator = MoveTimeline::Iterator;

const MoveTimeline::Event* Iterator::EventHere() const {
    return mTimeline != nullptr ? mTimeline->GetEventAt(mIndex) : nullptr;
}

int32_t Iterator::GetTime() const {
    // An unbound iterator reports the same time as one before the first event.
    if (mTimeline == nullptr || mIndex < 0) {
        return kBeforeStartTime;
    }
    const Event* event = EventHere();
    if (event == nullptr) {
        return kEndTime;
    }
    return event->time + mOffset;
}

bool Iterator::IsPastEnd() const {
    return mTimeline != nullptr && mIndex >= mTimeline->GetCount();
}

bool Iterator::GetEvent(Event* out) const {
    // `out` may be null when a caller wants just the yes or no.
    if (!IsValid() || mOffset != 0) {
        return false;
    }
    if (out != nullptr) {
        *out = *EventHere();
    }
    return true;
}

bool Iterator::AtType(int64_t type) const {
    if (!IsValid() || mOffset != 0) {
        return false;
    }
    // A negative type matches whatever event is here; the wide parameter leaves room for it beside
    // the unsigned event types.
    return type < 0 || EventHere()->type == static_cast<uint32_t>(type);
}

Sequence Iterator::GetSequence() const {
    if (AtSequenceTrigger() || AtSequenceBegin()) {
        return EventHere()->AsSequence();
    }
    return Sequence(-1, kNoDancer);
}

GroovyMove Iterator::GetGroovy() const {
    return AtGroovy() ? EventHere()->AsGroovy() : GroovyMove();
}

SwingMove Iterator::GetSwing() const {
    return AtSwing() ? EventHere()->AsSwing() : SwingMove(kSwingNone);
}

DisplacementMove Iterator::GetDisplacement() const {
    return AtDisplacement() ? EventHere()->AsDisplacement() : DisplacementMove(kMoveNone);
}

DisplacementMove Iterator::GetBumpDisplacement() const {
    return AtBumpDisplacement() ? EventHere()->AsDisplacement() : DisplacementMove(kMoveNone);
}

FlourishMove Iterator::GetFlourish() const {
    // The fallback looks like an ordinary flourish, so callers that need to tell the difference
    // must check AtFlourish first.
    return AtFlourish() ? EventHere()->AsFlourish() : FlourishMove(kFlourish0, 1);
}

// Lands on the last event before the time and keeps the remainder as offset. With events at 0,
// 1000 and 2000, moving from 0 to 1500 steps on to 2000, goes back to 1000 and sets the offset to
// 500.
void Iterator::MoveTo(int32_t time) {
    if (mTimeline == nullptr) {
        return;
    }
    const int32_t count = mTimeline->GetCount();
    if (time < 0) {
        JumpToEvent(-1);
        return;
    }
    if (time >= kEndTime) {
        JumpToEvent(count);
        return;
    }
    if (time < GetTime()) {
        // The index can lie beyond the count when the timeline was reset after the iterator had
        // moved.
        JumpToEvent(mIndex > count ? count : mIndex);
        while (time < GetTime()) {
            JumpToEvent(mIndex - 1);
        }
    } else {
        // Going forward stops at the first of several events sharing the wanted time; going back
        // stops at the last of them.
        while (time > GetTime()) {
            JumpToEvent(mIndex + 1);
        }
        if (time != GetTime()) {
            JumpToEvent(mIndex - 1);
        }
    }
    if (const Event* event = EventHere()) {
        mOffset = time - event->time;
    }
}

// Both iterators must belong to the same timeline, since their indices are compared. True means
// the iterator stands on an event before the limit; false means it reached the limit or could not
// move.
bool Iterator::MoveToNextEvent(const Iterator& limit) {
    // No event lies between, so the iterator goes to the limit's exact time within the current
    // event.
    if (mIndex == limit.mIndex) {
        mOffset = limit.mOffset;
        return false;
    }
    // Already beyond the limit, or past the end: no next event lies within.
    if (mIndex > limit.mIndex || IsPastEnd() || mTimeline == nullptr) {
        return false;
    }
    JumpToEvent(mIndex + 1);
    // Landing exactly on the limit returns false although the iterator does stand on an event, so
    // loops that test after a true result skip that event.
    return !(mIndex == limit.mIndex && limit.mOffset == 0);
}

bool Iterator::MoveToNextEvent(int32_t limitTime) {
    Iterator limit = *this;
    limit.MoveTo(limitTime);
    return MoveToNextEvent(limit);
}

bool Iterator::MoveToPreviousEvent(const Iterator& limit) {
    if (mIndex == limit.mIndex) {
        mOffset = limit.mOffset;
        return false;
    }
    if (mIndex < limit.mIndex || mTimeline == nullptr) {
        return false;
    }
    // Between events, the first step back goes to the start of the current event: from 1500 to the
    // event at 1000, not to the one before it.
    if (mOffset != 0) {
        mOffset = 0;
        return true;
    }
    JumpToEvent(mIndex - 1);
    if (mIndex == limit.mIndex) {
        // Stepping from 2000 with a limit of 1500 reaches the event at 1000, which is the limit's
        // own, so the offset of 500 puts the iterator back at 1500.
        mOffset = limit.mOffset;
        return false;
    }
    return true;
}

bool Iterator::MoveToPreviousEvent(int32_t limitTime) {
    // Copying this iterator keeps the limit on the same timeline and starts its search from the
    // current place.
    Iterator limit = *this;
    limit.MoveTo(limitTime);
    return MoveToPreviousEvent(limit);
}

float Iterator::GetSongBeatLength() const {
    const iSongBeats& beats = SongBeats();
    // Looks up the beat at the iterator's own time, so the length belongs to that place in the
    // song.
    return beats.getBeatLength(beats.getBeatNumber(static_cast<uint32_t>(GetTime())));
}
