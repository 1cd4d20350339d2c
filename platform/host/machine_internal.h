#pragma once

// What the OS services share with the machine: the arenas, the system
// callbacks and the helpers the scheduler calls back into.

#include <functional>
#include <vector>

#include "host/machine.h"
#include "host/scheduler.h"

namespace host {

struct Machine {
    MachineConfig config;
    Scheduler* scheduler = nullptr;
    std::function<int()> gameMain;
    OSThread mainThread{};

    uint8_t* mem1Allocation = nullptr;
    uint8_t* mem2Allocation = nullptr;
    uint8_t* mem1 = nullptr;  // page-aligned bases
    uint8_t* mem2 = nullptr;
    void* mem1Lo = nullptr;
    void* mem1Hi = nullptr;
    void* mem2Lo = nullptr;
    void* mem2Hi = nullptr;

    OSResetCallback resetCallback = nullptr;
    OSPowerCallback powerCallback = nullptr;
    bool resetButtonHeld = false;

    std::vector<std::function<void()>> exitHooks;
    struct StateEntry {
        std::type_index type;
        void* object;
        void (*destroy)(void*);
    };
    std::vector<StateEntry> states;
};

// The booted machine (fails loudly when none is).
Machine& CurrentMachine();

// Runs the exit hooks of the current run (newest first).
void RunExitHooks();
// Unlocks every mutex an ending thread still holds.
void ReleaseHeldMutexes(OSThread* thread);

}  // namespace host
