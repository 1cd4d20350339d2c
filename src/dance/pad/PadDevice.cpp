/*
 * Creates the remotes and the MEM2 byte arrays through the flagged operator new, and switches
 * actuators off through each device's own overrides.
 */
#include "dance/pad/PadDevice.h"

#include <algorithm>
#include <new>

#include "core/memory/MemorySystem.h"
#include "dance/pad/NWiiPadDevice.h"

namespace {
constexpr int kMem2Flag = 0x4000;
}  // namespace

void cPadDevice::clearAllVibrations() {
    for (int i = 0; i < numActuators(); ++i) {
        setActuator(i, 0.0f);
    }
}

int cPadDevice::construct(cPadDevice** devices, int n) {
    cNWiiPadDevice::initStatic();
    const int count = std::clamp(n, 0, kMaxDevices);
    for (int channel = 0; channel < count; ++channel) {
        devices[channel] = new (kMem2Flag) cNWiiPadDevice(channel);
    }
    return count;
}

void* alloc32_MEM2(uint32_t size) {
    return new (kMem2Flag) unsigned char[size];
}

bool free32_MEM2(void* block) {
    // The cast restores the element type that alloc32_MEM2 allocated, which delete[] needs; a null
    // block is ignored.
    delete[] static_cast<unsigned char*>(block);
    return true;
}
