#include "core/thread/Futex.h"

namespace JX::Thread {

Futex::Futex() : mUseCount(), mRecursionCount(0), mOwner(nullptr), mSemaphore{} {
    mUseCount.mValue = 0;
    OSInitSemaphore(&mSemaphore, 0);
}

int32_t Futex::Lock() {
    const ThreadId self = GetThreadId();
    if (mUseCount.Increment() == 1) {
        mOwner = self;
    } else if (mOwner != self) {
        WaitFSemaphore();
        mOwner = self;
    }
    const int32_t previous = mRecursionCount;
    ++mRecursionCount;
    return previous;
}

void Futex::Unlock() {
    if (--mRecursionCount == 0) {
        mOwner = nullptr;
        if (mUseCount.Decrement() > 0) {
            SignalFSemaphore();
        }
    } else {
        mUseCount.Decrement();
    }
}

void Futex::WaitFSemaphore() {
    OSWaitSemaphore(&mSemaphore);
}

void Futex::SignalFSemaphore() {
    OSSignalSemaphore(&mSemaphore);
}

}  // namespace JX::Thread
