#pragma once

// The first mediator of an event: it gives the event its characters. It
// collects the contestants' definitions and a cut scene's extras, has
// mission control build them, binds each human contestant to the input and
// remote of its channel, links the dancers to the stage and places them on
// its grid, starts their entrance, their dancing and their exit, pushes
// skill levels into the characters and the scorers, starts the move
// managers in their improvised, audition or choreography mode and readies
// the gesture classifiers. The characters belong to mission control and the
// population; the mediator only points at them and hands them back at purge.

#include <cstdint>

#include "core/math/Vector2.h"
#include "dance/moves/MoveTimeline.h"
#include "dance/moves/MoveTypes.h"
#include "gameflow/game/cMissionControl.h"
#include "gameflow/game/iGameEvent.h"

class MoveMan;
class cRider;
class cStage;

class cCharacterMediator final : public iMediator {
public:
    static constexpr int kMaxContestants = 4;
    static constexpr int kMaxNPCs = 5;
    // The application has input objects for two channels; the unplug
    // monitor watches four remotes.
    static constexpr int kInputChannels = 2;
    static constexpr int kRemoteChannels = 4;
    // A look's name: eight UTF-16 units and the terminator.
    static constexpr int kNameUnits = 9;
    // The preset outfit a roster character wears, and where roster
    // characters' avatars start.
    static constexpr int32_t kRosterOutfit = 4;
    static constexpr int32_t kRosterAvatarBase = 48;
    static constexpr int32_t kInstructor = 6;

    cCharacterMediator();
    ~cCharacterMediator() override = default;

    void init(iGameEvent* event) override;
    void reset() override;
    void update() override;
    void purge() override;

    // A slot outside the sixteen definitions is refused with a debug report.
    void addRiderDefinition(int slot, const RiderDefinition& definition);
    void addPlayerToLoad(int slot, int customSlot, eBrainType brain);
    void addComputerToLoad(int slot, int customSlot, eBrainType brain);
    void addComputerToLoad(int slot, eCharacter character, eBrainType brain);
    // A sixth extra is ignored with a debug report.
    void addNPCToLoad(eCharacter character = static_cast<eCharacter>(0));

    void loadCharacters();
    void linkToStage(cStage* stage);
    void loadDefaultCharacterPositions();
    void loadCharacterPositionsFromChoreographies();
    MoveMan* getMoveMan(eDancer dancer) const;
    // (0, 0) without a move manager.
    t2Vector getInitialDancerPosition(eDancer dancer) const;
    void placePlayerAt(int slot, cStage* stage, const t2Vector& cell);
    // A placement fully resets the character, whatever reset the position
    // names.
    void placePlayerAt(int slot, const tPosition& placement);
    void placeNPCAt(int index, cStage* stage, const t2Vector& cell);
    void placeNPCAt(int index, const tPosition& placement);
    // Null outside the slots and for a slot without a character.
    cRider* getContestantRider(int slot) const;
    cRider* getNPC(int index) const;

    void startIntro();
    void loadSvmBanks();
    void processSvmBanks();
    void loadChoreographies();
    void startGame();
    void startOutro();
    void setSkillLevel(int slot, ePlayerSkillLevel level);
    void pushSkillLevel(int slot);

    // A dancer's entrance animation has completed since init.
    bool isEntranceComplete() const { return m_bEntranceComplete; }
    // Whether any contestant has a character.
    bool hasContestants() const;

    tPosition m_defaultPosition;
    bool m_bChoreographyLoaded = false;
    bool m_bChoreographyAllowed = false;
    tTimelineType m_timelineType = kTimelineNormal;
    uint32_t m_numRiders = 0;
    uint32_t m_numNPCs = 0;
    RiderDefinition m_riders[iGameEvent::kMaxRiders];
    eCharacter m_npcCharacters[kMaxNPCs] = {};
    cRider* m_npcs[kMaxNPCs] = {};
    cRider* m_contestants[kMaxContestants] = {};
    bool m_bEntranceComplete = false;
    t2Vector m_modeStartPositions[2];

private:
    // A contestant's look, prepared before its character is made.
    struct tLook {
        int32_t avatarId = -1;
        char16_t name[kNameUnits] = {};
        eCharacter character = kCharacterNone;
        int32_t customSlot = -1;
    };

    int contestantCount() const;
    void prepareLook(int slot, tLook& look);
    void bindRemotes();
    static tPosition DefaultPosition();
};
