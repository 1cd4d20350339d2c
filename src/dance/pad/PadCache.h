#pragma once

// The ring that carries the pads' raw values from the timer thread, which
// samples every device once per retrace, to the main thread, which takes one
// frame per game update. The timer thread is the only writer of frames and of
// the write index, the main thread the only writer of the read index; on the
// one CPU the hand-over between threads orders each index store after the
// frame it publishes, so plain 32-bit indices need no lock.
//
// The writer never touches the frame at the read index: when the reader has
// fallen so far behind that the next frame to write is the one it reads, the
// new sample is dropped and counted.

#include <cstdint>

#include "dance/pad/PadDevice.h"

class cNWiiPadDevice;

class cPadCache {
public:
    static constexpr int32_t kNumFrames = 30;
    static constexpr int32_t kNumValues = 128;

    struct tSlot {
        int32_t count;
        float values[kNumValues];
    };
    struct tFrame {
        tSlot slots[cPadDevice::kMaxDevices];
    };

    cPadCache();
    ~cPadCache();
    cPadCache(const cPadCache&) = delete;
    cPadCache& operator=(const cPadCache&) = delete;

    // Makes the four devices, read index 29, write index 0.
    void init();
    // Destroys the devices.
    void purge();
    // Timer thread: one frame from every device.
    void cacheInput();
    // Main thread: takes the next waiting frame; false when none waits.
    bool nextInput();
    int32_t numButtons(int32_t device) const;
    const float* buttonValues(int32_t device) const;
    void clearAllVibrations();

    bool isInitialised() const { return mInitialised; }
    int32_t deviceCount() const { return mDeviceCount; }
    cPadDevice* device(int32_t index) const;
    // The remote on `channel`, or null.
    cNWiiPadDevice* remote(int32_t channel) const;
    int32_t readIndex() const { return mReadIndex; }
    int32_t writeIndex() const { return mWriteIndex; }
    // Samples dropped because the reader was a whole ring behind.
    uint32_t droppedCount() const { return mDroppedCount; }

    // For tests: devices of their own instead of the remotes (owned by the
    // cache from now on). Marks the cache initialised.
    void initWithDevices(cPadDevice** devices, int32_t count);

private:
    bool mInitialised = false;
    tFrame mFrames[kNumFrames];
    volatile int32_t mReadIndex = 0;
    volatile int32_t mWriteIndex = 0;
    int32_t mDeviceCount = 0;
    cPadDevice* mDevices[cPadDevice::kMaxDevices] = {};
    uint32_t mDroppedCount = 0;
};

// The program's pad cache, published once initialised; null before.
extern cPadCache* PadCache;
