#include "ui/natives/fe_game_links.h"

#include "dance/stage/MoveMan.h"

namespace {

iFEGameLinks gGameStandIn;
iFEGameLinks* gGameLinks = &gGameStandIn;
iFEModeManagers gManagersStandIn;
iFEModeManagers* gManagers = &gManagersStandIn;

// The range is checked before the cast, so MoveMan::Get is asked for one of the two dancers and
// nothing else.
MoveMan* DancerMoves(int32_t dancer) {
    if (dancer != kDancerFirst && dancer != kDancerSecond) {
        return nullptr;
    }
    return MoveMan::Get(static_cast<eDancer>(dancer));
}

}  // namespace

bool iFEGameLinks::GetMoveHint(int32_t dancer, t2Vector& hint) {
    const MoveMan* moves = DancerMoves(dancer);
    if (moves == nullptr) {
        return false;
    }
    hint = moves->GetMoveHint();
    return true;
}

bool iFEGameLinks::IsInOkPosition(int32_t dancer) {
    const MoveMan* moves = DancerMoves(dancer);
    return moves != nullptr && moves->GetQuery().IsInOkPosition(t2Vector(0.0f, 0.0f));
}

int32_t iFEGameLinks::GetGroovyStatus(int32_t dancer) {
    const MoveMan* moves = DancerMoves(dancer);
    return moves != nullptr ? static_cast<int32_t>(moves->GetQuery().GetGroovyStatus()) : -1;
}

bool iFEGameLinks::HasValidTargetGroovy(int32_t dancer) {
    const MoveMan* moves = DancerMoves(dancer);
    return moves != nullptr && moves->GetQuery().GetOngoingTargetGroovy().IsValid();
}

bool iFEModeManagers::GoToNextChallenge(tStarShow& show) {
    // With three challenges, index 0 moves to 1 and 1 to 2; at 2 the test 2 >= 2 returns before
    // the index changes.
    if (show.currentChallenge >= show.challengeCount - 1) {
        return false;
    }
    ++show.currentChallenge;
    return GoToNextEvent(show);
}

// Skill 0 gives 0.1 and skill 2 gives 0.3; the level is not used and the result is not clamped.
float iFEModeManagers::GetBaseSabotageProbability(int32_t /*level*/, int32_t skill, bool disabled) {
    return disabled ? 0.0f : 0.1f * static_cast<float>(skill + 1);
}

iFEGameLinks& FEGameLinks() {
    return *gGameLinks;
}

void SetFEGameLinks(iFEGameLinks* links) {
    gGameLinks = links != nullptr ? links : &gGameStandIn;
}

iFEModeManagers& FEModeManagers() {
    return *gManagers;
}

void SetFEModeManagers(iFEModeManagers* managers) {
    gManagers = managers != nullptr ? managers : &gManagersStandIn;
}
