#pragma once

// The owner of every on-stage character of a game. The population keeps its
// members in a slot table and four lists (humans, CPU dancers, party freaks,
// and all of them nearly sorted by distance to the game cameras), creates
// and deletes characters through its spawn manager, and runs the update and
// render of all characters in a fixed order. It is a world object node in
// update bucket 6; the game calls clipAndSkin, updateLoad, reset and the
// list accessors directly.

#include <cstdint>
#include <memory>

#include "characters/rider/CharFXMan.h"
#include "characters/rider/Peep.h"
#include "characters/rider/rider_services.h"
#include "core/math/Vector4.h"
#include "world/cObjNode.h"

class cRider;
struct tInstanceRecord;
struct tRiderInitializer;

namespace Population {

// A fixed-capacity list of members.
struct tPeepList {
    int32_t count = 0;
    int32_t capacity = 0;
    std::unique_ptr<cPeep*[]> entries;

    bool contains(const cPeep* peep) const;
    bool append(cPeep* peep);
    // Moves the last entry into the member's place.
    bool removeUnordered(const cPeep* peep);
    // Shifts the later entries down one place.
    bool removeOrdered(const cPeep* peep);
};

// The list tags of getNumPeeps and getPeepByType.
struct eHuman {};
struct eComputer {};
struct eRezivIdude {};
struct eLOD {};

class cTimerMan {
public:
    static uint32_t getAITick() { return m_AITick; }
    void init();
    void reset() { m_AITick = 0; }
    void update() {}
    void postUpdate() { ++m_AITick; }
    void render() {}
    void purge() { m_initialized = false; }

    // One tick per population update; wraps as an unsigned count.
    static uint32_t m_AITick;
    static bool m_initialized;
};

class cSpawnMan {
public:
    static constexpr int32_t kMaxPending = 16;

    // Brain types 0 (local human), 1, 2 and 5 (CPU) and 4 (passive); null
    // for 3 and any other value.
    static cRider* createDancer(const tRiderInitializer& init, int32_t index, eBrainType type);
    static cRider* createRezivIdude(const tRiderInitializer& init, int32_t index);
    // Queues the character for deletion at the next reset; false (nothing
    // queued) when it is already queued or the list holds 16.
    bool deleteDancer(cRider* character);

    void init() { m_initialized = true; }
    void reset();
    void update() {}
    void render() {}
    void purge();

    int32_t pendingCount() const { return m_pendingCount; }
    cRider* pending(int32_t index) const {
        return index >= 0 && index < m_pendingCount ? m_pending[index] : nullptr;
    }

    static bool m_initialized;

private:
    static void destroy(cRider* character);

    cRider* m_pending[kMaxPending] = {};
    int32_t m_pendingCount = 0;
};

class cAILODMan {
public:
    static constexpr float kFarDistance = 9000000.0f;  // 3,000 units, squared
    static constexpr float kNearDistance = 90000.0f;   // 300 units, squared
    static constexpr int32_t kMaxLevel0 = 2;
    static constexpr int32_t kMaxLevel1 = 6;

    void init() { m_initialized = true; }
    void purge() { m_initialized = false; }
    void reset() {}
    void render() {}
    void update();

    bool m_initialized = false;
};

class cMultiplayerMan {
public:
    void init() {}
    void reset();
    void update() {}
    void render() {}
    void purge() {}

    bool m_twoPlayers = false;
    cRider* m_players[2] = {};
};

enum eStageObjectType : int32_t { kStageObjectNunchuk = 0, kStageObjectRemote = 1 };

class cStageObjMan {
public:
    void init();
    void reset();
    void update() {}
    void render() {}
    void purge();
    bool InitObject(eStageObjectType type, const char* name, float a, float b);

    struct tEntry {
        tInstanceRecord* instance = nullptr;
        t4Vector vector = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
    };
    tEntry m_objects[2];
    bool m_initialized = false;
};

class cPopulationMan final : public cObjNode {
public:
    static constexpr int32_t kMaxPeeps = 12;
    static constexpr int kBucket = 6;

    // Makes the singleton (replacing any before it).
    static cPopulationMan* create();
    ~cPopulationMan() override;

    // At most 12 members (signed comparison), `numFocusPoints` focus points.
    void init(int32_t maxPeeps, uint32_t numFocusPoints);
    // The member's slot; -1 (nothing added) when every slot holds another
    // member or the population is not initialised.
    static int32_t addPeep(cPeep* peep);
    static void removePeep(cPeep* peep, bool keep);
    // Null past the active count.
    static cPeep* getActivePeep(uint32_t index);

    template <class Tag>
    static int32_t getNumPeeps();
    // Null past the list's count.
    template <class Tag>
    static const cPeep* getPeepByType(int32_t index);

    void reset();
    bool updateLoad();
    void update() override;
    void render() override;
    void clipAndSkin();
    void purge();
    static void updateDistances();
    static void updateFocusPoints();
    static void validate() {}

    cTimerMan m_timerMan;
    cSpawnMan m_spawnMan;
    cAILODMan m_lodMan;
    cMultiplayerMan m_multiplayerMan;
    cStageObjMan m_stageObjMan;
    cCharFXMan m_charFXMan;

    static bool m_initialized;
    static cPopulationMan* m_populationMan;
    static int32_t m_maxPeeps;
    static int32_t m_numActivePeeps;
    static std::unique_ptr<cPeep*[]> m_peeps;
    static int32_t m_numFocusPoints;
    static std::unique_ptr<t4Vector[]> m_focusPoints;
    static cPeep* m_peepViewPorts[2];
    static tPeepList m_humans;
    static tPeepList m_computers;
    static tPeepList m_rezividudes;
    static tPeepList m_LODOrderedRiders;

private:
    cPopulationMan();
    static tPeepList* kindList(const cPeep* peep);
    // The character a member drives, through its brain.
    static cRider* characterOf(const cPeep* peep);
    void sortByDistance();
};

template <class Tag>
const tPeepList& PeepList();
template <>
inline const tPeepList& PeepList<eHuman>() {
    return cPopulationMan::m_humans;
}
template <>
inline const tPeepList& PeepList<eComputer>() {
    return cPopulationMan::m_computers;
}
template <>
inline const tPeepList& PeepList<eRezivIdude>() {
    return cPopulationMan::m_rezividudes;
}
template <>
inline const tPeepList& PeepList<eLOD>() {
    return cPopulationMan::m_LODOrderedRiders;
}

template <class Tag>
int32_t cPopulationMan::getNumPeeps() {
    return PeepList<Tag>().count;
}

template <class Tag>
const cPeep* cPopulationMan::getPeepByType(int32_t index) {
    const tPeepList& list = PeepList<Tag>();
    if (index < 0 || index >= list.count) {
        return nullptr;
    }
    return list.entries[static_cast<size_t>(index)];
}

}  // namespace Population
