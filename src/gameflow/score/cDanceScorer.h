#pragma once

// One dancer's scorer in a dance event. After every step of the dancer's
// timeline it turns the elapsed time into beats and grades what the dancer
// did against the target: the groovy in force, the stage position and the
// tempo weigh the groovy points, each right swing of a combo earns 50 and a
// finished combo its approved or perfect points. In parallel it accumulates
// the maximum a perfect dancer following the choreography would have earned
// by now, which the published percentage is measured against. It also
// drives the dancer's flourish gauge, keeps the star count and posts the
// dance meters the editor, the computer dancers and the HUD read.

#include <cstdint>

#include "dance/brain/brain_host.h"
#include "dance/moves/MoveTimeline.h"
#include "dance/moves/Sequence.h"
#include "gameflow/score/cScorer.h"

class MoveMan;
class ScoringInfo;

class cDanceScorer final : public cScorer, public iBrainDanceScorer {
public:
    static constexpr int32_t kSwingPoints = 50;
    static constexpr int32_t kMaxStars = 99;
    static constexpr float kMaxMeter = 8.0f;
    static constexpr float kReferenceBpm = 130.01561f;
    static constexpr int32_t kReferenceBeats = 340;
    // Groovy weights: no target groovy, and a tempo off the target's.
    static constexpr float kNoTargetGroovyWeight = 0.5000227f;
    static constexpr float kOffPositionWeight = 0.5f;
    static constexpr float kTempoOffWeight = 0.4f;
    // Idle beats after which an idle dancer's gauge drops every step.
    static constexpr float kIdleBeatsBeforeDrop = 4.0f;
    // The gauge starts filling this long after the upcoming groovy begins.
    static constexpr int32_t kGaugeStartDelayMs = 500;
    static constexpr int32_t kFlourishSound = 1;

    cDanceScorer(int32_t player, FlourishMan* flourish, float initialMeter, int32_t initialStars);
    ~cDanceScorer() override = default;

    void updateMoves(int previousTimeMs) override;
    void reset() override;
    void setupMusicBasedInfo() override;
    void setEditedChoreographyLevel(int32_t level) override;

    // The approved and perfect points of the combo being scored; false when
    // there is none (or it names no combo of the item database).
    bool getSequencePoints(float& approved, float& perfect) const;

    // What the computer dancer asks while it plans a combo.
    bool getSequencePoints(const MoveTimeline::Iterator& sequenceBegin, float* approved,
                           float* perfect) const override;
    int32_t rightSwings() const override { return m_rightSwings; }
    int32_t wrongSwings() const override { return m_wrongSwings; }
    float approvalRatio(int32_t level) const override;

    float m_stepBeats = 0.0f;
    MoveTimeline::Iterator m_currentSequence;
    int32_t m_rightSwings = 0;
    int32_t m_wrongSwings = 0;
    int32_t m_swingIndex = 0;
    int32_t m_sequenceResult = 0;  // 0 failed, 1 approved, 2 perfect
    bool m_inSequence = false;
    bool m_sequenceCompleted = false;
    bool m_beatOk = true;
    float m_idleBeats = 0.0f;
    float m_beatsSincePlayerGroovy = 0.0f;
    float m_beatsSincePlayerDisplacement = 0.0f;
    float m_beatsSincePlayerGroovyInWindow = 0.0f;
    float m_groovyPointsPerBeat = 0.0f;
    float m_groovyMultiplier = 1.0f;
    float m_positionMultiplier = 1.0f;
    float m_tempoMultiplier = 1.0f;
    int32_t m_choreographyLevel = 1;
    int32_t m_validChoreographyPoints = 0;
    float m_scoringEndTime = -1.0f;  // seconds; -1 until the song is set up
    ScoringInfo* m_pScoringInfo;
    float m_maxSequencePoints = 0.0f;
    float m_groovyVarietyMultiplier = 1.0f;
    float m_displacementVarietyMultiplier = 1.0f;
    float m_beatsSinceTargetGroovy = 0.0f;
    float m_beatsSinceTargetDisplacement = 0.0f;
    bool m_targetGroovyRunning = false;
    bool m_inSequenceWindow = false;
    bool m_afterSequenceWindow = false;
    Sequence m_upcomingSequence;
    float m_triggerBeat = -1.0f;
    float m_windowEndBeat = -1.0f;
    int32_t m_gaugeStartTime = -1;
    float m_beatCounter = -1.0f;
    bool m_forcedCanTrigger = false;
    bool m_forcedOnFire = false;
    int32_t m_forcedStars = -1;

private:
    // The product of the five weights of the groovy points.
    float totalMultiplier() const;
    MoveMan* moveMan() const;
    bool improvised() const;

    void updateMultipliers(const MoveQuery& query, bool improvisedMode);
    void updateSequenceApproval(const MoveQuery& query, bool improvisedMode);
    int32_t scoreSwings(const MoveQuery& query);
    void leaveSequence(const MoveQuery& query);
    void updateMaximum(const MoveQuery& query, bool improvisedMode);
    void updateVarietyMultipliers();
    void updateFlourishGauge(const MoveQuery& query);
    void applyFlourishDemo();
    void updateStars(const MoveQuery& query);
    void publishDanceMetersValues();
    // Perfect points of a combo level, 0 for a sequence naming no combo.
    float perfectPointsOf(const Sequence& sequence) const;
};
