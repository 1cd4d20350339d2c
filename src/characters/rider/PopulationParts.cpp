// The population's small managers: the AI tick, the spawning and deferred
// deletion of characters, the AI level of detail, the two-player pairing and
// the stage objects the dancers hold.

#include <algorithm>

#include "characters/rider/CharacterHandler.h"
#include "characters/rider/PopulationMan.h"
#include "characters/rider/Rider.h"
#include "characters/rider/RiderAnimModel.h"
#include "core/hash/HashName.h"
#include "world/cFocusMan.h"
#include "world/world_records.h"

namespace Population {

uint32_t cTimerMan::m_AITick = 0;
bool cTimerMan::m_initialized = false;
bool cSpawnMan::m_initialized = false;

namespace {

cRider* CharacterOf(const cPeep* peep) {
    const cBaseBrain* brain = peep != nullptr ? peep->getBrain() : nullptr;
    return brain != nullptr ? brain->getRider() : nullptr;
}

}  // namespace

void cTimerMan::init() {
    if (!m_initialized) {
        m_AITick = 0;
        m_initialized = true;
    }
}

// Spawning.

cRider* cSpawnMan::createDancer(const tRiderInitializer& init, int32_t index, eBrainType type) {
    std::unique_ptr<cBaseBrain> brain;
    switch (type) {
        case kBrainLocalDancer:
            brain = RiderBrainFactory().createPlayer(type);
            break;
        case kBrainSinger:
        case kBrainCPU:
        case kBrainReplay:
            brain = RiderBrainFactory().createComputer(tComputerInitializer{type, &init, index});
            break;
        case kBrainExtra:
            brain = std::make_unique<cBaseBrain>(kBrainExtra);
            break;
        case kBrainNPC:
        case kBrainUnset:
            break;
    }
    if (brain == nullptr) {
        return nullptr;  // party freaks come from createRezivIdude
    }
    cRider* rider = new cRider;
    cDancerHandler* handler = new cDancerHandler(rider, std::move(brain));
    handler->initHandlerAndCharacter(&init, index);
    handler->resetTeleport(&init);
    return rider;
}

cRider* cSpawnMan::createRezivIdude(const tRiderInitializer& init, int32_t index) {
    cRider* rider = new cRider;
    cNPCHandler* handler = new cNPCHandler(rider, std::make_unique<cBaseBrain>(kBrainNPC));
    handler->initHandlerAndCharacter(&init, index);
    handler->resetTeleport(&init);
    return rider;
}

bool cSpawnMan::deleteDancer(cRider* character) {
    if (character == nullptr || m_pendingCount >= kMaxPending ||
        std::find(m_pending, m_pending + m_pendingCount, character) != m_pending + m_pendingCount) {
        return false;
    }
    m_pending[m_pendingCount++] = character;
    return true;
}

void cSpawnMan::destroy(cRider* character) {
    // The handler releases everything the character refers to first.
    delete character->m_handler;
    delete character;
}

void cSpawnMan::reset() {
    for (int32_t i = 0; i < m_pendingCount; ++i) {
        destroy(m_pending[i]);
        m_pending[i] = nullptr;
    }
    m_pendingCount = 0;
}

void cSpawnMan::purge() {
    if (!m_initialized) {
        return;
    }
    while (cPopulationMan::m_numActivePeeps > 0) {
        cPeep* peep = cPopulationMan::getActivePeep(0);
        if (peep == nullptr) {
            break;
        }
        cPopulationMan::removePeep(CharacterOf(peep) != nullptr ? CharacterOf(peep) : peep, true);
    }
    if (cPopulationMan::m_peeps != nullptr) {
        for (int32_t i = 0; i < cPopulationMan::m_maxPeeps; ++i) {
            cPeep*& slot = cPopulationMan::m_peeps[static_cast<size_t>(i)];
            if (slot == nullptr) {
                continue;
            }
            cRider* character = CharacterOf(slot);
            slot = nullptr;
            // A character queued for deletion is the next reset's.
            if (character != nullptr && std::find(m_pending, m_pending + m_pendingCount,
                                                  character) == m_pending + m_pendingCount) {
                destroy(character);
            }
        }
    }
    m_initialized = false;
}

// Level of detail.

void cAILODMan::update() {
    const tPeepList& list = cPopulationMan::m_LODOrderedRiders;
    int32_t wanted[cPopulationMan::kMaxPeeps] = {};
    int32_t level0 = 0;
    int32_t level1 = 0;
    const int32_t count = std::min(list.count, cPopulationMan::kMaxPeeps);
    for (int32_t i = 0; i < count; ++i) {
        const cPeep* peep = list.entries[static_cast<size_t>(i)];
        const cRider* rider = CharacterOf(peep);
        if (rider == nullptr || rider->m_model == nullptr) {
            continue;
        }
        int32_t w = 0;
        const cBaseBrain* brain = peep->getBrain();
        if (brain->getType() != kBrainLocalDancer && brain->getType() != kBrainSinger) {
            const float d = peep->m_focusDistance;
            if (d > kFarDistance || !cFocusMan::inFocus(peep->getPosition())) {
                w = 2;
            } else if (d > kNearDistance) {
                w = 1;
            }
        }
        wanted[i] = w;
        const int32_t c = rider->m_model->m_currentLODSlot;
        const int32_t r = rider->m_model->m_desiredLODSlot;
        if (c == 0 || (r == 0 && w == 0)) {
            ++level0;
        } else if (c == 1 || (r == 1 && w == 1)) {
            ++level1;
        }
    }
    // Members nearer the front are served first.
    for (int32_t i = 0; i < count; ++i) {
        cRider* rider = CharacterOf(list.entries[static_cast<size_t>(i)]);
        if (rider == nullptr || rider->m_model == nullptr) {
            continue;
        }
        int32_t w = wanted[i];
        const int32_t c = rider->m_model->m_currentLODSlot;
        if (rider->m_model->m_desiredLODSlot == w) {
            continue;
        }
        if (w == 0) {
            if (c == 0 || level0 < kMaxLevel0) {
                if (c != 0) {
                    ++level0;
                }
                rider->setDesAILOD(0);
                continue;
            }
            w = 1;
        }
        if (w == 1) {
            if (c == 1 || level1 < kMaxLevel1) {
                if (c != 1) {
                    ++level1;
                }
                rider->setDesAILOD(1);
                continue;
            }
        }
        rider->setDesAILOD(2);
    }
}

// Two players.

void cMultiplayerMan::reset() {
    const tPeepList& humans = cPopulationMan::m_humans;
    m_twoPlayers = humans.count == 2;
    for (int32_t i = 0; i < 2; ++i) {
        m_players[i] =
            i < humans.count ? CharacterOf(humans.entries[static_cast<size_t>(i)]) : nullptr;
    }
}

// Stage objects.

void cStageObjMan::init() {
    if (m_initialized) {
        return;
    }
    m_objects[0] = tEntry{};
    m_objects[1] = tEntry{};
    InitObject(kStageObjectRemote, "wii_wiimote", 0.0f, 0.1f);
    InitObject(kStageObjectNunchuk, "wii_nunchuck", 0.0f, 0.1f);
    m_initialized = true;
}

bool cStageObjMan::InitObject(eStageObjectType type, const char* name, float a, float b) {
    if (type < 0 || type > 1) {
        return false;
    }
    tInstanceRecord* instance = nullptr;
    if (!RiderGame().inFrontEnd()) {
        instance = RiderGame().worldInstance(GetHashValue64(name));
        if (instance != nullptr) {
            instance->m_stageValueA = a;
            instance->m_stageValueB = b;
            instance->m_stageFlags = 0;
        }
    }
    m_objects[type].instance = instance;
    m_objects[type].vector = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
    return instance != nullptr;
}

void cStageObjMan::reset() {
    for (tEntry& entry : m_objects) {
        if (entry.instance != nullptr) {
            entry.instance->m_stageValueA = 0.0f;
        }
        entry.vector = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

void cStageObjMan::purge() {
    m_objects[0] = tEntry{};
    m_objects[1] = tEntry{};
    m_initialized = false;
}

}  // namespace Population
