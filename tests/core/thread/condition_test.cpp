// The condition variable: signals reach exactly the threads waiting when
// they are sent.

#include <gtest/gtest.h>

#include "core/thread/Condition.h"
#include "core/thread/Mutex.h"
#include "core/thread/Thread.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace {

using namespace JX::Thread;
using support::RunOnMachine;

struct Shared {
    Mutex mutex;
    Condition condition;
    int waiting = 0;
    int woken = 0;
    int timedOut = 0;
    ThreadTime deadline = kTimeoutNone;
};

int32_t WaitOnce(void* argument) {
    auto* shared = static_cast<Shared*>(argument);
    shared->mutex.Lock();
    ++shared->waiting;
    const int32_t result = shared->condition.Wait(&shared->mutex, shared->deadline);
    if (result >= 0) {
        ++shared->woken;
    } else {
        ++shared->timedOut;
    }
    EXPECT_EQ(shared->mutex.GetLockCount(), 1) << "the mutex is held again";
    shared->mutex.Unlock();
    return result;
}

// Waiters at library priority -2 (OS 18) run only while the main thread is
// blocked, so each is waiting before the main thread goes on.
void StartWaiters(Thread* threads, int count, Shared* shared) {
    ThreadParameters parameters;
    parameters.mnPriority = -2;
    for (int index = 0; index < count; ++index) {
        ASSERT_NE(threads[index].Begin(WaitOnce, shared, &parameters), nullptr);
    }
    ThreadSleep(1);
    ASSERT_EQ(shared->waiting, count);
}

TEST(ThreadCondition, SignalWithoutWaitersIsNotKept) {
    EXPECT_EQ(0, RunOnMachine([] {
                  Shared shared;
                  EXPECT_TRUE(shared.condition.Signal(false));
                  EXPECT_TRUE(shared.condition.Signal(true));
                  shared.mutex.Lock();
                  const int64_t start = GetThreadTime();
                  EXPECT_EQ(
                      shared.condition.Wait(&shared.mutex, static_cast<ThreadTime>(start + 5)),
                      kResultTimeout);
                  EXPECT_GE(GetThreadTime(), start + 5);
                  EXPECT_EQ(shared.mutex.GetLockCount(), 1);
                  shared.mutex.Unlock();
              }));
}

TEST(ThreadCondition, SignalWakesOneWaiter) {
    EXPECT_EQ(0, RunOnMachine([] {
                  Shared shared;
                  Thread threads[3];
                  StartWaiters(threads, 3, &shared);
                  EXPECT_TRUE(shared.condition.Signal(false));
                  ThreadSleep(2);
                  EXPECT_EQ(shared.woken, 1);
                  EXPECT_TRUE(shared.condition.Signal(false));
                  EXPECT_TRUE(shared.condition.Signal(false));
                  for (Thread& thread : threads) {
                      EXPECT_EQ(thread.WaitForEnd(), 2);
                  }
                  EXPECT_EQ(shared.woken, 3);
              }));
}

TEST(ThreadCondition, BroadcastWakesExactlyTheThreadsWaitingThen) {
    EXPECT_EQ(0, RunOnMachine([] {
                  Shared shared;
                  Thread threads[3];
                  StartWaiters(threads, 3, &shared);

                  shared.mutex.Lock();
                  EXPECT_TRUE(shared.condition.Signal(true));
                  // The broadcaster starts waiting while the wake-ups of its
                  // broadcast are still being taken: it must not take one.
                  const int64_t start = GetThreadTime();
                  EXPECT_EQ(
                      shared.condition.Wait(&shared.mutex, static_cast<ThreadTime>(start + 20)),
                      kResultTimeout);
                  shared.mutex.Unlock();

                  for (Thread& thread : threads) {
                      EXPECT_EQ(thread.WaitForEnd(), 2);
                  }
                  EXPECT_EQ(shared.woken, 3);
                  EXPECT_EQ(shared.timedOut, 0);

                  // The next broadcast finds no one left over.
                  Thread late[2];
                  shared.waiting = 0;
                  shared.woken = 0;
                  StartWaiters(late, 2, &shared);
                  EXPECT_TRUE(shared.condition.Signal(true));
                  for (Thread& thread : late) {
                      EXPECT_EQ(thread.WaitForEnd(), 2);
                  }
                  EXPECT_EQ(shared.woken, 2);
              }));
}

TEST(ThreadCondition, TimedOutWaitersDoNotSwallowLaterSignals) {
    EXPECT_EQ(0, RunOnMachine([] {
                  Shared shared;
                  shared.deadline = 3;
                  Thread early[2];
                  StartWaiters(early, 2, &shared);
                  for (Thread& thread : early) {
                      thread.WaitForEnd();
                  }
                  EXPECT_EQ(shared.timedOut, 2);

                  shared.deadline = kTimeoutNone;
                  shared.waiting = 0;
                  Thread waiter[1];
                  StartWaiters(waiter, 1, &shared);
                  EXPECT_TRUE(shared.condition.Signal(false));
                  EXPECT_EQ(waiter[0].WaitForEnd(100), 2);
                  EXPECT_EQ(shared.woken, 1);
              }));
}

TEST(ThreadCondition, WaitWithoutTheMutexFails) {
    EXPECT_EQ(0, RunOnMachine([] {
                  Shared shared;
                  EXPECT_LT(shared.condition.Wait(&shared.mutex, kTimeoutImmediate), 0);
                  // Nobody was counted: a signal finds no one, and a later
                  // waiter does not wake from it.
                  EXPECT_TRUE(shared.condition.Signal(false));
                  shared.mutex.Lock();
                  EXPECT_EQ(shared.condition.Wait(&shared.mutex, 3), kResultTimeout);
                  shared.mutex.Unlock();
              }));
}

}  // namespace
