#include "core/thread/Mutex.h"

namespace JX::Thread {

Mutex::Mutex(const MutexParameters* parameters, bool useDefaults) : mMutex{} {
    if (parameters != nullptr) {
        Init(parameters);
    } else if (useDefaults) {
        const MutexParameters defaults;
        Init(&defaults);
    }
}

bool Mutex::Init(const MutexParameters* parameters) {
    if (parameters == nullptr) {
        return false;
    }
    OSInitMutex(&mMutex);
    return true;
}

int32_t Mutex::Lock(const ThreadTime& deadline) {
    if (deadline == kTimeoutNone) {
        OSLockMutex(&mMutex);
        return mMutex.count;
    }
    // The first try comes before the clock is read, so a deadline already
    // past still gets one.
    for (;;) {
        if (OSTryLockMutex(&mMutex)) {
            return mMutex.count;
        }
        if (!DeadlineAllowsRetry(deadline)) {
            return kResultTimeout;
        }
        ThreadSleep(1);
    }
}

int32_t Mutex::Unlock() {
    if (!HasLock()) {
        return kResultError;
    }
    const int32_t count = mMutex.count;
    OSUnlockMutex(&mMutex);
    return count - 1;
}

bool Mutex::HasLock() const {
    return mMutex.thread != nullptr && mMutex.thread == GetThreadId();
}

}  // namespace JX::Thread
