#pragma once

// What the dancers' brains ask of their character and of the game around it:
// the character's peep index, control state and skill level, its dance
// control while it dances, and the dancer's dance scorer. The characters,
// the controls and the scorers are reached here so that the brains work
// before those exist; the base host answers as for a character that is not
// dancing (peep 0, control state void, skill 1, no control, no scorer).
// The population installs its own host.

#include <cstdint>

#include "characters/rider/brain_types.h"
#include "core/math/Vector2.h"
#include "dance/moves/MoveTimeline.h"

class cRider;

// The dance control's answers a CPU dancer uses.
class iBrainDanceControl {
public:
    virtual ~iBrainDanceControl() = default;
    virtual bool isImprovised() const = 0;
    virtual bool isInBumpingChargeState() const = 0;
    // The control is in its sequence state (2) with a sequence charge running.
    virtual bool isSequenceCharging() const = 0;
    virtual int32_t starsAvailable() const = 0;
    virtual float getChargeNeededForBumping() const = 0;
    virtual float getChargeNeededForSequence() const = 0;
    // The dancer's cell as the control holds it.
    virtual t2Vector stageCell() const = 0;
    virtual bool canDancerMoveTo(const t2Vector& cell, bool remember) = 0;
};

// The dance scorer's answers a CPU dancer uses to plan its combos.
class iBrainDanceScorer {
public:
    virtual ~iBrainDanceScorer() = default;
    // The approved and perfect points of the combo at `sequenceBegin`; false
    // when the scorer has none for it.
    virtual bool getSequencePoints(const MoveTimeline::Iterator& sequenceBegin, float* approved,
                                   float* perfect) const = 0;
    // Right and wrong swings of the current combo.
    virtual int32_t rightSwings() const = 0;
    virtual int32_t wrongSwings() const = 0;
    // The share of right swings that approves a combo of that level.
    virtual float approvalRatio(int32_t level) const = 0;
};

class iBrainHost {
public:
    virtual ~iBrainHost() = default;
    virtual int32_t peepIndex(const cRider* rider) const;
    virtual int32_t controlState(const cRider* rider) const;
    virtual int32_t skillLevel(const cRider* rider) const;
    // The character's dance control; null while it has none.
    virtual iBrainDanceControl* danceControl(cRider* rider) const;
    // The current event's dance scorer of a dancer; null while there is none.
    virtual iBrainDanceScorer* danceScorer(int32_t dancer) const;
};

// The installed host; the base host when none is installed.
iBrainHost& BrainHost();
// Installs `host` (borrowed); null puts the base host back.
void SetBrainHost(iBrainHost* host);
