#include "core/system/system_services.h"

#include <cstring>

#include "host/machine.h"

tCPUInfo cpuinfo = {};

namespace {

constexpr int kExitFunctionCount = 64;

// The table belongs to the running machine: each boot starts empty.
struct tExitFunctions {
    SYSTEMEXITFUNC exitfunctions[kExitFunctionCount] = {};
};

tExitFunctions& ExitTable() {
    return host::State<tExitFunctions>();
}

}  // namespace

void SYSTEM_addexit(SYSTEMEXITFUNC function) {
    SYSTEMEXITFUNC* table = ExitTable().exitfunctions;
    for (int i = 0; i < kExitFunctionCount; ++i) {
        if (table[i] == function) {
            return;
        }
    }
    for (int i = 0; i < kExitFunctionCount; ++i) {
        if (table[i] == nullptr) {
            table[i] = function;
            return;
        }
    }
}

bool SYSTEM_hasexit(SYSTEMEXITFUNC function) {
    const SYSTEMEXITFUNC* table = ExitTable().exitfunctions;
    for (int i = 0; i < kExitFunctionCount; ++i) {
        if (table[i] == function) {
            return true;
        }
    }
    return false;
}

uint32_t CPU_detect() {
    cpuinfo.clockHz = OS_CORE_CLOCK;
    std::strncpy(cpuinfo.name, "Gekko PowerPC", sizeof cpuinfo.name - 1);
    cpuinfo.name[sizeof cpuinfo.name - 1] = '\0';
    return cpuinfo.clockHz;
}
