#pragma once

// A condition variable built from two semaphores and a mutex. A signalling
// phase holds the block lock from its start until its last wake-up is
// taken, so threads that start waiting meanwhile cannot steal that phase's
// wake-ups and wait for the next signal.

#include <cstdint>

#include "core/thread/AtomicInt.h"
#include "core/thread/Mutex.h"
#include "core/thread/Semaphore.h"
#include "core/thread/ThreadTypes.h"

namespace JX::Thread {

struct ConditionParameters {
    ConditionParameters() = default;
    explicit ConditionParameters(const char* name);

    bool mDefault = true;
    char mName[16] = {};  // kept, not used
};

struct JXConditionData {
    AtomicInt<int32_t> mWaitersBlocked;  // entered Wait, not yet accounted for
    int32_t mWaitersToUnblock;           // wake-ups granted, not yet taken
    int32_t mWaitersGone;                // left by timeout with no wake-up pending
    Semaphore mBlockQueue;               // where waiters sleep
    Semaphore mBlockLock;                // a signalling phase against new waiters
    Mutex mUnblockLock;                  // guards the two counts above

    JXConditionData();
};

class Condition {
public:
    explicit Condition(const ConditionParameters* parameters = nullptr, bool useDefaults = true);
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    bool Init(const ConditionParameters* parameters);

    // Releases `mutex` (held once by the caller), waits for a signal until
    // the deadline and takes the mutex again. The block queue's result (0 or
    // more, or kResultTimeout), kResultError when the mutex cannot be taken
    // again, or kResultError at once when the caller does not hold it.
    int32_t Wait(Mutex* mutex, const ThreadTime& deadline = kTimeoutNone);

    // Wakes one waiter, or with `broadcast` every thread waiting right now.
    bool Signal(bool broadcast = false);

    JXConditionData mData;
    ConditionParameters mParameters;
};

}  // namespace JX::Thread
