#pragma once

// Boots a machine for a test as the program's start-up would before the
// first module: aligned arenas handed whole to the memory system, and with a
// disc, the thread library and the engine file layer over a host folder.

#include <functional>
#include <string>

#include "host/machine.h"

namespace support {

// Runs `body` on the game's main thread with the memory system started;
// returns the run's exit code.
int RunWithEngineHeap(const std::function<void()>& body);

// The same with `discRoot` as the disc and the engine file layer running
// around `body`; the disc settings are reset afterwards.
int RunWithEngineFiles(const std::string& discRoot, const std::function<void()>& body);
// The same on a machine of the given configuration.
int RunWithEngineFiles(const std::string& discRoot, const std::function<void()>& body,
                       const host::MachineConfig& config);

}  // namespace support
