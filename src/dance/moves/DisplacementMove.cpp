/*
 * Looks up what a grid step means: its offset, its animations and its cue. The valid moves 0 to 3
 * index the tables directly, so lookups check IsValid first and an invalid move gets a neutral
 * result.
 */
#include "dance/moves/DisplacementMove.h"

#include "dance/moves/move_services.h"

namespace {

// Dancer and instructor animations by move and dance style.
constexpr tAIAnimID kMoveAnims[4][3][2] = {
    {{55, 171}, {56, 171}, {57, 171}},
    {{58, 172}, {59, 172}, {60, 172}},
    {{64, 174}, {65, 174}, {66, 174}},
    {{61, 173}, {62, 173}, {63, 173}},
};

constexpr int kCues[4] = {18, 19, 23, 21};

const t2Vector kOffsets[4] = {{-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, -1.0f}};

// Column 0 is the dancer's animation and column 1 the instructor's. The style is checked as well
// because it indexes the table.
tAIAnimID TableAnim(const DisplacementMove& move, DanceStyle style, int column) {
    if (!move.IsValid() || style < 0 || style > 2) {
        return kNoAIAnim;
    }
    return kMoveAnims[move.GetMove()][style][column];
}

}  // namespace

t2Vector DisplacementMove::GetOffset() const {
    return IsValid() ? kOffsets[mMove] : t2Vector(0.0f, 0.0f);
}

DisplacementMove DisplacementMove::GetMoveForOffset(const t2Vector& offset) {
    for (int move = 0; move < 4; ++move) {
        // The match is exact, so a diagonal, longer or zero offset gives an invalid move.
        if (kOffsets[move] == offset) {
            return DisplacementMove(move);
        }
    }
    return DisplacementMove(kMoveNone);
}

tAIAnimID DisplacementMove::GetMovementAnim(DanceStyle style) const {
    return TableAnim(*this, style, 0);
}

tAIAnimID DisplacementMove::GetInstructorAnim(DanceStyle style) const {
    return TableAnim(*this, style, 1);
}

void DisplacementMove::PlayCueSound(int dancer) const {
    if (IsValid() && MoveHooks().playCue != nullptr) {
        MoveHooks().playCue(kCues[mMove], dancer);
    }
}
