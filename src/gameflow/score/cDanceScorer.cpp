/*
 * Scores one dancer against the target choreography. Each updateMoves call turns the elapsed time
 * into beats, grades groovies and combo swings, and adds to the score. It then advances the
 * maximum that the choreography offers, feeds the flourish gauge, settles the stars and publishes
 * the meters. The steps share member state and depend on their order: the gauge step, for example,
 * reads the demo message whose forced star count the star step applies. Call setupMusicBasedInfo
 * after reset, since reset puts reference values in place of the song's own.
 */
#include "gameflow/score/cDanceScorer.h"

#include <algorithm>

#include "core/message/MsgBus.h"
#include "dance/moves/move_services.h"
#include "dance/stage/MoveMan.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/iGameEvent.h"
#include "gameflow/score/FlourishMan.h"
#include "gameflow/score/ScoringInfo.h"
#include "gameflow/score/score_links.h"

namespace {

constexpr int32_t kAuditionGameType = 9;
// Tested as a bit of the game type, unlike the audition type, which is compared whole; 9 does not
// contain this bit.
constexpr int32_t kCoopBit = 4;
// A combo takes this many beats from its trigger to its end: the window in
// which the maximum counts it, and the room the dance meters want left in
// the song before they urge the dancer to one.
constexpr int kSequenceBeats = 28;
// Beats of the dancer's own groovy before the meters say anything.
constexpr float kMeterSettleBeats = 3.0f;
// Groovy beats after a combo window before its alert is lifted.
constexpr float kAfterWindowGroovyBeats = 4.0f;
// Added to the combo maximum so that the combo meter stays quiet early in a song. At skill 1 with
// no combo yet, 200 / (progress * 1500) falls below 0.6 only after about 22% of the song and below
// 0.4 after a third.
constexpr float kSequenceMeterBase = 200.0f;

// The multiplier of the highest threshold the counter exceeds, 1.0 below all.
float VarietyMultiplier(float beats, const int32_t (&thresholds)[ScoringInfo::kVarietySteps],
                        const float (&multipliers)[ScoringInfo::kVarietySteps]) {
    float multiplier = 1.0f;
    // The loop runs to the end, so the last threshold exceeded wins. With the groovy row, 13 beats
    // passes 8 and 12 and gives 0.8319541, while exactly 8 beats still gives 1.0.
    for (int i = 0; i < ScoringInfo::kVarietySteps; ++i) {
        if (beats > static_cast<float>(thresholds[i])) {
            multiplier = multipliers[i];
        }
    }
    return multiplier;
}

// 2 past the alert beats, 1 past the warning beats, else 0.
int32_t MeterLevel(float beats, int32_t warning, int32_t alert) {
    // The alert is tested first because a count past it is past the warning too. Both limits are
    // exclusive: with 8 and 20, a count of 20 is still level 1.
    if (beats > static_cast<float>(alert)) {
        return 2;
    }
    return beats > static_cast<float>(warning) ? 1 : 0;
}

// A negative time is raised to 0 before the cast, since as an unsigned value it would become a
// huge time.
float BeatNumberAt(int32_t timeMs) {
    return static_cast<float>(
        SongBeats().getBeatNumber(static_cast<uint32_t>(std::max(timeMs, 0))));
}

}  // namespace

// The scoring info has to be set before the body runs, because reset reads its points from it. The
// qualified call names this class's reset explicitly.
cDanceScorer::cDanceScorer(int32_t player, FlourishMan* flourish, float initialMeter,
                           int32_t initialStars)
    : cScorer(player, flourish, initialMeter, initialStars), m_pScoringInfo(ScoringInfo::get()) {
    cDanceScorer::reset();
}

// Restores the state from before a song, the flourish gauge included. Negative beats and times
// mean "not set", and the forced star count uses -1 because 0 is a count that can be forced.
void cDanceScorer::reset() {
    cScorer::reset();
    m_stepBeats = 0.0f;
    m_currentSequence = MoveTimeline::Iterator();
    m_rightSwings = 0;
    m_wrongSwings = 0;
    m_swingIndex = 0;
    m_sequenceResult = 0;
    m_inSequence = false;
    m_sequenceCompleted = false;
    m_beatOk = true;
    m_idleBeats = 0.0f;
    m_beatsSincePlayerGroovy = 0.0f;
    m_beatsSincePlayerDisplacement = 0.0f;
    m_beatsSincePlayerGroovyInWindow = 0.0f;
    m_groovyPointsPerBeat = m_pScoringInfo->getGroovyPointsPerBeat(kReferenceBpm);
    m_groovyMultiplier = 1.0f;
    m_positionMultiplier = 1.0f;
    m_tempoMultiplier = 1.0f;
    m_choreographyLevel = m_skillLevel;
    m_validChoreographyPoints = SaturateToInt(
        m_pScoringInfo->getNbPointsForValidChoreography(m_choreographyLevel, kReferenceBeats));
    // Song time from 0 on lies past this end, so until setupMusicBasedInfo runs the maximum does
    // not grow, and the gauge is served only in a looping song.
    m_scoringEndTime = -1.0f;
    m_maxSequencePoints = 0.0f;
    m_groovyVarietyMultiplier = 1.0f;
    m_displacementVarietyMultiplier = 1.0f;
    m_beatsSinceTargetGroovy = 0.0f;
    m_beatsSinceTargetDisplacement = 0.0f;
    m_targetGroovyRunning = false;
    m_inSequenceWindow = false;
    m_afterSequenceWindow = false;
    m_upcomingSequence = Sequence();
    m_triggerBeat = -1.0f;
    m_windowEndBeat = -1.0f;
    m_gaugeStartTime = -1;
    // Starting one beat below zero gives the dancer a beat of grace: the counts since the last
    // groovy and displacement do not age until this reaches 0.
    m_beatCounter = -1.0f;
    m_forcedCanTrigger = false;
    m_forcedOnFire = false;
    m_forcedStars = -1;
    if (m_pFlourish != nullptr) {
        m_pFlourish->Reset();
    }
}

// Replaces the reference values with those of the current song, so the song's beats must be
// available. Scoring ends at the last beat, whose number is one less than the count, and the time
// is kept in seconds to compare with the song time.
void cDanceScorer::setupMusicBasedInfo() {
    const iSongBeats& beats = SongBeats();
    m_groovyPointsPerBeat = m_pScoringInfo->getGroovyPointsPerBeat(beats.BPM());
    m_validChoreographyPoints = SaturateToInt(
        m_pScoringInfo->getNbPointsForValidChoreography(m_choreographyLevel, beats.getNumBeats()));
    m_scoringEndTime = beats.BeatNumberToMs(beats.getNumBeats() - 1) / 1000.0f;
}

// Only the points needed for a valid choreography depend on this level; the groovy rate and the
// scoring end follow from the song and stay as they are.
void cDanceScorer::setEditedChoreographyLevel(int32_t level) {
    m_choreographyLevel = level;
    m_validChoreographyPoints = SaturateToInt(m_pScoringInfo->getNbPointsForValidChoreography(
        m_choreographyLevel, SongBeats().getNumBeats()));
}

// Returns false and leaves both outputs untouched unless a combo is held and its sequence is
// valid.
bool cDanceScorer::getSequencePoints(float& approved, float& perfect) const {
    if (!m_currentSequence.IsValid()) {
        return false;
    }
    const Sequence sequence = m_currentSequence.GetSequence();
    if (!sequence.IsValid()) {
        return false;
    }
    approved = static_cast<float>(m_pScoringInfo->approvedSequencePoints(sequence.GetLevel()));
    perfect = static_cast<float>(m_pScoringInfo->perfectSequencePoints(sequence.GetLevel()));
    return true;
}

bool cDanceScorer::getSequencePoints(const MoveTimeline::Iterator& sequenceBegin, float* approved,
                                     float* perfect) const {
    // The points are those of the combo this scorer is grading, which is the
    // one the dancer began.
    (void)sequenceBegin;
    // Both outputs are required; with either one null, nothing is written.
    if (approved == nullptr || perfect == nullptr) {
        return false;
    }
    return getSequencePoints(*approved, *perfect);
}

float cDanceScorer::approvalRatio(int32_t level) const {
    return m_pScoringInfo->sequenceApprovalRatio(level);
}

MoveMan* cDanceScorer::moveMan() const {
    return MoveMan::Get(static_cast<eDancer>(m_player));
}

// The dancer's move manager decides when there is one; otherwise the move query's flag does, and
// with neither the answer is false.
bool cDanceScorer::improvised() const {
    const MoveMan* manager = moveMan();
    if (manager != nullptr) {
        return manager->IsImprovised();
    }
    const MoveQuery* query = GetMoveQuery();
    return query != nullptr && query->m_improvised;
}

// A product, so a single zero factor, such as a wrong groovy, cancels the groovy points
// altogether. Both the score and the gauge use it; the maximum uses only the two variety factors.
float cDanceScorer::totalMultiplier() const {
    return m_groovyVarietyMultiplier * m_groovyMultiplier * m_displacementVarietyMultiplier *
           m_positionMultiplier * m_tempoMultiplier;
}

float cDanceScorer::perfectPointsOf(const Sequence& sequence) const {
    // A sequence naming no combo has no level: it is worth nothing rather
    // than the points of a level it does not have.
    if (!sequence.IsValid()) {
        return 0.0f;
    }
    return static_cast<float>(m_pScoringInfo->perfectSequencePoints(sequence.GetLevel()));
}

// Handles one step from previousTimeMs to the player iterator's current time, and does nothing
// without a move query.
void cDanceScorer::updateMoves(int previousTimeMs) {
    const MoveQuery* linked = GetMoveQuery();
    if (linked == nullptr) {
        return;
    }
    const MoveQuery& query = *linked;
    const bool improvisedMode = improvised();

    // 1. The step's length in beats.
    const float beatLength = query.m_playerIt.GetSongBeatLength();
    const float elapsed = static_cast<float>(query.m_playerIt.GetTime() - previousTimeMs);
    // A 250 ms step at 500 ms a beat is 0.5 beats. A beat length of 0 counts as no progress
    // instead of dividing by zero.
    m_stepBeats = beatLength > 0.0f ? elapsed / beatLength : 0.0f;

    // 2. Beats since the dancer's own groovy and step.
    if (m_beatCounter >= 0.0f) {
        m_beatsSincePlayerGroovy += m_stepBeats;
        m_beatsSincePlayerDisplacement += m_stepBeats;
    }
    if (query.m_playerIt.AtGroovy()) {
        m_beatsSincePlayerGroovy = 0.0f;
    } else if (query.m_playerIt.AtDisplacement()) {
        m_beatsSincePlayerDisplacement = 0.0f;
    }

    updateMultipliers(query, improvisedMode);
    updateSequenceApproval(query, improvisedMode);

    // 5. Entering a combo.
    if (!m_currentSequence.IsValid()) {
        // Looked up only while no combo is held. The iterator stays set after the last swing until
        // leaveSequence clears it, so a finished combo is not entered and graded a second time.
        const MoveTimeline::Iterator begin = query.GetCurrentSequenceIterator();
        if (begin.IsValid()) {
            m_currentSequence = begin;
            m_inSequence = true;
            m_rightSwings = 0;
            m_wrongSwings = 0;
            m_swingIndex = 0;
            m_sequenceResult = 0;
        }
    }

    // Swings come before leaving, because leaveSequence posts the result that this call sets and
    // then drops the combo.
    const int32_t swingPoints = scoreSwings(query);
    leaveSequence(query);

    // 8. The score.
    const float groovyPoints =
        query.GetOngoingPlayerGroovy().IsValid() ? m_groovyPointsPerBeat * m_stepBeats : 0.0f;
    // Swing and combo points go in whole; only groovy points are weighted. The variety factors
    // used here are those of the previous update, as updateMaximum runs afterwards.
    m_score += static_cast<float>(swingPoints) + totalMultiplier() * groovyPoints;

    // The gauge step comes before the stars because a demo message read there can force the star
    // count, and the meters come last because they read the new maximum and stars.
    updateMaximum(query, improvisedMode);
    updateFlourishGauge(query);
    updateStars(query);
    m_meter = std::clamp(m_meter, 0.0f, kMaxMeter);
    publishDanceMetersValues();
}

// Rebuilds the three performance factors on each update. Improvising leaves them all at 1, as
// there is no target to be measured against.
void cDanceScorer::updateMultipliers(const MoveQuery& query, bool improvisedMode) {
    m_groovyMultiplier = 1.0f;
    m_positionMultiplier = 1.0f;
    m_tempoMultiplier = 1.0f;
    if (improvisedMode) {
        return;
    }
    const MoveQuery::eGroovyStatus status = query.GetGroovyStatus();
    if (status == MoveQuery::kGroovyNoTarget) {
        m_groovyMultiplier *= kNoTargetGroovyWeight;
    } else if (status == MoveQuery::kGroovyWrong) {
        m_groovyMultiplier *= 0.0f;
    }
    if (!query.IsInOkPosition(t2Vector(0.0f, 0.0f))) {
        m_positionMultiplier *= kOffPositionWeight;
    }
    // The status holds one value at a time, so a tempo fault does not combine with the no-target
    // or wrong-groovy factor; the position factor can combine with any of them.
    if (status == MoveQuery::kGroovyTooFast || status == MoveQuery::kGroovyTooSlow ||
        status == MoveQuery::kGroovyFarOff) {
        m_tempoMultiplier = kTempoOffWeight;
    }
}

void cDanceScorer::updateSequenceApproval(const MoveQuery& query, bool improvisedMode) {
    if (!improvisedMode) {
        MoveMan* manager = moveMan();
        if (manager == nullptr) {
            return;
        }
        const MoveTimeline::Iterator trigger = manager->GetUpcomingUnapprovedChorTrigger();
        // With no trigger ahead, the trigger beat and combo found earlier stay in place for
        // updateMaximum.
        if (!trigger.IsValid()) {
            return;
        }
        // A combo costs a star to be offered; without one the choreography's
        // combo never reaches the target and the dancer cannot begin it.
        if (m_stars > 0) {
            manager->AllowSequenceTrigger();
        }
        // Recorded even when the dancer has no star, so the maximum still counts a combo that
        // could not be begun.
        m_triggerBeat = BeatNumberAt(trigger.GetTime());
        m_upcomingSequence = trigger.GetSequence();
        return;
    }
    // When improvising, the trigger is noted at the moment the target reaches it, and no star is
    // checked here.
    if (query.m_targetIt.AtSequenceTrigger()) {
        m_triggerBeat = BeatNumberAt(query.m_targetIt.GetTime());
        const MoveTimeline::Iterator target = query.GetCurrentTargetSequenceIterator();
        m_upcomingSequence = target.IsValid() ? target.GetSequence() : Sequence();
    }
}

// Judges at most one swing per update and returns the points earned in it. A swing that is neither
// right nor wrong yet leaves the index alone and is looked at again next time.
int32_t cDanceScorer::scoreSwings(const MoveQuery& query) {
    if (!m_inSequence) {
        return 0;
    }
    int32_t points = 0;
    const Sequence sequence = m_currentSequence.GetSequence();
    const int32_t swings = sequence.GetNumSwings();
    if (m_swingIndex < swings) {
        const MoveQuery::eSwingStatus status =
            query.GetSwingStatus(m_currentSequence, m_swingIndex);
        if (status == MoveQuery::kSwingRight) {
            ++m_swingIndex;
            ++m_rightSwings;
            points = kSwingPoints;
        } else if (status == MoveQuery::kSwingWrong) {
            ++m_swingIndex;
            ++m_wrongSwings;
        }
    }
    // Grading waits until the last swing is judged, which can happen in this same call.
    if (m_swingIndex < swings) {
        return points;
    }

    // The combo is over.
    if (!sequence.IsValid()) {
        // A begin naming no combo has no level to be graded at: it earns no
        // combo points and counts as no completed combo.
        m_sequenceResult = 0;
    } else {
        const int32_t level = sequence.GetLevel();
        // Three right swings of four make 0.75, enough at level 1, which asks for about 0.667, and
        // just enough at level 3, which asks for 0.75; level 5 asks for about 0.8.
        const float share = static_cast<float>(m_rightSwings) / static_cast<float>(swings);
        if (m_rightSwings == swings) {
            m_sequenceResult = 2;
            ++m_perfectSequences;
            // Perfect points replace the approved points rather than adding to them; in each
            // level's row they are twice as high.
            points += m_pScoringInfo->perfectSequencePoints(level);
        } else if (share >= m_pScoringInfo->sequenceApprovalRatio(level) &&
                   currentGameType() != kAuditionGameType) {
            // An audition does not reach this branch, so there a combo is either perfect or earns
            // no combo points.
            m_sequenceResult = 1;
            points += m_pScoringInfo->approvedSequencePoints(level);
        } else {
            m_sequenceResult = 0;
        }
        // Counts failed combos too, as long as the sequence is valid.
        ++m_completedSequences;
    }
    if (MoveMan* manager = moveMan()) {
        manager->AddSequenceEnd();
    }
    // Stops the swing scoring but keeps m_currentSequence, which leaveSequence still needs for its
    // message.
    m_inSequence = false;
    return points;
}

// Drops the held combo when the target reaches its completion, which may come some time after the
// last swing was judged. The result posted is 2 for perfect, 1 for approved and 0 for neither. The
// combo is dropped even when there is no message bus.
void cDanceScorer::leaveSequence(const MoveQuery& query) {
    if (!m_currentSequence.IsValid() || !query.m_targetIt.AtSequenceComplete()) {
        return;
    }
    if (cMsgBus* bus = cMsgBus::ms_instance) {
        const Sequence sequence = m_currentSequence.GetSequence();
        SequenceCompleteMsg msg;
        msg.mDancer = m_player;
        msg.mSequence.mFlag0 = sequence.m_chargeTag ? 1 : 0;
        msg.mSequence.mFlag1 = sequence.m_shortLeadIn ? 1 : 0;
        msg.mSequence.mId = sequence.GetId();
        msg.mSequence.mDancer = static_cast<int32_t>(sequence.GetDancer());
        msg.mResult = m_sequenceResult;
        bus->WriteMsg(msg);
    }
    m_currentSequence = MoveTimeline::Iterator();
}

// Both counts follow the target's moves, not the dancer's, so a monotonous choreography lowers the
// score and the maximum alike.
void cDanceScorer::updateVarietyMultipliers() {
    m_groovyVarietyMultiplier =
        VarietyMultiplier(m_beatsSinceTargetGroovy, m_pScoringInfo->mGroovyBeatThresholds,
                          m_pScoringInfo->mGroovyVarietyMultipliers);
    m_displacementVarietyMultiplier = VarietyMultiplier(
        m_beatsSinceTargetDisplacement, m_pScoringInfo->mDisplacementBeatThresholds,
        m_pScoringInfo->mDisplacementVarietyMultipliers);
}

void cDanceScorer::updateMaximum(const MoveQuery& query, bool improvisedMode) {
    // After the last beat the maximum is frozen, and so are the beat counter and the variety
    // factors.
    if (ScoreLinks().SongTimeSeconds(false) > m_scoringEndTime) {
        return;
    }
    m_beatCounter += m_stepBeats;
    m_beatsSincePlayerGroovyInWindow += m_stepBeats;
    if (query.m_playerIt.AtGroovy()) {
        m_beatsSincePlayerGroovyInWindow = 0.0f;
    }

    if (m_beatCounter >= 0.0f) {
        m_beatsSinceTargetGroovy += m_stepBeats;
        m_beatsSinceTargetDisplacement += m_stepBeats;
    }
    if (query.m_targetIt.AtGroovy()) {
        m_targetGroovyRunning = true;
        m_beatsSinceTargetGroovy = 0.0f;
    } else if (query.m_targetIt.AtDisplacement()) {
        m_beatsSinceTargetDisplacement = 0.0f;
    }
    // Two conditions lift the alert: the target has started a groovy since the window opened, and
    // at least four beats have passed since the dancer's own last one.
    if (m_targetGroovyRunning && m_afterSequenceWindow &&
        m_beatsSincePlayerGroovyInWindow >= kAfterWindowGroovyBeats) {
        m_afterSequenceWindow = false;
    }

    updateVarietyMultipliers();

    float sequenceMaximum = 0.0f;
    // Opens the combo window once the counter reaches the trigger: a trigger at beat 40 keeps it
    // open until beat 68. A set choreography is credited with the perfect points here, once; an
    // improvised one gets nothing yet.
    if (!m_inSequenceWindow && m_triggerBeat > 0.0f && m_triggerBeat <= m_beatCounter) {
        m_inSequenceWindow = true;
        // Groovy points stop adding to the maximum until the target's next groovy.
        m_targetGroovyRunning = false;
        m_windowEndBeat = m_beatCounter + static_cast<float>(kSequenceBeats);
        sequenceMaximum = improvisedMode ? 0.0f : perfectPointsOf(m_upcomingSequence);
    } else if (m_inSequenceWindow && m_windowEndBeat > 0.0f && m_windowEndBeat <= m_beatCounter) {
        m_inSequenceWindow = false;
        m_afterSequenceWindow = true;
        m_upcomingSequence = Sequence();
        // Without this the trigger, now in the past, would open the window again on the next
        // update.
        m_triggerBeat = -1.0f;
        m_windowEndBeat = -1.0f;
    } else if (m_inSequenceWindow && improvisedMode && query.m_playerIt.AtSequenceBegin()) {
        // In improvisation the combo counts towards the maximum only when the dancer really begins
        // it.
        sequenceMaximum = perfectPointsOf(m_upcomingSequence);
    }
    // Kept apart from the total as well, because the combo meter compares combo points alone.
    m_maxSequencePoints += sequenceMaximum;

    // The maximum assumes a flawless dancer, so position, tempo and groovy faults are left out.
    const float groovyMaximum = m_targetGroovyRunning ? m_groovyPointsPerBeat * m_stepBeats : 0.0f;
    m_maxScore += sequenceMaximum +
                  m_groovyVarietyMultiplier * m_displacementVarietyMultiplier * groovyMaximum;
}

// Turns the dancing into gauge changes. Triggering is switched off during a charge and after a
// flourish, and several events below switch it back on; while it is off, beats neither fill nor
// drain the gauge.
void cDanceScorer::updateFlourishGauge(const MoveQuery& query) {
    iScoreLinks& links = ScoreLinks();
    if (m_pFlourish == nullptr ||
        (!links.SongLoops() && links.SongTimeSeconds(false) >= m_scoringEndTime)) {
        return;
    }
    FlourishMan& gauge = *m_pFlourish;
    const bool targetGroovy = query.GetOngoingTargetGroovy().IsValid();

    // After a combo the gauge wakes up only when the target is in a groovy again.
    if (m_sequenceCompleted && !gauge.m_bTriggeringEnabled && targetGroovy) {
        gauge.m_bTriggeringEnabled = true;
        m_sequenceCompleted = false;
    }

    if ((query.IsBeforeFirstMoveInSong() || query.IsBetweenEndOfComboAndGroovy()) &&
        m_gaugeStartTime == -1) {
        // The start time is fixed once, from the groovy ahead plus a delay, so the dancer is not
        // judged right at its beginning. With no groovy ahead it stays -1 and is tried again on
        // the next update.
        const MoveTimeline::Iterator upcoming = query.GetUpcomingGroovy();
        if (upcoming.IsValid()) {
            m_gaugeStartTime = upcoming.GetTime() + kGaugeStartDelayMs;
        }
    }

    const cMsgBus* bus = cMsgBus::ms_instance;
    if (gauge.m_bTriggeringEnabled && m_gaugeStartTime != -1 &&
        query.m_playerIt.GetTime() >= m_gaugeStartTime) {
        if (targetGroovy) {
            // While a flourish can be triggered, a missed groovy does not spoil the beat.
            if (!gauge.CanTriggerFlourish()) {
                const MoveQuery::eGroovyStatus status = query.GetGroovyStatus();
                if (status == MoveQuery::kGroovyNone || status == MoveQuery::kGroovyWrong) {
                    // Stays false until the beat message arrives, so one bad update spoils the
                    // whole beat.
                    m_beatOk = false;
                }
            }
            if (bus != nullptr && bus->ReadFrameMsg<sBeatMsg>() != nullptr) {
                if (m_beatOk) {
                    // Adds a full beat's points at once: about 50 points out of 550 is 0.09 of a
                    // unit, so some eleven clean beats fill it.
                    gauge.IncreaseGauge(m_groovyPointsPerBeat, totalMultiplier());
                } else {
                    gauge.DecreaseGauge();
                }
                m_beatOk = true;
            }
        } else if (query.IsPlayerIdle()) {
            m_idleBeats += m_stepBeats;
            if (m_idleBeats >= kIdleBeatsBeforeDrop) {
                gauge.DecreaseGauge();
            }
        }
    }

    // A new idle starts its count from zero.
    if (query.m_playerIt.AtIdle()) {
        m_idleBeats = 0.0f;
    }

    if (query.m_playerIt.AtFlourish()) {
        const bool coop = (currentGameType() & kCoopBit) != 0;
        // In a coop game the sound is played for this player; otherwise -1 is passed.
        links.PlaySingleSound(kFlourishSound, coop ? m_player : -1);
        gauge.LevelUp();
        gauge.m_bFlourished = true;
        // Stays off until a completion message for this dancer, or one of the other events handled
        // here, turns it back on.
        gauge.m_bTriggeringEnabled = false;
        gauge.m_triggerCounterEndTime = FlourishMan::TRIGGER_COUNTER_END_TIME_DEFAULT;
    }

    if (bus != nullptr) {
        for (const auto* m = bus->ReadFrameMsg<FlourishTriggerCompleteMsg>(); m != nullptr;
             m = bus->NextReadFrameMsg(m)) {
            if (m->mDancer == m_player) {
                gauge.m_bTriggeringEnabled = true;
            }
        }
        for (const auto* m = bus->ReadFrameMsg<ChargeMsg>(); m != nullptr;
             m = bus->NextReadFrameMsg(m)) {
            if (m->mDancer != m_player) {
                continue;
            }
            if (m->mEnded == 0) {
                // A charge holds the gauge still.
                if (gauge.m_bTriggeringEnabled) {
                    gauge.m_bTriggeringEnabled = false;
                    gauge.m_triggerCounterEndTime = FlourishMan::TRIGGER_COUNTER_END_TIME_DEFAULT;
                }
            } else if (m->mSuccess == 0) {
                // A failed charge gives the gauge back at once.
                gauge.m_bTriggeringEnabled = true;
            } else {
                // After a successful charge the combo follows: triggering stays off, and the start
                // time is worked out afresh from the groovy after it.
                m_gaugeStartTime = -1;
            }
        }
        for (const auto* m = bus->ReadFrameMsg<SequenceCompleteMsg>(); m != nullptr;
             m = bus->NextReadFrameMsg(m)) {
            if (m->mDancer == m_player) {
                m_sequenceCompleted = true;
            }
        }
    }

    if (gauge.m_bTriggeringEnabled) {
        gauge.Update();
    }
    // Sent before the demo is applied, so what a demo forces shows in the status from the next
    // update on.
    gauge.SendStatusMessage();
    applyFlourishDemo();
}

// Relies on the caller having checked m_pFlourish. The forced flags outlast the message and are
// applied again on each call, because the normal gauge rules would otherwise move the gauge away
// from the forced state. They last until another demo message or a reset.
void cDanceScorer::applyFlourishDemo() {
    FlourishMan& gauge = *m_pFlourish;
    const cMsgBus* bus = cMsgBus::ms_instance;
    if (const FlourishDemoMsg* demo =
            bus != nullptr ? bus->ReadFrameMsg<FlourishDemoMsg>() : nullptr) {
        if (demo->mResetGauge != 0 || demo->mForceFirstStar != 0) {
            gauge.Reset();
            gauge.m_bTriggeringEnabled = false;
            gauge.m_triggerCounterEndTime = FlourishMan::TRIGGER_COUNTER_END_TIME_DEFAULT;
        }
        m_forcedCanTrigger = demo->mForceTriggerable != 0;
        m_forcedOnFire = demo->mForceFirstStar != 0;
        // A negative value switches the forced star count off.
        m_forcedStars = demo->mValue;
    }
    if (m_forcedCanTrigger) {
        gauge.ForceCanTriggerFlourish();
    }
    if (m_forcedOnFire) {
        // Runs second, so when both are forced, on fire wins and the triggerable flag is cleared.
        gauge.ForceOnFire();
    }
}

void cDanceScorer::updateStars(const MoveQuery& query) {
    if (query.m_playerIt.AtFlourish()) {
        const int32_t level = query.m_playerIt.GetFlourish().GetLevel();
        if (level >= 0 && level <= 2) {
            // Flourish levels 0, 1 and 2 earn 1, 2 and 3 stars; other levels earn none.
            m_stars += level + 1;
        }
    }
    // Worked out in 64 bits so that a large loss cannot overflow before the clamp: 2 stars less 5
    // is -3, which becomes 0.
    int64_t stars = m_stars;
    if (const cMsgBus* bus = cMsgBus::ms_instance) {
        for (const auto* m = bus->ReadFrameMsg<StarLossMsg>(); m != nullptr;
             m = bus->NextReadFrameMsg(m)) {
            if (m->mPlayer == m_player) {
                stars -= m->mStarsLost;
                // Only the first loss message for this player is applied.
                break;
            }
        }
    }
    m_stars = static_cast<int32_t>(std::clamp<int64_t>(stars, 0, kMaxStars));
    // Comes after the clamp, so a forced count replaces whatever was earned or lost.
    if (m_forcedStars >= 0) {
        m_stars = m_forcedStars;
    }
}

void cDanceScorer::publishDanceMetersValues() {
    iScoreLinks& links = ScoreLinks();
    const float length = links.SongLengthSeconds();
    // An unknown or zero song length counts as no progress, which also keeps the combo meter off.
    const float progress =
        length > 0.0f ? std::clamp(links.SongTimeSeconds(false) / length, 0.0f, 1.0f) : 0.0f;
    // Compares what the choreography offers, not what the dancer scored, with the points a valid
    // one needs.
    const float validity = m_validChoreographyPoints != 0
                               ? m_maxScore / static_cast<float>(m_validChoreographyPoints)
                               : 0.0f;
    const int32_t skill = m_skillLevel;
    const ScoringInfo& info = *m_pScoringInfo;

    int32_t groovyMeter = 0;
    int32_t displacementMeter = 0;
    int32_t sequenceMeter = 0;
    // The meters stay quiet during a combo window and for three beats after the dancer's latest
    // groovy.
    if (!m_inSequenceWindow && m_beatsSincePlayerGroovyInWindow >= kMeterSettleBeats) {
        groovyMeter = MeterLevel(m_beatsSincePlayerGroovy, info.groovyMeterWarningBeats(skill),
                                 info.groovyMeterAlertBeats(skill));
        // A level 1 choreography is not urged to use displacements.
        if (m_choreographyLevel != 1) {
            displacementMeter = MeterLevel(m_beatsSincePlayerDisplacement,
                                           info.displacementMeterWarningBeats(skill),
                                           info.displacementMeterAlertBeats(skill));
        }
        const MoveMan* manager = moveMan();
        // A combo is urged only when it is possible: enough stars for the choreography's level and
        // 28 beats still to come.
        if (progress > 0.0f && m_stars >= m_choreographyLevel && manager != nullptr &&
            manager->DoesBeatExist(kSequenceBeats)) {
            const float reference =
                progress * static_cast<float>(info.sequenceMeterReference(skill));
            // At skill 2 and half time the reference is 3125. One level 1 combo gives (200 + 1000)
            // / 3125 = 0.384, an alert; two give 0.704, which leaves the meter at 0.
            const float ratio =
                reference > 0.0f
                    ? std::clamp((kSequenceMeterBase + m_maxSequencePoints) / reference, 0.0f, 1.0f)
                    : 0.0f;
            if (ratio < info.mSequenceMeterAlertRatio) {
                sequenceMeter = 2;
            } else if (ratio < info.mSequenceMeterWarningRatio) {
                sequenceMeter = 1;
            }
        }
        // At most one meter shows an alert: the combo silences the other two, and an alert of the
        // groovy meter silences the displacement meter.
        if (sequenceMeter == 2) {
            groovyMeter = 0;
            displacementMeter = 0;
        } else if (groovyMeter == 2) {
            displacementMeter = 0;
        }
    } else if (m_afterSequenceWindow) {
        groovyMeter = 2;
    }

    cMsgBus* bus = cMsgBus::ms_instance;
    if (bus == nullptr) {
        return;
    }
    DanceMetersMsg msg;
    msg.mDancer = m_player;
    msg.mGroovyMeter = groovyMeter;
    msg.mDisplacementMeter = displacementMeter;
    msg.mSequenceMeter = sequenceMeter;
    msg.mPerformanceRatio = validity;
    // Set from the middle of the song on, while the choreography offers at most half of the points
    // it needs.
    msg.mLowAtHalfTime = progress >= 0.5f && validity <= 0.5f ? 1 : 0;
    bus->WriteMsg(msg);
}
