// The challenge events' character operations, driven on the event's
// character mediator.

#include <algorithm>

#include "dance/stage/Stage.h"
#include "gameflow/events/challenge_links.h"
#include "gameflow/game/iGameEvent.h"
#include "gameflow/mediators/cCharacterMediator.h"

namespace {

// Null both when the event has no character mediator and when the pointer holds a mediator of
// another type, as dynamic_cast yields null for either. The operations below test the result, so
// for such an event they skip their work.
cCharacterMediator* Characters(iGameEvent& event) {
    return dynamic_cast<cCharacterMediator*>(event.m_pCharacterMediator);
}

}  // namespace

void iChallengeLinks::AddRiderDefinition(iGameEvent& event, int32_t slot) {
    // The slot is checked before it indexes m_riders: 0 to kMaxRiders - 1 pass, and anything else,
    // kMaxRiders included, is dropped without telling the caller.
    if (cCharacterMediator* characters = Characters(event);
        characters != nullptr && slot >= 0 && slot < iGameEvent::kMaxRiders) {
        characters->addRiderDefinition(slot, event.m_riders[slot]);
    }
}

void iChallengeLinks::LoadCharacters(iGameEvent& event) {
    if (cCharacterMediator* characters = Characters(event)) {
        characters->loadCharacters();
    }
}

void iChallengeLinks::LinkToStage(iGameEvent& event) {
    cStage* stage = EventStage(event);
    cCharacterMediator* characters = Characters(event);
    if (characters != nullptr && stage != nullptr) {
        characters->linkToStage(stage);
    }
}

void iChallengeLinks::LoadDefaultCharacterPositions(iGameEvent& event) {
    if (cCharacterMediator* characters = Characters(event)) {
        characters->loadDefaultCharacterPositions();
    }
}

void iChallengeLinks::LoadCharacterPositionsFromChoreographies(iGameEvent& event) {
    if (cCharacterMediator* characters = Characters(event)) {
        characters->loadCharacterPositionsFromChoreographies();
    }
}

void iChallengeLinks::PlacePlayers(iGameEvent& event) {
    cStage* stage = EventStage(event);
    cCharacterMediator* characters = Characters(event);
    if (characters == nullptr || stage == nullptr) {
        return;
    }
    // Clamped so that a larger contestant count never asks the mediator for a slot past its last.
    // The cast gives std::min two arguments of the same type, and a count of zero or less places
    // nobody.
    const int contestants =
        std::min(static_cast<int>(event.m_numContestants), cCharacterMediator::kMaxContestants);
    for (int slot = 0; slot < contestants; ++slot) {
        // The slot number doubles as the eDancer value: slot 0 starts on dancer 0's initial
        // position, slot 1 on dancer 1's. The two numberings must stay in step.
        characters->placePlayerAt(slot, stage,
                                  stage->getDancerInitialPosition(static_cast<eDancer>(slot)));
    }
}

bool iChallengeLinks::EntryAnimationCompleted(iGameEvent& event) {
    const cCharacterMediator* characters = Characters(event);
    // With no mediator or no contestants there is no entrance to wait for, so the answer is true
    // and a caller waiting on it can go on.
    return characters == nullptr || !characters->hasContestants() ||
           characters->isEntranceComplete();
}

void iChallengeLinks::LoadChoreographies(iGameEvent& event) {
    if (cCharacterMediator* characters = Characters(event)) {
        characters->loadChoreographies();
    }
}

void iChallengeLinks::StartGame(iGameEvent& event) {
    if (cCharacterMediator* characters = Characters(event)) {
        characters->startGame();
    }
}

void iChallengeLinks::StartOutro(iGameEvent& event) {
    if (cCharacterMediator* characters = Characters(event)) {
        characters->startOutro();
    }
}

void iChallengeLinks::LoadSvmBanks(iGameEvent& event) {
    if (cCharacterMediator* characters = Characters(event)) {
        characters->loadSvmBanks();
    }
}

void iChallengeLinks::ProcessSvmBanks(iGameEvent& event) {
    if (cCharacterMediator* characters = Characters(event)) {
        characters->processSvmBanks();
    }
}
