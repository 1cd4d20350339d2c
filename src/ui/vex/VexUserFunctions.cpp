#include "ui/vex/VexUserFunctions.h"

#include <cstddef>
#include <cstring>

VexUserFunctions gVexFuncs;

VexUserFunctions::VexUserFunctions() {
    // Slots 0 to 41 start empty; the reserved slot keeps whatever it held
    // (the global table itself starts zeroed).
    std::memset(static_cast<void*>(this), 0, offsetof(VexUserFunctions, Reserved));
}

void _passthruToMemFree(void* p, size_t) {
    VexHostCall(gVexFuncs.FreeMemory, p);
}

void VexFillDefaultHostSlots(VexUserFunctions& table) {
    if (table.FreeMemorySized == nullptr) {
        table.FreeMemorySized = _passthruToMemFree;
    }
}
