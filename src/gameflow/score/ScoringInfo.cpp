/*
 * Holds the tuning numbers of dance scoring and turns tempo, level and song length into points.
 * The first get() builds the single instance and fills its tables before returning it, so callers
 * do not see zeroed rows. Level lookups go through LevelRow, and the two point formulas also store
 * their last result in the instance.
 */
#include "gameflow/score/ScoringInfo.h"

#include <algorithm>
#include <iterator>

ScoringInfo* ScoringInfo::instance = nullptr;

ScoringInfo* ScoringInfo::get() {
    if (instance == nullptr) {
        instance = new ScoringInfo();
        instance->fillReferenceTables();
    }
    return instance;
}

int ScoringInfo::LevelRow(int level) {
    // Level 1 gives row 0, level 5 gives row 4; 0 also gives row 0 and 9 gives row 4.
    return std::clamp(level, 1, kLevels) - 1;
}

namespace {

// N is deduced from both the row and the list, so a list of the wrong length fails to compile
// instead of leaving zeroes at the end.
template <typename T, size_t N>
void Fill(T (&row)[N], const T (&values)[N]) {
    std::copy(std::begin(values), std::end(values), std::begin(row));
}

}  // namespace

void ScoringInfo::fillReferenceTables() {
    Fill(mPointsPerGaugeUnit, {550.0f, 550.0f, 550.0f, 550.0f, 550.0f});
    Fill(mGroovyVarietyMultipliers,
         {0.914968f, 0.8319541f, 0.7490131f, 0.665979f, 0.5830351f, 0.5000413f});
    Fill(mDisplacementVarietyMultipliers,
         {0.9149691f, 0.8320286f, 0.7489765f, 0.666024f, 0.5829509f, 0.5f});
    // Thresholds must rise along the row, because the scorer's lookup keeps the last one exceeded.
    Fill(mGroovyBeatThresholds, {8, 12, 16, 20, 24, 32});
    Fill(mDisplacementBeatThresholds, {16, 24, 36, 48, 60, 73});
    Fill(mGroovyWarningBeats, {16, 12, 8, 8, 4});
    Fill(mDisplacementWarningBeats, {16, 12, 8, 8, 4});
    Fill(mGroovyAlertBeats, {24, 20, 20, 16, 12});
    Fill(mDisplacementAlertBeats, {24, 20, 20, 16, 12});
    Fill(mSequenceApprovalRatio, {0.6665925f, 0.4999802f, 0.75f, 0.5999858f, 0.7999704f});
    Fill(mApprovedSequencePoints, {500, 1250, 1750, 3000, 4000});
    Fill(mPerfectSequencePoints, {1000, 2500, 3500, 6000, 8000});
    Fill(mSequenceMeterReference, {1500, 6250, 12250, 21000, 36000});
    // A lower ratio is worse here, so the alert limit lies below the warning limit, the reverse of
    // the beat rows.
    mSequenceMeterWarningRatio = 0.6f;
    mSequenceMeterAlertRatio = 0.4f;
    Fill(mValidChoreographyPoints, {7500, 12500, 17500, 25000, 40000});
    Fill(mEndAnimationThresholds, {51, 75, 80});
}

float ScoringInfo::getGroovyPointsPerBeat(float bpm) {
    // Two straight pieces meeting at the tempo where the slow songs' curve
    // hands over to the fast songs' one.
    float value;
    if (bpm < 130.01561f) {
        value = 0.0065574646f * (bpm - 100.0f) / 30.01561f + 50.017887f;
    } else {
        // The pieces agree at about 50.02 points at the join. The slow one is nearly flat, while
        // at 160 bpm this one gives about 66.6.
        value = 16.575554f * (bpm - 130.01561f) / 29.962479f + 50.024445f;
    }
    mLastGroovyPointsPerBeat = value;
    return value;
}

float ScoringInfo::getNbPointsForValidChoreography(int level, int beats) {
    // The level's points are scaled by song length: level 1 over 340 beats gives about 7500, over
    // 170 beats about 3750.
    const float value = static_cast<float>(beats) *
                        (static_cast<float>(mValidChoreographyPoints[LevelRow(level)]) / 340.0048f);
    mLastValidChoreographyPoints = value;
    return value;
}
