#include "core/thread/Semaphore.h"

namespace JX::Thread {

Semaphore::Semaphore(const SemaphoreParameters* parameters, bool useDefaults)
    : mSemaphore{}, mCount(0) {
    if (parameters != nullptr) {
        Init(parameters);
    } else if (useDefaults) {
        const SemaphoreParameters defaults;
        Init(&defaults);
    }
}

bool Semaphore::Init(const SemaphoreParameters* parameters) {
    if (parameters == nullptr) {
        return false;
    }
    OSInitSemaphore(&mSemaphore, parameters->mInitialCount);
    return true;
}

int32_t Semaphore::Wait(const ThreadTime& deadline) {
    if (deadline == kTimeoutNone) {
        return OSWaitSemaphore(&mSemaphore);
    }
    for (;;) {
        const int32_t left = OSTryWaitSemaphore(&mSemaphore);
        if (left >= 0) {
            return left;
        }
        if (!DeadlineAllowsRetry(deadline)) {
            return kResultTimeout;
        }
        ThreadSleep(1);
    }
}

int32_t Semaphore::Post(int32_t count) {
    int32_t after = OSGetSemaphoreCount(&mSemaphore);
    for (int32_t index = 0; index < count; ++index) {
        after = OSSignalSemaphore(&mSemaphore);
    }
    return after;
}

int32_t Semaphore::GetCount() {
    return OSGetSemaphoreCount(&mSemaphore);
}

}  // namespace JX::Thread
