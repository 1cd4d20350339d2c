#pragma once

// The control that drives a dancer through a song. Each update it reads the
// dancer's input record from the bus, runs the dance state machine (groovy,
// combo charge, combo, improvised), steps the dancer on the stage grid,
// starts flourishes, records every move in the dancer's player timeline and
// picks and beat-fits the character's animations. The scorers grade the
// timeline; their answers come back on the bus.

#include <cstdint>

#include "core/math/Vector2.h"
#include "dance/brain/brain_host.h"
#include "dance/control/Charger.h"
#include "dance/control/Control.h"
#include "dance/moves/GroovyMove.h"
#include "dance/moves/MoveTimeline.h"
#include "dance/moves/Sequence.h"

class MoveMan;
class cStage;
struct InputFrameResults;

class cDanceControl : public cControl, public iBrainDanceControl {
public:
    enum eDanceState : int32_t {
        kGroovy = 0,
        kSequence = 1,
        kSequenceCharge = 2,
        kGlueCharge = 3,
        kBumpingCharge1 = 4,
        kBumpingCharge2 = 5,
        kBumping = 6,
        kImprovised = 7,
    };

    // The charger threshold of a combo charge and of a bumping charge.
    static constexpr float kChargeNeededForSequence = 0.3749277591705322f;
    static constexpr float kChargeNeededForBumping = 0.7f;
    // Updates of rest after a step; input frames an improvised combo's
    // charge trigger is held; beats a combo needs left in the song.
    static constexpr int32_t kStepRest = 15;
    static constexpr int32_t kChargeHold = 20;
    static constexpr int32_t kImprovisedComboBeats = 28;
    static constexpr int32_t kIdleCountdown = 20;
    static constexpr int32_t kNoViseme = 20;
    static constexpr int32_t kHudComboElements = 17;

    cDanceControl();

    void update() override;
    void gainFocus(eControlState previous) override;
    void loseFocus(eControlState next) override;
    virtual void updateDance(const InputFrameResults* input);
    virtual void updateFacialExpression();
    virtual void resetIdle();

    // iBrainDanceControl
    bool isImprovised() const override { return m_improvised; }
    bool isInBumpingChargeState() const override {
        return m_danceState == kBumpingCharge1 || m_danceState == kBumpingCharge2;
    }
    bool isSequenceCharging() const override { return m_danceState == kSequenceCharge; }
    int32_t starsAvailable() const override { return m_starsAvailable; }
    float getChargeNeededForBumping() const override { return kChargeNeededForBumping; }
    float getChargeNeededForSequence() const override { return kChargeNeededForSequence; }
    t2Vector stageCell() const override { return m_stageCell; }
    bool canDancerMoveTo(const t2Vector& cell, bool remember) override;
    bool canDancerMoveTo(const t2Vector& cell, bool remember, bool /*unused*/) {
        return canDancerMoveTo(cell, remember);
    }

    eDanceState getDanceState() const { return m_danceState; }
    bool isInBumpingState() const {
        return m_danceState >= kBumpingCharge1 && m_danceState <= kBumping;
    }
    const Charger& getCharger() const { return m_charger; }
    // Fits `anim` to whole or half beats from the newest beat; returns its
    // duration in seconds.
    float playBeatFittedAnim(int32_t anim, float blend);

    // The fields, in the order the game keeps them.
    bool m_svmEnabled = true;
    bool m_chargeTriggerSeen = false;
    eDanceState m_danceState = kGroovy;
    MoveTimeline::Iterator m_choreoCursor;
    bool m_improvised = false;
    bool m_improvisedSequenceTriggered = false;
    bool m_improvisedSequenceDone = false;
    int32_t m_beatsAfterImprovisedSequence = -1;
    Sequence m_improvisedSequence;
    bool m_sequencePending = false;
    bool m_sequenceOutro = false;
    int32_t m_chargeHold = 0;
    bool m_audition = false;
    int32_t m_idleCountdown = 0;
    GroovyMove m_currentGroovy;
    Charger m_charger;
    float m_lastChargeTime = 0.0f;
    bool m_chargerActive = false;
    bool m_chargeAnimStarted = false;
    bool m_chargeTransition = false;
    bool m_flourishEnabled = false;
    bool m_flourished = false;
    bool m_flourishInProgress = false;
    int32_t m_starsAvailable = 0;
    int32_t m_sequenceAnimStart = -1;
    Sequence m_pendingSequence;
    int32_t m_immunityEnd = -1;
    cStage* m_stage = nullptr;
    t2Vector m_stageCell{0.0f, 0.0f};
    t2Vector m_targetCell{0.0f, 0.0f};
    bool m_stepping = false;
    int32_t m_stepFrame = 0;
    int32_t m_lastStepEnd = 0;
    int32_t m_beatsSinceImprovisedStep = 4;
    uint32_t m_lastStepCheckFrame = 0;
    float m_stepDuration = 0.0f;
    int32_t m_viseme = kNoViseme;
    float m_beatLength = -1.0f;
    bool m_lastBeat = false;
    bool m_beatZero = false;
    int32_t m_beatUpdate = 0;
    cRiderFacialState m_facialState;
    bool m_category12 = false;
    int32_t m_updateCounter = 0;
    bool m_karaokeSinger = false;

private:
    MoveMan* moveMan() const;
    int32_t dancer();
    // Song time of the dancer's player iterator, ms.
    int32_t currentTime() const;
    float beatPhase() const;

    void leaveStateFor(eDanceState next);
    static bool requiresSvm(eDanceState state) { return state != kSequence; }
    void ensureSvmEnabled();
    void ensureSvmDisabled();
    void goToGroovyState();
    void goToImprovState();
    void goToSequenceChargeState();
    void goToSequenceState(int level);
    void updateNumStarsAvailable();
    void initFlourish();
    void resetFacialExpression();
    bool checkForGameEnd();
    void resetAllStates();
    void playStyleIdle(float blend);

    void updateChoreographyState();
    void updateGroovyMoves(const InputFrameResults* input);
    void updatePlayerPosition(const InputFrameResults* input);

    void updateChargeInput(const InputFrameResults* input);
    void beginCharger();
    void updateChargeFrame();
    void updateSequenceMoves(const InputFrameResults* input);
    void updateFlourish(const InputFrameResults* input);
    void beginFlourishTrigger(const InputFrameResults* input, int starLevel);
    void updateImprovisedMode(const InputFrameResults* input);
};
