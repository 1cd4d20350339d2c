#pragma once

// The kinds of brain that drive a character and the states of a character's
// controls, shared by the brains, the on-stage characters and the game
// flow's events.

#include <cstdint>

struct tRiderInitializer;

enum eBrainType : int32_t {
    kBrainLocalDancer = 0,  // gesture input of a local player
    kBrainSinger = 1,       // a singing player whose character dances by itself
    kBrainCPU = 2,          // a CPU opponent
    kBrainNPC = 3,          // a non-playing character
    kBrainExtra = 4,        // a cut-scene extra (a passive brain)
    kBrainReplay = 5,       // a choreography replay, danced at full performance
    kBrainUnset = 7,
};

// The control a character's handler runs.
enum eControlState : int32_t {
    kControlVoid = 0,
    kControlReset = 1,
    kControlDance = 2,
    kControlPractice = 3,
    kControlEntrance = 4,
    kControlExit = 5,
};

namespace Population {

// What the population hands a CPU brain: its type first, then the
// character's set-up and its index.
struct tComputerInitializer {
    eBrainType type = kBrainCPU;
    const tRiderInitializer* rider = nullptr;
    int32_t index = 0;
};

}  // namespace Population
