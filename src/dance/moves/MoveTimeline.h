#pragma once

// An append-only list of timed dance events in song milliseconds, and the
// iterator every reader walks it with. Timelines never remove or reorder
// events; callers append in time order.

#include <cstdint>
#include <memory>

#include "core/math/Vector2.h"
#include "dance/moves/DisplacementMove.h"
#include "dance/moves/FlourishMove.h"
#include "dance/moves/GroovyMove.h"
#include "dance/moves/Sequence.h"
#include "dance/moves/SwingMove.h"

enum tTimelineType : int32_t {
    kTimelineNormal = 0,
    kTimelineMirrored = 1,
};

class MoveTimeline {
public:
    // -1 stands for a time before the start; 2^30 ms for a time past the end
    // and, as a limit, for no limit at all.
    static constexpr int32_t kBeforeStartTime = -1;
    static constexpr int32_t kEndTime = 1 << 30;
    static constexpr int32_t kSmallCapacity = 1024;
    static constexpr int32_t kLargeCapacity = 10'240;

    enum eEventType : uint32_t {
        kIdle = 0,
        kSequenceTrigger = 1,
        kSequenceBegin = 2,
        kSequenceEnd = 3,
        kSequenceComplete = 4,
        kGroovy = 5,
        kSwing = 6,
        kDisplacement = 7,
        kBumpDisplacement = 8,
        kFlourish = 9,
    };

    // One event: a move payload tagged with the kind of move it holds, the
    // event type and the time. The payload keeps the three words and two
    // flag bytes the moves are stored in; an event without a move holds
    // the words (0, 1, 2), which is how every move type reads it.
    struct Event {
        enum class ePayload : uint8_t {
            kNone,
            kGroovy,
            kSwing,
            kDisplacement,
            kSequence,
            kFlourish
        };

        ePayload payload = ePayload::kNone;
        bool flags[2] = {false, false};
        int32_t words[3] = {0, 1, 2};
        uint32_t type = kIdle;
        int32_t time = 0;

        void SetGroovy(const GroovyMove& move);
        void SetSwing(const SwingMove& move);
        void SetDisplacement(const DisplacementMove& move);
        void SetSequence(const Sequence& sequence);
        void SetFlourish(const FlourishMove& move);

        GroovyMove AsGroovy() const { return GroovyMove::FromRaw(words[0]); }
        SwingMove AsSwing() const { return SwingMove::FromRaw(words[0]); }
        DisplacementMove AsDisplacement() const { return DisplacementMove::FromRaw(words[0]); }
        Sequence AsSequence() const {
            return Sequence::FromRaw(flags[0], flags[1], words[1], words[2]);
        }
        FlourishMove AsFlourish() const { return FlourishMove::FromRaw(words[0], words[1]); }
    };

    class Iterator {
    public:
        Iterator() = default;
        explicit Iterator(const MoveTimeline* timeline) : mTimeline(timeline) { Reset(); }

        void Reset() { JumpToEvent(0); }
        void JumpToEvent(int index) {
            mIndex = index;
            mOffset = 0;
        }

        int32_t GetIndex() const { return mIndex; }
        int32_t GetOffset() const { return mOffset; }
        const MoveTimeline* GetTimeline() const { return mTimeline; }

        int32_t GetTime() const;
        bool IsPastEnd() const;
        bool IsBeforeStart() const { return mIndex < 0; }
        bool IsValid() const { return mTimeline != nullptr && !IsPastEnd() && !IsBeforeStart(); }

        bool GetEvent(Event* out) const;
        bool AtEvent() const { return AtType(-1); }
        bool AtIdle() const { return AtType(kIdle); }
        bool AtSequenceTrigger() const { return AtType(kSequenceTrigger); }
        bool AtSequenceBegin() const { return AtType(kSequenceBegin); }
        bool AtSequenceComplete() const { return AtType(kSequenceComplete); }
        bool AtGroovy() const { return AtType(kGroovy); }
        bool AtSwing() const { return AtType(kSwing); }
        bool AtDisplacement() const { return AtType(kDisplacement); }
        bool AtBumpDisplacement() const { return AtType(kBumpDisplacement); }
        bool AtFlourish() const { return AtType(kFlourish); }

        Sequence GetSequence() const;
        GroovyMove GetGroovy() const;
        SwingMove GetSwing() const;
        DisplacementMove GetDisplacement() const;
        DisplacementMove GetBumpDisplacement() const;
        FlourishMove GetFlourish() const;

        void MoveTo(int32_t time);
        bool MoveToNextEvent(const Iterator& limit);
        bool MoveToNextEvent(int32_t limitTime);
        bool MoveToPreviousEvent(const Iterator& limit);
        bool MoveToPreviousEvent(int32_t limitTime);

        // The length in ms of the song beat in force at the iterator's time.
        float GetSongBeatLength() const;

    private:
        // -1 asks for any event.
        bool AtType(int64_t type) const;
        const Event* EventHere() const;

        int32_t mIndex = -1;
        int32_t mOffset = 0;
        const MoveTimeline* mTimeline = nullptr;
    };

    MoveTimeline();
    MoveTimeline(const t2Vector& targetStart, const t2Vector& dancerStart, bool large);
    MoveTimeline(const MoveTimeline&) = delete;
    MoveTimeline& operator=(const MoveTimeline&) = delete;

    void Reset(const t2Vector& targetStart, const t2Vector& dancerStart);
    void SetType(tTimelineType type) { m_type = type; }
    bool IsMirrored() const { return m_type == kTimelineMirrored; }

    bool AddIdle(int time);
    bool AddSequenceTrigger(const Sequence& sequence, int time);
    bool AddSequenceBegin(const Sequence& sequence, int time);
    bool AddSequenceEnd(int time);
    bool AddSequenceComplete(int time);
    bool AddGroovy(const GroovyMove& move, int time);
    bool AddSwing(const SwingMove& move, int time);
    bool AddDisplacement(const DisplacementMove& move, int time);
    bool AddBumpDisplacement(const DisplacementMove& move, int time);
    bool AddFlourish(const FlourishMove& move, int time);
    // Appends; a full timeline refuses the event (false).
    bool AddEvent(const Event& event);
    // Appends a copy of the event the iterator stands at; nothing when it
    // stands at none.
    bool AddEventLike(const Iterator& it);
    bool IsNearlyFull() const;
    Iterator GetIterator() const { return Iterator(this); }

    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }
    // The event at an index, null outside 0..count-1.
    const Event* GetEventAt(int index) const;

    t2Vector m_targetStartPos;
    t2Vector m_dancerStartPos;
    DanceStyle m_danceStyle = kDanceStylePop;
    tTimelineType m_type = kTimelineNormal;

private:
    bool AddTyped(eEventType type, const Event& payload, int time);

    std::unique_ptr<Event[]> m_events;
    int32_t m_count = 0;
    int32_t m_capacity = kSmallCapacity;
};
