#pragma once

// A counting semaphore with millisecond deadlines over one OS semaphore.

#include <cstdint>

#include "core/thread/ThreadTypes.h"
#include "rvl/os.h"

namespace JX::Thread {

struct SemaphoreParameters {
    int32_t mInitialCount = 0;
};

class Semaphore {
public:
    explicit Semaphore(const SemaphoreParameters* parameters = nullptr, bool useDefaults = true);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    bool Init(const SemaphoreParameters* parameters);

    // Takes one unit: the count left afterwards, or kResultTimeout.
    int32_t Wait(const ThreadTime& deadline = kTimeoutNone);
    // Adds `count` units; the count after the last one.
    int32_t Post(int32_t count = 1);
    int32_t GetCount();

    OSSemaphore mSemaphore;
    int32_t mCount;  // kept for the record's layout; nothing reads it
};

}  // namespace JX::Thread
