#pragma once

// Compares what one dancer does (the player timeline) with what the dancer
// is asked to do (the target timeline): walks both in step once per frame,
// tracks the grid positions and the tempo of the dancer's groovy, answers
// the grading questions of the dance game and tells its listeners (the
// scorers) after each step. All times are song milliseconds; "now" is the
// target iterator's time.

#include <cstdint>
#include <memory>

#include "core/math/Vector2.h"
#include "dance/moves/MoveTimeline.h"

class MoveQuery;

class MoveListener {
public:
    MoveListener() = default;
    MoveListener(const MoveListener&) = delete;
    MoveListener& operator=(const MoveListener&) = delete;
    virtual ~MoveListener();
    // Called after each step of the query; `previousTimeMs` is the target
    // time before the step.
    virtual void updateMoves(int previousTimeMs) { (void)previousTimeMs; }

    // Unlinks from a previous query first; false when the query refused
    // the listener (it is then unlinked).
    bool linkToMoveQuery(MoveQuery& query);
    void unlinkFromMoveQuery();
    MoveQuery* GetMoveQuery() const { return mQuery; }

private:
    MoveQuery* mQuery = nullptr;
};

class MoveQuery {
public:
    using Iterator = MoveTimeline::Iterator;

    static constexpr int kMaxListeners = 10;

    enum eSwingStatus : int32_t {
        kSwingWaiting = 0,
        kSwingOpen = 1,
        kSwingRight = 2,
        kSwingWrong = 3,
    };
    enum eGroovyStatus : int32_t {
        kGroovyNone = 0,
        kGroovyGood = 1,
        kGroovyWrong = 2,
        kGroovyTooFast = 3,
        kGroovyTooSlow = 4,
        kGroovyFarOff = 5,
        kGroovyNoTarget = 6,
    };

    MoveQuery(const MoveTimeline& player, const MoveTimeline& target);
    ~MoveQuery();
    MoveQuery(const MoveQuery&) = delete;
    MoveQuery& operator=(const MoveQuery&) = delete;

    void Reset();
    bool MoveToNextEvent(int t);
    void MoveTo(int t);

    // False when all kMaxListeners places are taken.
    bool AddListener(MoveListener* listener);
    void RemoveListener(MoveListener* listener);
    int GetListenerCount() const { return m_listenerCount; }

    // Searches; an unbound iterator when nothing is found.
    Iterator GetCurrentSequenceIterator() const;
    Iterator GetCurrentTargetSequenceIterator() const;
    Iterator GetUpcomingSequenceBegin() const;
    Iterator GetUpcomingGroovy() const;
    GroovyMove GetOngoingPlayerGroovy() const;
    GroovyMove GetOngoingTargetGroovy() const;
    bool IsPlayerIdle() const;
    bool IsBeforeFirstMoveInSong() const;
    bool IsBetweenEndOfComboAndGroovy() const;
    bool IsInTransitionToGroovy() const;
    bool IsInTransitionToSequence() const;

    // Positions.
    bool IsInTargetPosition(const t2Vector& offset) const;
    Iterator GetNextReadyDisplacement() const;
    Iterator GetNextCloseByDisplacement() const;
    bool IsInOkPosition(const t2Vector& offset) const;
    t2Vector GetTargetPos(int eventIndex) const;
    DisplacementMove GetDisplacement(int eventIndex) const;

    // Combo timing over a player-timeline iterator at a sequence begin.
    int GetSwingSpacing(const Iterator& seqBegin) const;
    Iterator GetIteratorToSwing(const Iterator& seqBegin, int i, SwingMove* swing) const;
    int GetSwingTime(const Iterator& seqBegin, int i) const;
    int GetSwingRangeEndTime(const Iterator& seqBegin, int i) const;
    Iterator GetSwingInRange(const Iterator& from, const Iterator& to) const;
    eSwingStatus GetSwingStatus(const Iterator& seqBegin, int i) const;
    int BeatsToMs(float beats) const;

    // Tempo.
    eGroovyStatus GetGroovyStatus() const;
    static float TempoMinRangeForYellow(float bpm);
    void UpdateTempo(int previousTimeMs);
    void UpdatePos();

    int GetTempoCapacity() const { return m_tempoCapacity; }
    int GetTempoCount() const { return m_tempoCount; }

    Iterator m_playerIt;
    Iterator m_targetIt;
    const MoveTimeline* m_target;
    t2Vector m_playerPos;
    t2Vector m_targetPos;
    float m_playerGroovyVelocity = 0.0f;
    float m_playerTempo = 0.0f;
    bool m_improvised = false;
    bool m_audition = false;

private:
    // The first target event at or before now that is not a displacement.
    bool LatestTargetMoveType(uint32_t* type) const;
    // The start time of swing 0 and the spacing; false for a sequence
    // without swings.
    bool SwingGrid(const Iterator& seqBegin, int* firstStart, int* spacing) const;
    Iterator FindDisplacementWithin(int window) const;
    void PushTempo(float sample);

    int32_t m_tempoHead = 0;
    std::unique_ptr<float[]> m_tempoSamples;
    int32_t m_tempoCount = 0;
    int32_t m_tempoCapacity = 0;
    MoveListener* m_listeners[kMaxListeners] = {};
    int32_t m_listenerCount = 0;
};
