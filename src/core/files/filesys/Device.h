#pragma once

// A device of the file system: one driver and, as a rule, one I/O thread
// that runs the device's queue of operations in priority order. A shared
// device has no thread and queues its operations on the null device.

#include <cstddef>
#include <cstdint>

#include "core/thread/Condition.h"
#include "core/thread/Mutex.h"
#include "core/thread/Semaphore.h"
#include "core/thread/Thread.h"

namespace qz::core::filesys {

class AsyncOp;
class DeviceDriver;

class Device {
public:
    Device(DeviceDriver* driver, bool shared);
    // Stops the thread (operations still queued are dropped without their
    // callbacks) and restores the driver.
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The device of a path: its prefix up to ':' matched against the drivers'
    // roots (ASCII case ignored); no ':' gives the null device; null when no
    // device answers. With `expanded`, a path without a prefix is first
    // completed to the default device (data/x becomes dvd:/data/x) there.
    static Device* GetInstance(const char* path, char* expanded = nullptr, size_t expandedSize = 0);

    bool Start();
    void InsertOp(AsyncOp* op, bool front);
    void ChangeOpPriority(AsyncOp* op, int priority);
    // True when the operation was still queued (and is now out of the queue).
    bool RemoveOp(AsyncOp* op);
    // Waits while the operation's status is 0, until the absolute deadline.
    void Wait(AsyncOp* op, uint64_t deadline);
    static int32_t ThreadEntry(void* device);

    // The device whose queue and thread serve this one.
    Device* QueueDevice();
    DeviceDriver* Driver() const { return mpDriver; }
    bool IsShared() const { return mShared != 0; }
    bool IsRunning() const { return mRunning != 0; }
    uint32_t QueuedCount() const { return mQueueCount; }

    Device* mpLink = nullptr;

private:
    void InsertLocked(AsyncOp* op, bool front);
    bool UnlinkLocked(AsyncOp* op);
    void PostCompletion();

    volatile uint8_t mRunning = 0;
    volatile uint8_t mStopRequested = 0;
    uint8_t mShared = 0;
    AsyncOp* mpQueueHead = nullptr;
    AsyncOp* mpQueueTail = nullptr;
    uint32_t mQueueCount = 0;
    JX::Thread::Mutex mQueueMutex;
    JX::Thread::Condition mQueueCondition;
    JX::Thread::Thread mThread;
    JX::Thread::Semaphore mCompletion;
    int32_t mWaiters = 0;
    DeviceDriver* mpDriver;
};

}  // namespace qz::core::filesys
