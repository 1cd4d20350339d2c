#pragma once

// A lightweight recursive lock: the first locker takes it without touching
// the OS; other threads wait on its semaphore.

#include <cstdint>

#include "core/thread/AtomicInt.h"
#include "core/thread/ThreadTypes.h"
#include "rvl/os.h"

namespace JX::Thread {

class Futex {
public:
    Futex();
    Futex(const Futex&) = delete;
    Futex& operator=(const Futex&) = delete;

    // Returns the recursion count before this lock.
    int32_t Lock();
    void Unlock();

    void WaitFSemaphore();
    void SignalFSemaphore();
    void DestroyFSemaphore() {}

    AtomicInt<int32_t> mUseCount;  // threads holding or waiting
    int32_t mRecursionCount;
    ThreadId mOwner;
    OSSemaphore mSemaphore;
};

}  // namespace JX::Thread
