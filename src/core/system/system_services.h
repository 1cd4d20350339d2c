#pragma once

// Small system services: the exit-function table, CPU identification and the
// OS mutex wrapper under the memory lock and the render mutex.

#include <cstdint>

#include "rvl/os.h"

using SYSTEMEXITFUNC = void (*)();

// Adds the function unless it is already in the table; a full table (64
// entries) takes nothing more. The program never runs the table.
void SYSTEM_addexit(SYSTEMEXITFUNC function);
// True when the function is in the exit table.
bool SYSTEM_hasexit(SYSTEMEXITFUNC function);

struct tCPUInfo {
    uint32_t clockHz;
    char name[16];
};

extern tCPUInfo cpuinfo;

// Fills `cpuinfo` and returns the CPU clock in Hz.
uint32_t CPU_detect();

namespace KilnSystem {

class Mutex {
public:
    void Create() { OSInitMutex(&m_mutex); }
    void Destroy() {}
    void Lock() { OSLockMutex(&m_mutex); }
    void Unlock() { OSUnlockMutex(&m_mutex); }

private:
    OSMutex m_mutex{};
};

}  // namespace KilnSystem
