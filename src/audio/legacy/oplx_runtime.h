#pragma once

// The runtime's own state beside each bank image. A bank stays byte-exact
// and big-endian in its final memory; words that the console would turn
// into addresses keep their bank offsets, and everything native (list nodes,
// registry handles and clients, sample players, registry class instances)
// lives in these sidecars, allocated from the engine and keyed by offset.

#include <cstdint>

#include "audio/engine/TimerManager.h"
#include "audio/legacy/Oplx.h"
#include "audio/legacy/oplx_state.h"
#include "core/registry/ListDStack.h"
#include "core/registry/Orvik.h"

namespace oplx {

struct BankState;
struct ClassState;
struct ModuleInstance;

// One registry handle of the bank, bound at loading, found by the resident
// offset of its 8 bytes.
struct BoundHandle {
    uint32_t offset = 0;
    uint8_t kind = 0;
    Orvik::GlobalVariableHandle variable;
    Orvik::ClassHandle klass;
    Orvik::FunctionHandle function;
};

// One instruction of a class's program as validated at loading: where its
// state lies in the instance, where its copies start in the bank, and the
// sidecar slot its operation uses (subscription, player, control class or
// bound handle), -1 for none.
struct Instruction {
    uint32_t stateOffset = 0;
    uint32_t copiesOffset = 0;
    uint8_t opcode = 0;
    uint8_t copyCount = 0;
    int16_t slot = -1;
    BoundHandle* handle = nullptr;
};

enum class eSubscription : uint8_t { kDestructor, kGlobalVariable, kClassData, kFunction };

struct SubscriptionSlot {
    uint32_t stateOffset = 0;
    eSubscription kind = eSubscription::kDestructor;
    BoundHandle* handle = nullptr;  // variables and functions; null leaves it unbound
};

struct ClassState {
    BankState* bank = nullptr;
    uint32_t recordOffset = 0;
    uint32_t templateOffset = 0;
    uint32_t instanceSize = 0;
    uint32_t destroyOffset = 0;
    int16_t liveCount = 0;
    int16_t maxInstances = 0;
    BoundHandle* classHandle = nullptr;
    Orvik::ClassConstructorClient constructor;
    CListDStack live;
    SubscriptionSlot* subscriptions = nullptr;
    uint16_t subscriptionCount = 0;
    uint32_t* playerOffsets = nullptr;
    uint8_t playerCount = 0;
    uint32_t* controlOffsets = nullptr;
    uint8_t controlCount = 0;
    Instruction* program = nullptr;
    uint32_t instructionCount = 0;
};

struct BankNode : CListDNode {
    BankState* bank = nullptr;
};

struct BankState {
    BankNode node;
    uint8_t* memory = nullptr;  // final memory: resident part, then the sample block
    uint32_t residentSize = 0;
    uint32_t memorySize = 0;   // resident part and sample block
    uint32_t sampleBlock = 0;  // offset, 0 when none
    uint32_t sampleCount = 0;
    int32_t handle = 0;
    int32_t streamBase = 0;
    char* streamPath = nullptr;
    bool removalPending = false;
    // The removal command found no room in the command buffer: the module
    // timer unlists the bank instead, on the same audio thread.
    bool unlistOnTimer = false;
    ClassState* classes = nullptr;
    uint16_t classCount = 0;
    BoundHandle* handles = nullptr;
    uint32_t handleCount = 0;
    // Handles that no binding names stay unset and fail in the registry.
    BoundHandle unbound;
};

struct InstanceNode : CListDNode {
    ModuleInstance* instance = nullptr;
};

// A registry subscriber of one subscription state.
struct SubscriptionClient {
    Orvik::FunctionClient function;
    Orvik::ClassDestructorClient destructor;
    ModuleInstance* instance = nullptr;
    uint32_t stateOffset = 0;
};

struct ModuleInstance {
    InstanceNode classNode;
    InstanceNode runningNode;
    ClassState* klass = nullptr;
    Orvik::Class* registryInstance = nullptr;
    SubscriptionClient* clients = nullptr;
    Aur9::IOplxSamplePlayer** players = nullptr;
    Orvik::Class** controls = nullptr;
    uint8_t* bytes = nullptr;

    StateView View(uint32_t offset) { return StateView(bytes, klass->instanceSize, offset); }
};

// The runtime's globals.
struct Runtime {
    CListDStack running;
    CListDStack banks;
    qz::audio::core::TimerHandle timer;
    bool timerRegistered = false;
    int32_t handleCounter = 0;
};
Runtime& sndoplx();

extern int32_t gLegacyAzimuths[6][6];
extern bool gAreLegacyAzimuthsInitialized;

// Instance life (the engine lock is held).
void CreateModuleInstance(Orvik::Class* registryInstance, void* parameters, void* context);
// Unlinks, unsubscribes, stops players and releases control instances,
// then frees the instance.
void DestroyModuleInstance(ModuleInstance* instance);

// Runs one instance's program; false when the program destroyed the
// instance (nothing may touch it then).
bool RunInstance(ModuleInstance* instance);

// Unlists a bank on the audio thread and frees its sidecar; with the last
// bank the module timer stops.
void UnlistBank(BankState* bank);
// Unlists the banks whose removal command was lost.
void UnlistLostRemovals();

// The update period in milliseconds.
float UpdatePeriod();

// The player operation's release of a player state's sample player.
void PlayerStop(ModuleInstance* instance, uint32_t slot);
// Clips an input to its selector's range and hands it to the player (the
// azimuth as SetAzimuth); nothing without a player.
void PlayerSetInput(Aur9::IOplxSamplePlayer* player, int selector, int32_t value);

// The factory players are made by, and the sub-mixes new players send to.
extern Aur9::IOplxSamplePlayerFactory* gOplxSamplePlayerFactory;
extern qz::audio::core::PlugIn* gpMasteringSubMix;
extern qz::audio::core::PlugIn* gpOplxFxBusSubMix;

}  // namespace oplx
