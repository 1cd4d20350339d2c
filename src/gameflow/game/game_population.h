#pragma once

// What the game flow asks of the on-stage characters: the population, the
// spawn manager, the character-model manager and the riders themselves.
// Those are built by the characters' own work; until it installs its own
// object with SetGamePopulation, the game runs with an empty stage (no
// members, nothing to load, every rider call ignored).

#include <cstdint>

#include "core/math/Vector4.h"
#include "gamedata/characters/CharacterTypes.h"

class cRider;
class cCharRecipe;

// A placement as mission control hands it to the spawn manager.
struct tMissionRiderSetup {
    eCharacter character = static_cast<eCharacter>(-1);
    char16_t name[32] = {};
    t4Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    t4Vector direction{0.0f, 1.0f, 0.0f, 0.0f};
    t4Vector scaledDirection{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t resetType = 0;
};

class iGamePopulation {
public:
    virtual ~iGamePopulation() = default;

    // The population itself.
    virtual void Create() {}
    virtual void Init(int32_t /*peeps*/, int32_t /*views*/) {}
    virtual void Reset() {}
    virtual void Purge() {}
    // True while characters still load.
    virtual bool UpdateLoad() { return false; }
    virtual int32_t NumHumanDancers() { return 0; }
    virtual cRider* HumanDancer(int32_t /*index*/) { return nullptr; }
    virtual cRider* ComputerDancer(int32_t /*index*/) { return nullptr; }
    // The party freaks (extra dancers of their own type).
    virtual int32_t NumPartyFreaks() { return 0; }
    virtual cRider* PartyFreak(int32_t /*index*/) { return nullptr; }
    virtual void RemovePeep(cRider* /*rider*/, bool /*keep*/) {}
    virtual int32_t AddPeep(cRider* /*rider*/) { return -1; }

    // Riders.
    virtual bool IsLocal(const cRider* /*rider*/) { return false; }
    virtual int32_t GetControlState(const cRider* /*rider*/) { return 0; }
    virtual void SetControlState(cRider* /*rider*/, int32_t /*state*/) {}
    virtual void SetViewIndex(cRider* /*rider*/, int32_t /*view*/) {}
    virtual void SetCustomSlot(cRider* /*rider*/, int32_t /*slot*/) {}
    virtual void SetRiderRules(cRider* /*rider*/, uint32_t /*first*/, uint32_t /*second*/) {}
    virtual void Teleport(cRider* /*rider*/, const t4Vector& /*position*/,
                          const t4Vector& /*direction*/, const t4Vector& /*up*/,
                          const t4Vector& /*fourth*/, int32_t /*resetType*/, bool /*snap*/) {}
    virtual int32_t GetPeepIndex(const cRider* /*rider*/) { return -1; }
    virtual void SetPeepIndex(cRider* /*rider*/, int32_t /*index*/) {}
    virtual void SetInPopulation(cRider* /*rider*/, bool /*in*/) {}
    // Where the rider's stream focus should follow it.
    virtual bool StreamPosition(const cRider* /*rider*/, t4Vector& /*out*/) { return false; }
    virtual void VibrationUpdate(cRider* /*rider*/) {}

    // The spawn manager.
    virtual cRider* CreateDancer(const tMissionRiderSetup& /*setup*/, int32_t /*modelSlot*/,
                                 int32_t /*brainType*/) {
        return nullptr;
    }
    virtual cRider* CreateRezivIdude(const tMissionRiderSetup& /*setup*/, int32_t /*modelSlot*/) {
        return nullptr;
    }

    // The character-model manager.
    virtual int32_t SetupModel(cCharRecipe* /*recipe*/) { return 0; }
    virtual void LoadNewModels(bool /*wait*/) {}
    virtual void UpdateModels() {}
    virtual bool ModelLoadInProgress() { return false; }
};

// The installed population; an empty one until the characters install theirs.
iGamePopulation& GamePopulation();
// Null puts the empty one back.
void SetGamePopulation(iGamePopulation* population);
