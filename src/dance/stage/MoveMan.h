#pragma once

// The per-dancer hub of the dance game, one for each of the two dancer
// slots: the dancer's choreography, the target timeline (what the dancer is
// asked to do now) and the player timeline (what the dancer did), the query
// that grades one against the other, the step hint, the stage spotlight and
// the glue sabotage. Once per frame it advances the query to the song time,
// plays cues and copies due choreography events into the target, holding
// back each combo until a scorer approves it.

#include <cstdint>

#include "core/math/Vector2.h"
#include "core/message/SabotageType.h"
#include "dance/moves/MoveQuery.h"
#include "dance/moves/MoveTimeline.h"
#include "dance/moves/MoveTypes.h"
#include "dance/stage/GlueObject.h"
#include "dance/stage/Spotlight.h"
#include "gamedata/backend/BETypes.h"

class cStage;
struct SabotageMsg;

class MoveMan {
public:
    static constexpr int kDancers = 2;
    // The glue sabotage's kind in SabotageMsg.
    static constexpr int32_t kGlueSabotage = kSabotageGlue;
    // Groovy cues are due this long before the music reaches the move.
    static constexpr int32_t kCueLeadMs = 300;

    // Builds the managers of dancers 0 and 1 (the old ones are destroyed).
    static void Create(tBEGameType gameType);
    static void Destroy();
    // Null before Create and after Destroy.
    static MoveMan* Get(eDancer dancer);
    static bool CanGet(eDancer dancer);

    // Start positions and choreographies for dancers 0 .. n - 1, from the
    // choreography index's active choreography when it is loaded.
    static void LoadInitialPositionsFromActiveChoreography(int n, tTimelineType type);
    static void LoadOneInitialPositionFromActiveChoreography(eDancer dancer, tTimelineType type);
    static void LoadChoreography(int n, tTimelineType type);
    static void LoadOneChoreography(eDancer dancer, tTimelineType type);
    static void LoadDefaultInitialPositions(int n);
    void LoadOneDefaultInitialPosition(const t2Vector& cell);
    static void StartImprovisedMode(int n, DanceStyle style, const t2Vector* cells);
    static void StartAuditionMode(int n, DanceStyle style, const t2Vector* cells);

    // The frame's update of the managers of the active dancers.
    static void Update();
    // One manager's update to song time `time` (ms).
    void Update(int32_t time);

    // The dancer's own moves, at now.
    void AddIdle();
    void AddSwing(const SwingMove& swing);
    void AddBumpDisplacement(const DisplacementMove& move);
    void AddSequenceEnd();
    void AddFlourish(const FlourishMove& flourish);
    void AddGroovyToPlayer(const GroovyMove& groovy);
    void AddGroovy(const GroovyMove& groovy);
    void AddDisplacement(const DisplacementMove& move);
    void AddSequenceBegin(const Sequence& sequence);
    // The target set directly (improvised and audition modes, practice, tutorial).
    void AddGroovyToTarget(const GroovyMove& groovy, float delay);
    void AddDisplacementToTarget(const DisplacementMove& move, float delay);
    void AddSequenceTrigger(const Sequence& sequence, float delay);

    t2Vector GetInitialDancerPosition() const { return m_targetTimeline.m_dancerStartPos; }
    bool IsTimelineNearlyFull() const;
    bool DoesBeatExist(int n) const;
    int32_t GetClosestBeatTime() const;
    MoveTimeline::Iterator GetUpcomingUnapprovedChorTrigger() const;
    void AllowSequenceTrigger();
    bool IsGlued() const;
    void EscapeFromGlue() { disableGlueSabotage(); }

    eDancer GetDancer() const { return m_dancer; }
    tBEGameType GetGameType() const { return m_gameType; }
    MoveQuery& GetQuery() { return m_query; }
    const MoveQuery& GetQuery() const { return m_query; }
    MoveTimeline& GetPlayerTimeline() { return m_playerTimeline; }
    MoveTimeline& GetTargetTimeline() { return m_targetTimeline; }
    MoveTimeline& GetChoreography() { return m_choreography; }
    const t2Vector& GetMoveHint() const { return m_moveHint; }
    DanceStyle GetDanceStyle() const { return m_playerTimeline.m_danceStyle; }
    bool IsImprovised() const { return m_improvised; }
    bool IsAudition() const { return m_audition; }
    bool IsChoreoLoaded() const { return m_choreoLoaded; }
    Spotlight& GetSpotlight() { return m_spotlight; }
    GlueObject& GetGlue() { return m_glue; }
    bool IsGlueActive() const { return m_glued; }
    const t2Vector& GetGlueCell() const { return m_glueCell; }
    void SetForceSpotlight(bool force) { m_forceSpotlight = force; }

    static cStage* mStage;

    MoveMan(eDancer dancer, tBEGameType gameType);
    MoveMan(const MoveMan&) = delete;
    MoveMan& operator=(const MoveMan&) = delete;

private:
    static MoveMan* sMoveMen[kDancers];

    void UpdatePositions(int32_t time);
    void UpdateTarget(int32_t time);
    void UpdateCues(int32_t time);
    void enableGlueSabotage(const SabotageMsg& message);
    void disableGlueSabotage();
    void StartMode(DanceStyle style, const t2Vector& cell, bool improvised);
    // Now, or the closest beat's time outside practice: where moves of the
    // dancer's own go on the target.
    int32_t TargetPlacementTime() const;
    int32_t Now() const { return m_query.m_playerIt.GetTime(); }
    bool ModeFeedsTarget() const { return m_improvised || m_audition; }

    eDancer m_dancer;
    tBEGameType m_gameType;
    MoveTimeline m_playerTimeline;
    bool m_choreoLoaded = false;
    MoveTimeline m_choreography;
    MoveTimeline m_targetTimeline;
    MoveTimeline::Iterator m_approvalIt;
    MoveQuery m_query;
    MoveTimeline::Iterator m_cueIt;
    // The groovy cue played last, so that each cue plays once.
    int32_t m_cuedIndex = -1;
    MoveTimeline::Iterator m_displacementCueIt;
    t2Vector m_moveHint{0.0f, 0.0f};
    Spotlight m_spotlight;
    GlueObject m_glue;
    bool m_glued = false;
    float m_glueStart = 0.0f;
    float m_glueEnd = 0.0f;
    int32_t m_glueEventIndex = -1;
    t2Vector m_glueOffset{0.0f, 0.0f};
    t2Vector m_glueCell{0.0f, 0.0f};
    bool m_noCues;
    bool m_improvised = false;
    bool m_audition = false;
    bool m_forceSpotlight = false;
};
