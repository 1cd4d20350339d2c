#include "core/thread/Condition.h"

#include <cstring>

namespace JX::Thread {

namespace {
// The count of timed-out waiters is folded back before it could overflow.
constexpr int32_t kWaitersGoneLimit = (1 << 30) - 1;
}  // namespace

ConditionParameters::ConditionParameters(const char* name) : mDefault(false) {
    if (name != nullptr) {
        std::strncpy(mName, name, sizeof mName - 1);
    }
}

JXConditionData::JXConditionData()
    : mWaitersBlocked(),
      mWaitersToUnblock(0),
      mWaitersGone(0),
      mBlockQueue(nullptr, false),
      mBlockLock(nullptr, false),
      mUnblockLock(nullptr, false) {
    mWaitersBlocked.mValue = 0;
}

Condition::Condition(const ConditionParameters* parameters, bool useDefaults) {
    if (parameters != nullptr) {
        Init(parameters);
    } else if (useDefaults) {
        const ConditionParameters defaults;
        Init(&defaults);
    }
}

bool Condition::Init(const ConditionParameters* parameters) {
    if (parameters == nullptr) {
        return false;
    }
    mParameters = *parameters;
    mParameters.mName[sizeof mParameters.mName - 1] = '\0';
    mData.mWaitersBlocked.SetValue(0);
    mData.mWaitersToUnblock = 0;
    mData.mWaitersGone = 0;
    const SemaphoreParameters empty{0};
    const SemaphoreParameters one{1};
    const MutexParameters mutexDefaults;
    mData.mBlockQueue.Init(&empty);
    mData.mBlockLock.Init(&one);
    mData.mUnblockLock.Init(&mutexDefaults);
    return true;
}

int32_t Condition::Wait(Mutex* mutex, const ThreadTime& deadline) {
    JXConditionData& data = mData;
    // A waiter that does not hold the mutex is turned away before it is
    // counted: a count nobody takes back would hand the next signal to no
    // one and a later waiter a wake-up it was never sent.
    if (mutex == nullptr || !mutex->HasLock()) {
        return kResultError;
    }
    // New waiters are counted only between signalling phases: a thread that
    // starts waiting while a phase's wake-ups are still being taken (the
    // signaller itself, say) waits for the next signal instead of taking one
    // meant for a thread that was already waiting.
    data.mBlockLock.Wait(kTimeoutNone);
    data.mWaitersBlocked.Increment();
    data.mBlockLock.Post(1);
    mutex->Unlock();

    const int32_t result = data.mBlockQueue.Wait(deadline);

    data.mUnblockLock.Lock(kTimeoutNone);
    const int32_t toUnblock = data.mWaitersToUnblock;
    if (toUnblock != 0) {
        data.mWaitersToUnblock = toUnblock - 1;
    } else if (++data.mWaitersGone == kWaitersGoneLimit) {
        data.mBlockLock.Wait(kTimeoutNone);
        data.mWaitersBlocked.Add(-data.mWaitersGone);
        data.mBlockLock.Post(1);
        data.mWaitersGone = 0;
    }
    data.mUnblockLock.Unlock();
    if (toUnblock == 1) {
        // The last wake-up of a signalling phase was taken: new waiters may
        // now be counted for the next one.
        data.mBlockLock.Post(1);
    }

    if (mutex->Lock(kTimeoutNone) < 0) {
        return kResultError;
    }
    return result;
}

bool Condition::Signal(bool broadcast) {
    JXConditionData& data = mData;
    if (data.mUnblockLock.Lock(kTimeoutNone) < 0) {
        return false;
    }
    int32_t wakeups = 0;
    if (data.mWaitersToUnblock != 0) {
        // A signalling phase is running: add to it.
        if (data.mWaitersBlocked.GetValue() == 0) {
            data.mUnblockLock.Unlock();
            return true;
        }
        if (broadcast) {
            wakeups = data.mWaitersBlocked.SetValue(0);
            data.mWaitersToUnblock += wakeups;
        } else {
            wakeups = 1;
            data.mWaitersToUnblock += 1;
            data.mWaitersBlocked.Decrement();
        }
    } else {
        if (data.mWaitersBlocked.GetValue() <= data.mWaitersGone) {
            data.mUnblockLock.Unlock();
            return true;  // nobody to wake
        }
        if (data.mBlockLock.Wait(kTimeoutNone) < 0) {
            data.mUnblockLock.Unlock();
            return false;
        }
        if (data.mWaitersGone != 0) {
            data.mWaitersBlocked.Add(-data.mWaitersGone);
            data.mWaitersGone = 0;
        }
        if (broadcast) {
            wakeups = data.mWaitersBlocked.SetValue(0);
            data.mWaitersToUnblock = wakeups;
        } else {
            wakeups = 1;
            data.mWaitersToUnblock = 1;
            data.mWaitersBlocked.Decrement();
        }
    }
    data.mUnblockLock.Unlock();
    data.mBlockQueue.Post(wakeups);
    return true;
}

}  // namespace JX::Thread
