/*
 * Builds and destroys the two dancer managers, loads their start positions and choreographies, and
 * turns calls from the dance control into events on the player and target timelines. The start
 * positions have to be loaded before the choreography, because only the former resets the
 * timelines and the query. Moves are stamped with the time of the query's player iterator, which
 * the frame update advances, so moves added between two updates share one time. Combos of the
 * choreography pass through the approval iterator, which the frame update parks on a trigger until
 * it is allowed or its time passes.
 */
#include "dance/stage/MoveMan.h"

#include <algorithm>
#include <cstdint>

#include "dance/moves/ChoreoFileHandler.h"
#include "dance/moves/move_services.h"
#include "dance/stage/Stage.h"
#include "dance/stage/dance_stage_host.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/saves/ChoreoManager.h"

namespace {

constexpr int32_t kPracticeGameType = 17;
// A combo's completion lies this many beats after its begin is placed.
constexpr int kSequenceCompleteBeats = 14;
// Lead-in from a trigger to its combo: one beat with the short lead-in, else eight.
constexpr int kShortLeadInBeats = 1;
constexpr int kLongLeadInBeats = 8;

// Only dancer 0 of a practice game gets the large timelines. The game type comes in as an
// argument, whereas InPractice reads the global one.
bool LargeTimelines(tBEGameType gameType, eDancer dancer) {
    return static_cast<int32_t>(gameType) == kPracticeGameType && dancer == 0;
}

bool InPractice() {
    return static_cast<int32_t>(cCommonBE::Data.gameType) == kPracticeGameType;
}

// Seconds to milliseconds, so 0.5 becomes 500; a huge delay saturates instead of overflowing.
int32_t DelayMs(float delay) {
    return SaturateToInt(1000.0f * delay);
}

// The sum is formed in 64 bits because signed 32-bit overflow is undefined; INT32_MAX plus 500
// stays INT32_MAX.
int32_t AddClamped(int32_t a, int32_t b) {
    const int64_t sum = int64_t{a} + int64_t{b};
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

int32_t BeatTime(int beat) {
    return BeatToTimelineMs(SongBeats(), beat);
}

// A negative time is raised to 0 first, since the cast to unsigned would otherwise turn it into a
// very late one.
int BeatAt(int32_t time) {
    return SongBeats().getBeatNumber(static_cast<uint32_t>(std::max(time, 0)));
}

// The active choreography's record when the index has one loaded.
const uint8_t* ActiveChoreographyRecord() {
    const ChoreoManager* manager = ChoreoManager::instance;
    if (manager == nullptr || !manager->mActive.loaded || manager->mActive.record == nullptr) {
        return nullptr;
    }
    return manager->mActive.record;
}

}  // namespace

MoveMan* MoveMan::sMoveMen[kDancers] = {nullptr, nullptr};
cStage* MoveMan::mStage = nullptr;

// The iterators and the query are bound to this object's own timelines, so the timelines must stay
// declared before them in the class: members are built in declaration order. Cue sounds are off
// for game types without the dance bits.
MoveMan::MoveMan(eDancer dancer, tBEGameType gameType)
    : m_dancer(dancer),
      m_gameType(gameType),
      m_playerTimeline(t2Vector(0.0f, 0.0f), t2Vector(0.0f, 0.0f),
                       LargeTimelines(gameType, dancer)),
      m_choreography(t2Vector(0.0f, 0.0f), t2Vector(0.0f, 0.0f), false),
      m_targetTimeline(t2Vector(0.0f, 0.0f), t2Vector(0.0f, 0.0f),
                       LargeTimelines(gameType, dancer)),
      m_approvalIt(&m_choreography),
      m_query(m_playerTimeline, m_targetTimeline),
      m_cueIt(&m_choreography),
      m_displacementCueIt(&m_choreography),
      m_spotlight(dancer, gameType),
      m_noCues((static_cast<int32_t>(gameType) & kGameTypeDance) == 0) {}

// Destroying first lets Create be called again without a leak, but pointers obtained earlier from
// Get are then dangling.
void MoveMan::Create(tBEGameType gameType) {
    Destroy();
    for (int i = 0; i < kDancers; ++i) {
        sMoveMen[i] = new MoveMan(static_cast<eDancer>(i), gameType);
    }
}

void MoveMan::Destroy() {
    for (MoveMan*& manager : sMoveMen) {
        delete manager;
        manager = nullptr;
    }
}

MoveMan* MoveMan::Get(eDancer dancer) {
    // The range check lets callers pass an out-of-range dancer such as -1 and get null.
    return dancer >= 0 && dancer < kDancers ? sMoveMen[dancer] : nullptr;
}

bool MoveMan::CanGet(eDancer dancer) {
    return Get(dancer) != nullptr;
}

void MoveMan::LoadInitialPositionsFromActiveChoreography(int n, tTimelineType type) {
    for (int i = 0; i < std::min(n, kDancers); ++i) {
        LoadOneInitialPositionFromActiveChoreography(static_cast<eDancer>(i), type);
    }
}

void MoveMan::LoadOneInitialPositionFromActiveChoreography(eDancer dancer, tTimelineType type) {
    MoveMan* manager = Get(dancer);
    const uint8_t* record = ActiveChoreographyRecord();
    if (manager == nullptr || record == nullptr) {
        return;
    }
    manager->m_choreography.SetType(type);
    // A header-only parse is enough here, as just the two start positions are read back. The query
    // is reset last, once both timelines it works on have their new starts.
    ChoreoFileHandler(&manager->m_choreography, dancer, kParseHeaderOnly)
        .LoadFromBuffer(record, ChoreoManager::kRecordSize);
    const t2Vector target = manager->m_choreography.m_targetStartPos;
    const t2Vector start = manager->m_choreography.m_dancerStartPos;
    manager->m_playerTimeline.Reset(target, start);
    manager->m_targetTimeline.Reset(target, start);
    manager->m_query.Reset();
}

void MoveMan::LoadChoreography(int n, tTimelineType type) {
    for (int i = 0; i < std::min(n, kDancers); ++i) {
        LoadOneChoreography(static_cast<eDancer>(i), type);
    }
}

void MoveMan::LoadOneChoreography(eDancer dancer, tTimelineType type) {
    MoveMan* manager = Get(dancer);
    if (manager == nullptr) {
        return;
    }
    // Without an active record the choreography keeps its events; the iterators below are rebuilt
    // either way and start over on whatever it holds.
    if (const uint8_t* record = ActiveChoreographyRecord()) {
        manager->m_choreography.SetType(type);
        ChoreoFileHandler(&manager->m_choreography, dancer, kParseEverything)
            .LoadFromBuffer(record, ChoreoManager::kRecordSize);
    }
    // The start positions were loaded first; the player and target timelines
    // and the query keep them.
    manager->m_cueIt = MoveTimeline::Iterator(&manager->m_choreography);
    // If the old index stayed, a groovy move with the same index in the new choreography would
    // count as already played and be silent.
    manager->m_cuedIndex = -1;
    manager->m_displacementCueIt = MoveTimeline::Iterator(&manager->m_choreography);
    manager->m_approvalIt = MoveTimeline::Iterator(&manager->m_choreography);
    manager->m_spotlight.Reset();
    manager->m_glue.Reset();
    manager->m_choreoLoaded = true;
    // The two timelines are not parsed from the record, so the style has to be handed over;
    // GetDanceStyle reads it from the player timeline.
    manager->m_playerTimeline.m_danceStyle = manager->m_choreography.m_danceStyle;
    manager->m_targetTimeline.m_danceStyle = manager->m_choreography.m_danceStyle;
}

// Counts other than 1 and 2 change nothing.
void MoveMan::LoadDefaultInitialPositions(int n) {
    if (n == 1) {
        if (MoveMan* manager = Get(static_cast<eDancer>(0))) {
            manager->LoadOneDefaultInitialPosition(cStage::getDancerDefaultInitialPositionSingle());
        }
    } else if (n == 2) {
        if (MoveMan* manager = Get(static_cast<eDancer>(0))) {
            manager->LoadOneDefaultInitialPosition(cStage::getDancerDefaultInitialPositionMulti1());
        }
        if (MoveMan* manager = Get(static_cast<eDancer>(1))) {
            manager->LoadOneDefaultInitialPosition(cStage::getDancerDefaultInitialPositionMulti2());
        }
    }
}

// One cell serves as both target start and dancer start, so the dancer begins exactly on target.
void MoveMan::LoadOneDefaultInitialPosition(const t2Vector& cell) {
    m_playerTimeline.Reset(cell, cell);
    m_targetTimeline.Reset(cell, cell);
    m_query.Reset();
}

// Improvised and audition exclude each other. The query holds its own copies of both flags, which
// must change together with these.
void MoveMan::StartMode(DanceStyle style, const t2Vector& cell, bool improvised) {
    m_playerTimeline.Reset(cell, cell);
    m_targetTimeline.Reset(cell, cell);
    m_playerTimeline.m_danceStyle = style;
    m_targetTimeline.m_danceStyle = style;
    m_improvised = improvised;
    m_audition = !improvised;
    m_query.m_improvised = m_improvised;
    m_query.m_audition = m_audition;
}

void MoveMan::StartImprovisedMode(int n, DanceStyle style, const t2Vector* cells) {
    for (int i = 0; i < std::min(n, kDancers) && cells != nullptr; ++i) {
        if (MoveMan* manager = Get(static_cast<eDancer>(i))) {
            manager->StartMode(style, cells[i], true);
        }
    }
}

void MoveMan::StartAuditionMode(int n, DanceStyle style, const t2Vector* cells) {
    for (int i = 0; i < std::min(n, kDancers) && cells != nullptr; ++i) {
        if (MoveMan* manager = Get(static_cast<eDancer>(i))) {
            manager->StartMode(style, cells[i], false);
        }
    }
}

// One nearly full timeline blocks additions to both, so a move meant for the two is not recorded
// on just one of them.
bool MoveMan::IsTimelineNearlyFull() const {
    return m_playerTimeline.IsNearlyFull() || m_targetTimeline.IsNearlyFull();
}

// Beats count from 0: with 100 beats and beat 98 playing, n = 1 gives 99 and exists, n = 2 gives
// 100 and does not. The 64-bit sum keeps a large n from overflowing.
bool MoveMan::DoesBeatExist(int n) const {
    const int64_t beat = int64_t{BeatAt(Now())} + n;
    return beat <= int64_t{SongBeats().getNumBeats()} - 1;
}

// Going to a beat number and back snaps the current time onto the beat grid.
int32_t MoveMan::GetClosestBeatTime() const {
    return BeatTime(BeatAt(Now()));
}

int32_t MoveMan::TargetPlacementTime() const {
    return InPractice() ? Now() : GetClosestBeatTime();
}

// The dance control adds moves every frame; once a timeline is nearly full
// the moves are dropped rather than handed to a timeline that would refuse
// them one by one.
void MoveMan::AddIdle() {
    if (!IsTimelineNearlyFull()) {
        m_playerTimeline.AddIdle(Now());
    }
}

void MoveMan::AddSwing(const SwingMove& swing) {
    if (!IsTimelineNearlyFull()) {
        m_playerTimeline.AddSwing(swing, Now());
    }
}

void MoveMan::AddBumpDisplacement(const DisplacementMove& move) {
    if (!IsTimelineNearlyFull()) {
        m_playerTimeline.AddBumpDisplacement(move, Now());
    }
}

void MoveMan::AddSequenceEnd() {
    if (!IsTimelineNearlyFull()) {
        m_playerTimeline.AddSequenceEnd(Now());
    }
}

void MoveMan::AddFlourish(const FlourishMove& flourish) {
    if (!IsTimelineNearlyFull()) {
        m_playerTimeline.AddFlourish(flourish, Now());
    }
}

// Unlike AddGroovy, this leaves the target alone even in improvised mode.
void MoveMan::AddGroovyToPlayer(const GroovyMove& groovy) {
    if (!IsTimelineNearlyFull()) {
        m_playerTimeline.AddGroovy(groovy, Now());
    }
}

void MoveMan::AddGroovy(const GroovyMove& groovy) {
    if (IsTimelineNearlyFull()) {
        return;
    }
    m_playerTimeline.AddGroovy(groovy, Now());
    // An improvising dancer also writes the target: the player timeline gets the exact time, the
    // target the placement time, which outside practice lies on a beat.
    if (m_improvised) {
        m_targetTimeline.AddGroovy(groovy, TargetPlacementTime());
    }
}

void MoveMan::AddDisplacement(const DisplacementMove& move) {
    if (IsTimelineNearlyFull()) {
        return;
    }
    m_playerTimeline.AddDisplacement(move, Now());
    if (m_improvised) {
        m_targetTimeline.AddDisplacement(move, TargetPlacementTime());
    }
}

void MoveMan::AddSequenceBegin(const Sequence& sequence) {
    if (IsTimelineNearlyFull()) {
        return;
    }
    m_playerTimeline.AddSequenceBegin(sequence, Now());
    // Both improvised and audition mode expect the combo to be finished. Placed at beat 20, its
    // completion goes to beat 34.
    if (ModeFeedsTarget()) {
        const int beat = BeatAt(TargetPlacementTime()) + kSequenceCompleteBeats;
        m_targetTimeline.AddSequenceComplete(BeatTime(beat));
    }
}

// The delay counts from the exact current time, without the snap to a beat that
// AddDisplacementToTarget applies outside practice. At 10000 ms a delay of 0.5 gives 10500.
void MoveMan::AddGroovyToTarget(const GroovyMove& groovy, float delay) {
    if (!IsTimelineNearlyFull()) {
        m_targetTimeline.AddGroovy(groovy, AddClamped(Now(), DelayMs(delay)));
    }
}

void MoveMan::AddDisplacementToTarget(const DisplacementMove& move, float delay) {
    if (!IsTimelineNearlyFull()) {
        m_targetTimeline.AddDisplacement(move, AddClamped(TargetPlacementTime(), DelayMs(delay)));
    }
}

// Outside improvised and audition mode nothing is added. The delayed trigger keeps its exact time,
// while the begin is put on a beat: a trigger in beat 12 has its begin at beat 13 with the short
// lead-in and at beat 20 otherwise.
void MoveMan::AddSequenceTrigger(const Sequence& sequence, float delay) {
    if (!ModeFeedsTarget() || IsTimelineNearlyFull()) {
        return;
    }
    const int32_t time = AddClamped(TargetPlacementTime(), DelayMs(delay));
    m_targetTimeline.AddSequenceTrigger(sequence, time);
    const int leadIn = sequence.m_shortLeadIn ? kShortLeadInBeats : kLongLeadInBeats;
    m_targetTimeline.AddSequenceBegin(sequence, BeatTime(BeatAt(time) + leadIn));
}

// Gives the trigger at which UpdateTarget is waiting, or an empty iterator when there is none to
// decide on yet.
MoveTimeline::Iterator MoveMan::GetUpcomingUnapprovedChorTrigger() const {
    if (!m_approvalIt.AtSequenceTrigger()) {
        return MoveTimeline::Iterator();
    }
    // Only once the dancer has caught up with everything copied so far.
    MoveTimeline::Iterator next = m_query.m_targetIt;
    // The step is tried on a copy, so the query's own position does not move. If it succeeds, the
    // target still holds events ahead of the dancer.
    if (next.MoveToNextEvent(MoveTimeline::kEndTime)) {
        return MoveTimeline::Iterator();
    }
    return m_approvalIt;
}

// Copies the waiting trigger and the event after it, the combo's begin, into the target. The
// iterator is left on that begin, which UpdateTarget passes over without copying, so it is not
// added twice. Only validity is checked here, so call this while the iterator stands on a trigger.
void MoveMan::AllowSequenceTrigger() {
    if (!m_approvalIt.IsValid()) {
        return;
    }
    m_targetTimeline.AddEventLike(m_approvalIt);
    m_approvalIt.MoveToNextEvent(MoveTimeline::kEndTime);
    m_targetTimeline.AddEventLike(m_approvalIt);
}

// Glue holds only after its start, in seconds of song time, and only while the dancer is on the
// glued cell. The end is not tested because the frame update clears m_glued once it has passed.
bool MoveMan::IsGlued() const {
    return m_glued && DanceStageHost().songTime() > m_glueStart &&
           m_query.m_playerPos == m_glueCell;
}
