#pragma once

// The control of a practice dancer (control state 3). A sibling of the
// dance control that does much less: it follows the choreography's combo
// triggers with a charge that must be filled completely, records combo
// begins and swings in the dancer's player timeline, drives the combo
// effects, turns the dancer with the pad's left and right, lip-syncs, and
// asks the event to skip when the move timelines are nearly full. It waits
// for no beat, steps nowhere, starts no flourish and plays no dance
// animation; the practice manager grades the timeline.

#include <cstdint>

#include "characters/rider/RiderFacialState.h"
#include "core/math/Vector2.h"
#include "dance/control/Charger.h"
#include "dance/control/Control.h"
#include "dance/moves/MoveTimeline.h"
#include "dance/moves/Sequence.h"

class MoveMan;
class cStage;
struct InputFrameResults;

class cPracticeControl : public cControl {
public:
    enum eDanceState : int32_t {
        kGroovy = 0,
        kSequence = 1,
        kSequenceCharge = 2,
        kImprovised = 3,
    };

    static constexpr float kChargeNeededForSequence = 0.3749277591705322f;
    static constexpr float kTurnStep = 0.1f;
    // The raw pad values of pad left and pad right.
    static constexpr int32_t kPadLeft = 9;
    static constexpr int32_t kPadRight = 10;
    static constexpr int32_t kNoViseme = 20;
    static constexpr int32_t kHudComboElements = 17;
    // Animations: the trainer's and everyone else's charge and idle.
    static constexpr int32_t kTrainerChargeAnim = 175;
    static constexpr int32_t kChargeAnim = 67;
    static constexpr int32_t kTrainerIdleAnim = 145;
    static constexpr int32_t kIdleAnim = 5;

    cPracticeControl();

    void gainFocus(eControlState previous) override;
    void loseFocus(eControlState next) override;
    void update() override;
    virtual void updateDance(const InputFrameResults* input);
    virtual void updateFacialExpression();
    virtual void resetIdle();

    eDanceState getDanceState() const { return m_danceState; }
    const Charger& getCharger() const { return m_charger; }

    // The fields, in the order the game keeps them.
    eDanceState m_danceState = kGroovy;
    MoveTimeline::Iterator m_choreoCursor;
    bool m_improvised = false;
    Charger m_charger{kChargerBumping};
    float m_lastChargeTime = 0.0f;
    bool m_chargerActive = false;
    int32_t m_sequenceStartTime = -1;
    Sequence m_pendingSequence;
    cStage* m_stage = nullptr;
    t2Vector m_stageCell{0.0f, 0.0f};
    t2Vector m_targetCell{0.0f, 0.0f};
    int32_t m_viseme = kNoViseme;
    cRiderFacialState m_facialState;
    bool m_category12 = false;
    bool m_karaokeSinger = false;

private:
    MoveMan* moveMan() const;
    int32_t dancer();
    // Song time of the dancer's player iterator, ms.
    int32_t currentTime() const;
    float songBeatLength() const;
    // The combo at the target's current combo, none when there is none.
    Sequence targetSequence() const;

    void updateChoreographyState();
    void updateImprovisedMode(const InputFrameResults* input);
    void updateChargeInput(const InputFrameResults* input);
    void beginCharger();
    void updateChargeFrame();
    void goToGroovyState();
    void goToSequenceChargeState();
    void goToSequenceState(int level);
    void goToImprovState();
    void updateSequenceMoves(const InputFrameResults* input);
    void updatePlayerRotation();
    bool checkForGameEnd();
    void resetAllStates();
    void resetFacialExpression();
};
