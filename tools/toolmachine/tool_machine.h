#pragma once

// Tools that run the game's readers need the engine heap, which lives on a
// machine: this runs `body` on a small one (8 MiB MEM1, 16 MiB MEM2, no
// watchdog) with the memory system started over the 32-byte aligned arenas.

#include <functional>

namespace toolmachine {

// host::Run's result (0 when `body` returned normally).
int RunOnToolMachine(const std::function<void()>& body);

}  // namespace toolmachine
