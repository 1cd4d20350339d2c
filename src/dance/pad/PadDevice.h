#pragma once

// An input device that the pad cache samples once per retrace: it writes its
// current raw values into a frame slot and drives its rumble actuators.

#include <cstdint>

class cPadDevice {
public:
    static constexpr int kMaxDevices = 4;

    virtual ~cPadDevice() = default;
    // Writes at most `max` raw values into `values`; answers how many.
    virtual int sampleButtons(float* values, int max) = 0;
    virtual int numActuators() { return 0; }
    // Sets one actuator's level (0.0 off).
    virtual void setActuator(int /*index*/, float /*level*/) {}
    virtual void resetMotionValues() = 0;

    // Sets every actuator to 0.0, asking the count again before each step.
    void clearAllVibrations();

    // Runs the remote class's set-up, then makes a remote device for each
    // index 0 to min(n, 4) - 1 into `devices` (null where one could not be
    // made); answers min(n, 4).
    static int construct(cPadDevice** devices, int n);
};

// The remote library's allocator pair: MEM2 arrays.
void* alloc32_MEM2(uint32_t size);
bool free32_MEM2(void* block);
