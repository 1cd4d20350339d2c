/*
 * Moves pad samples between two threads through a ring of frames and owns the devices behind them.
 * cacheInput fills the frame at the write index from every device and only then advances that
 * index, so nextInput cannot step onto a half-written frame. The value getters read the frame that
 * nextInput last selected. Every public call does nothing, or answers zero or null, until an init
 * call has set the flag, and again after purge.
 */
#include "dance/pad/PadCache.h"

#include <algorithm>

#include "dance/pad/NWiiPadDevice.h"

cPadCache* PadCache = nullptr;

cPadCache::cPadCache() : mFrames{} {}

cPadCache::~cPadCache() {
    purge();
}

void cPadCache::init() {
    mDeviceCount = cPadDevice::construct(mDevices, cPadDevice::kMaxDevices);
    // With read 29 and write 0 the ring counts as empty, because the frame after 29 is 0, the
    // write index. The writer can fill frames 0 to 28 before it meets the read index, so at most
    // 29 samples wait.
    mReadIndex = kNumFrames - 1;
    mWriteIndex = 0;
    mInitialised = true;
}

void cPadCache::initWithDevices(cPadDevice** devices, int32_t count) {
    mDeviceCount = std::clamp(count, 0, cPadDevice::kMaxDevices);
    for (int32_t i = 0; i < mDeviceCount; ++i) {
        mDevices[i] = devices[i];
    }
    mReadIndex = kNumFrames - 1;
    mWriteIndex = 0;
    mInitialised = true;
}

void cPadCache::purge() {
    if (!mInitialised) {
        return;
    }
    for (cPadDevice*& device : mDevices) {
        delete device;
        device = nullptr;
    }
    mDeviceCount = 0;
    mInitialised = false;
}

void cPadCache::cacheInput() {
    if (!mInitialised) {
        return;
    }
    const int32_t write = mWriteIndex;
    if (write == mReadIndex) {
        // The reader is a whole ring behind and still reads this frame.
        mDroppedCount += 1;
        return;
    }
    tFrame& frame = mFrames[write];
    for (int32_t d = 0; d < cPadDevice::kMaxDevices; ++d) {
        tSlot& slot = frame.slots[d];
        // What a device leaves unwritten reads 0.0, never an older sample.
        std::fill(std::begin(slot.values), std::end(slot.values), 0.0f);
        cPadDevice* device = d < mDeviceCount ? mDevices[d] : nullptr;
        slot.count = device != nullptr ? device->sampleButtons(slot.values, kNumValues) : 0;
        slot.count = std::clamp(slot.count, 0, kNumValues);
    }
    mWriteIndex = (write + 1) % kNumFrames;
}

bool cPadCache::nextInput() {
    if (!mInitialised) {
        return false;
    }
    const int32_t next = (mReadIndex + 1) % kNumFrames;
    if (next == mWriteIndex) {
        // The read index stays put, so the getters keep answering from the frame taken last.
        return false;
    }
    mReadIndex = next;
    return true;
}

int32_t cPadCache::numButtons(int32_t device) const {
    if (!mInitialised || device < 0 || device >= cPadDevice::kMaxDevices) {
        return 0;
    }
    return mFrames[mReadIndex].slots[device].count;
}

const float* cPadCache::buttonValues(int32_t device) const {
    if (!mInitialised || device < 0 || device >= cPadDevice::kMaxDevices) {
        return nullptr;
    }
    return mFrames[mReadIndex].slots[device].values;
}

void cPadCache::clearAllVibrations() {
    if (!mInitialised) {
        return;
    }
    for (int32_t i = 0; i < mDeviceCount; ++i) {
        if (mDevices[i] != nullptr) {
            mDevices[i]->clearAllVibrations();
        }
    }
}

cPadDevice* cPadCache::device(int32_t index) const {
    if (!mInitialised || index < 0 || index >= mDeviceCount) {
        return nullptr;
    }
    return mDevices[index];
}

cNWiiPadDevice* cPadCache::remote(int32_t channel) const {
    // The cast also gives null for a device of another class, such as one passed to
    // initWithDevices.
    return dynamic_cast<cNWiiPadDevice*>(device(channel));
}
