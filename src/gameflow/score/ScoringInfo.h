#pragma once

// The dance-scoring reference values shared by the scorers, the flourish
// gauge, the exit control and the computer dancer. One instance, made on
// first use by whichever of them comes first and kept for the whole run.
// Per-level rows are indexed by level 1..5; a level outside that range reads
// the nearest row rather than memory next to the table.

#include <cstdint>

class ScoringInfo {
public:
    static constexpr int kLevels = 5;
    static constexpr int kVarietySteps = 6;

    // The instance, made when absent.
    static ScoringInfo* get();
    static ScoringInfo* instance;

    void fillReferenceTables();

    // Points a groovy earns per beat at a tempo (beats per minute).
    float getGroovyPointsPerBeat(float bpm);
    // Points of a valid choreography of `level` over a song of `beats` beats.
    float getNbPointsForValidChoreography(int level, int beats);

    // The row entry of a level 1..5, clamped into the row.
    static int LevelRow(int level);

    float pointsPerGaugeUnit(int skillLevel) const {
        return mPointsPerGaugeUnit[LevelRow(skillLevel)];
    }
    float sequenceApprovalRatio(int level) const { return mSequenceApprovalRatio[LevelRow(level)]; }
    int32_t approvedSequencePoints(int level) const {
        return mApprovedSequencePoints[LevelRow(level)];
    }
    int32_t perfectSequencePoints(int level) const {
        return mPerfectSequencePoints[LevelRow(level)];
    }
    int32_t sequenceMeterReference(int skillLevel) const {
        return mSequenceMeterReference[LevelRow(skillLevel)];
    }
    int32_t groovyMeterWarningBeats(int skillLevel) const {
        return mGroovyWarningBeats[LevelRow(skillLevel)];
    }
    int32_t displacementMeterWarningBeats(int skillLevel) const {
        return mDisplacementWarningBeats[LevelRow(skillLevel)];
    }
    int32_t groovyMeterAlertBeats(int skillLevel) const {
        return mGroovyAlertBeats[LevelRow(skillLevel)];
    }
    int32_t displacementMeterAlertBeats(int skillLevel) const {
        return mDisplacementAlertBeats[LevelRow(skillLevel)];
    }

    float mPointsPerGaugeUnit[kLevels] = {};
    float mGroovyVarietyMultipliers[kVarietySteps] = {};
    float mDisplacementVarietyMultipliers[kVarietySteps] = {};
    int32_t mGroovyBeatThresholds[kVarietySteps] = {};
    int32_t mDisplacementBeatThresholds[kVarietySteps] = {};
    int32_t mGroovyWarningBeats[kLevels] = {};
    int32_t mDisplacementWarningBeats[kLevels] = {};
    int32_t mGroovyAlertBeats[kLevels] = {};
    int32_t mDisplacementAlertBeats[kLevels] = {};
    float mSequenceApprovalRatio[kLevels] = {};
    int32_t mApprovedSequencePoints[kLevels] = {};
    int32_t mPerfectSequencePoints[kLevels] = {};
    int32_t mSequenceMeterReference[kLevels] = {};
    float mSequenceMeterWarningRatio = 0.0f;
    float mSequenceMeterAlertRatio = 0.0f;
    int32_t mValidChoreographyPoints[kLevels] = {};
    // Lowest percent of the middle end animation, of the best one outside
    // the trial flow, and of the best one in the trial flow.
    int32_t mEndAnimationThresholds[3] = {};
    float mLastGroovyPointsPerBeat = 0.0f;
    float mLastValidChoreographyPoints = 0.0f;

private:
    ScoringInfo() = default;
};
