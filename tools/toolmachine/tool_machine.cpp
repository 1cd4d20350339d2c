/*
 * Sets up a small host machine, starts the engine's memory system on it and runs a callback there.
 * The arena bounds are aligned inward before vkInitMemorySystem, and the arenas are emptied after
 * it, before the callback gets control.
 */
#include "tool_machine.h"

#include <cstdint>

#include "core/memory/MemorySystem.h"
#include "host/machine.h"
#include "rvl/os.h"

namespace toolmachine {

namespace {

// Adding 31 before clearing the low five bits rounds up: 0x1001 becomes 0x1020, and 0x1020 stays.
void* AlignUp(void* p) {
    return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t{31});
}

void* AlignDown(void* p) {
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{31});
}

}  // namespace

int RunOnToolMachine(const std::function<void()>& body) {
    host::MachineConfig config;
    config.mem1Size = 8u << 20;
    config.mem2Size = 16u << 20;
    config.watchdogSeconds = 0;
    config.trace = false;
    return host::Run(config, [&] {
        OSSetMEM1ArenaLo(AlignUp(OSGetMEM1ArenaLo()));
        OSSetMEM1ArenaHi(AlignDown(OSGetMEM1ArenaHi()));
        OSSetMEM2ArenaLo(AlignUp(OSGetMEM2ArenaLo()));
        OSSetMEM2ArenaHi(AlignDown(OSGetMEM2ArenaHi()));
        vkInitMemorySystem();
        // The heap took the arenas: nothing else is carved from them.
        OSSetMEM1ArenaLo(OSGetMEM1ArenaHi());
        OSSetMEM2ArenaLo(OSGetMEM2ArenaHi());
        body();
        return 0;
    });
}

}  // namespace toolmachine
