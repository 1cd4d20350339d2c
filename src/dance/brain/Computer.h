#pragma once

// A CPU dancer's brain: invents one InputFrameResults a frame from the
// choreography, the step hints and the scores, tuned by a performance level
// (0 to 1) that follows a score ratio drawn at random for each song.

#include <cstdint>

#include "characters/rider/BaseBrain.h"
#include "dance/moves/MoveQuery.h"
#include "dance/moves/MoveTypes.h"

struct InputFrameResults;
struct tRiderInitializer;
class iBrainDanceControl;

class cComputer final : public cBaseBrain {
public:
    // Level the brain draws its own target score with.
    static constexpr int32_t kTargetLevel = 3;

    explicit cComputer(const Population::tComputerInitializer& init);

    void Init() override;
    void generateDanceInput() override;

    // min(9.5, 0.1 x (level + the sum of 15 draws of rand() mod 10)).
    static float getAITargetScore(int32_t level);

    // The steps of one frame, in the order generateDanceInput runs them.
    void adjustPerformance();
    void setGroovyMove(InputFrameResults& record);
    void setDisplacement(InputFrameResults& record);
    void setSwingMove(InputFrameResults& record);

    // The brain's state, open to the tests and the debug display.
    float m_targetRatio = -1.0f;
    float m_currentRatio = 0.5f;
    float m_previousRatio = 0.5f;
    float m_performance = 0.5f;
    float m_lastScore = 0.0f;
    float m_lastMaxScore = 0.0f;
    int32_t m_currentGroovy = -1;
    int32_t m_lastValidGroovy = 0;
    int32_t m_lastTargetGroovy = 0;
    float m_lastGroovyDecision = -1.0f;
    int32_t m_lastPlannedSwing = -1;
    SwingId m_plannedSwing = kSwingNone;
    int32_t m_sequencePlan = 0;
    float m_groovySpeedScale = 1.0f;
    float m_stepNeedTime = -1.0f;
    bool m_improvised = false;
    bool m_flourishWasAvailable = false;
    float m_lastSequenceFrameTime = 0.0f;
    int32_t m_groovyMeter = 1;
    int32_t m_sequenceMeter = 1;
    int32_t m_displacementMeter = 1;

private:
    // The dance control while the character dances (control state 2), else null.
    iBrainDanceControl* dancingControl() const;
    int32_t dancer() const;
    float songTime() const;
    // A random groovy of the dancer's style up to the character's level; with
    // `avoidCurrent`, the neighbour in the list when the draw repeats the
    // current groovy. -1 when there is none.
    int32_t randomGroovy(bool avoidCurrent) const;
    void planSequence(const MoveTimeline::Iterator& sequence);
};
