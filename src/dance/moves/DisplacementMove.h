#pragma once

// One step on the stage's dance grid: 0 left, 1 right, 2 forwards,
// 3 backwards; 5 none.

#include "core/math/Vector2.h"
#include "dance/moves/MoveTypes.h"

class DisplacementMove {
public:
    explicit DisplacementMove(ePlayerMovement move = kMoveNone)
        : mMove(move >= 0 && move <= 3 ? move : kMoveNone) {}
    explicit DisplacementMove(int move) : DisplacementMove(static_cast<ePlayerMovement>(move)) {}

    bool IsValid() const { return mMove >= 0 && mMove <= 3; }
    ePlayerMovement GetMove() const { return mMove; }
    bool operator==(const DisplacementMove& other) const { return mMove == other.mMove; }

    t2Vector GetOffset() const;
    static DisplacementMove GetMoveForOffset(const t2Vector& offset);
    // Table animations; kNoAIAnim for an invalid move or a style outside 0-2.
    tAIAnimID GetMovementAnim(DanceStyle style) const;
    tAIAnimID GetInstructorAnim(DanceStyle style) const;
    // Requests the step's cue (18 left, 19 right, 23 forwards, 21 backwards).
    void PlayCueSound(int dancer) const;

    static DisplacementMove FromRaw(int32_t raw) {
        DisplacementMove move;
        move.mMove = static_cast<ePlayerMovement>(raw);
        return move;
    }

private:
    ePlayerMovement mMove;
};
