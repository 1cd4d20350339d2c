#pragma once

// A recursive mutex with millisecond deadlines over one OS mutex.

#include <cstdint>

#include "core/thread/ThreadTypes.h"
#include "rvl/os.h"

namespace JX::Thread {

struct MutexParameters {
    // Nothing here is read on this platform.
    bool mIntraProcess = true;
};

class Mutex {
public:
    // Without parameters and with the flag set the mutex is ready at once;
    // without either it waits for Init.
    explicit Mutex(const MutexParameters* parameters = nullptr, bool useDefaults = true);
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    bool Init(const MutexParameters* parameters);

    // The lock count after locking (1 for a first lock), or kResultTimeout.
    int32_t Lock(const ThreadTime& deadline = kTimeoutNone);
    // The lock count left, or kResultError when the caller does not hold it.
    int32_t Unlock();
    int32_t GetLockCount() const { return mMutex.count; }
    bool HasLock() const;

    OSMutex mMutex;
};

}  // namespace JX::Thread
