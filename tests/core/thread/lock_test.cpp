// Mutexes, semaphores and the futex of the thread library, on the host
// machine's one virtual CPU.

#include <gtest/gtest.h>

#include "core/thread/Futex.h"
#include "core/thread/Mutex.h"
#include "core/thread/Semaphore.h"
#include "core/thread/Thread.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace {

using namespace JX::Thread;
using support::RunOnMachine;

// A helper thread at library priority 0 (OS 16, behind the main thread).
struct Helper {
    Thread thread;
    void Start(RunnableFunction function, void* context) {
        ASSERT_NE(thread.Begin(function, context), nullptr);
    }
};

struct HoldContext {
    Mutex* mutex;
    Semaphore* release;
    int64_t holdMilliseconds;
};

// Takes the mutex, then keeps it until told to let go (or for a while).
int32_t HoldMutex(void* argument) {
    auto* context = static_cast<HoldContext*>(argument);
    context->mutex->Lock();
    if (context->release != nullptr) {
        context->release->Wait();
    } else {
        ThreadSleep(static_cast<ThreadTime>(context->holdMilliseconds));
    }
    context->mutex->Unlock();
    return 0;
}

TEST(ThreadMutex, TryOnceAndRecursion) {
    EXPECT_EQ(0, RunOnMachine([] {
                  Mutex mutex;
                  EXPECT_EQ(mutex.Lock(kTimeoutImmediate), 1);
                  EXPECT_EQ(mutex.Lock(kTimeoutImmediate), 2) << "the owner locks again";
                  EXPECT_EQ(mutex.GetLockCount(), 2);
                  EXPECT_EQ(mutex.Unlock(), 1);
                  EXPECT_EQ(mutex.Unlock(), 0);
                  EXPECT_EQ(mutex.Unlock(), kResultError) << "not held";

                  Semaphore release;
                  HoldContext context{&mutex, &release, 0};
                  Helper holder;
                  holder.Start(HoldMutex, &context);
                  ThreadSleep(1);  // the holder takes the mutex

                  const OSTime before = OSGetTime();
                  EXPECT_EQ(mutex.Lock(kTimeoutImmediate), kResultTimeout);
                  EXPECT_LT(OSGetTime() - before, OSMillisecondsToTicks(1)) << "no waiting";
                  EXPECT_EQ(mutex.Unlock(), kResultError) << "held by another thread";

                  release.Post(1);
                  EXPECT_EQ(holder.thread.WaitForEnd(), 2);
                  EXPECT_EQ(mutex.Lock(kTimeoutImmediate), 1);
                  mutex.Unlock();
              }));
}

TEST(ThreadMutex, Deadlines) {
    EXPECT_EQ(0, RunOnMachine([] {
                  Mutex mutex;
                  ThreadSleep(5);
                  // A deadline already past still gets its one try.
                  EXPECT_EQ(mutex.Lock(1), 1);
                  mutex.Unlock();

                  HoldContext context{&mutex, nullptr, 10};
                  Helper holder;
                  holder.Start(HoldMutex, &context);
                  ThreadSleep(1);
                  const int64_t start = GetThreadTime();

                  OSTime before = OSGetTime();
                  EXPECT_EQ(mutex.Lock(1), kResultTimeout) << "past deadline, held: one try";
                  EXPECT_LT(OSGetTime() - before, OSMillisecondsToTicks(1));

                  EXPECT_EQ(mutex.Lock(static_cast<ThreadTime>(start + 3)), kResultTimeout);
                  EXPECT_GE(GetThreadTime(), start + 3);
                  EXPECT_LE(GetThreadTime(), start + 5);

                  // The holder lets go after 10 ms, well before this deadline.
                  EXPECT_EQ(mutex.Lock(static_cast<ThreadTime>(start + 100)), 1);
                  EXPECT_LE(GetThreadTime(), start + 12);
                  mutex.Unlock();
                  holder.thread.WaitForEnd();
              }));
}

TEST(ThreadMutex, ConstructionForms) {
    EXPECT_EQ(0, RunOnMachine([] {
                  Mutex later(nullptr, false);
                  EXPECT_FALSE(later.Init(nullptr));
                  const MutexParameters parameters;
                  EXPECT_TRUE(later.Init(&parameters));
                  EXPECT_EQ(later.Lock(), 1);
                  later.Unlock();
              }));
}

struct PostContext {
    Semaphore* semaphore;
    int64_t afterMilliseconds;
};

int32_t PostLater(void* argument) {
    auto* context = static_cast<PostContext*>(argument);
    ThreadSleep(static_cast<ThreadTime>(context->afterMilliseconds));
    context->semaphore->Post(1);
    return 0;
}

TEST(ThreadSemaphore, WaitReturnsTheCountLeft) {
    EXPECT_EQ(0, RunOnMachine([] {
                  const SemaphoreParameters two{2};
                  Semaphore semaphore(&two);
                  EXPECT_EQ(semaphore.Wait(), 1);
                  EXPECT_EQ(semaphore.Wait(kTimeoutImmediate), 0) << "took the only unit";
                  EXPECT_EQ(semaphore.Wait(kTimeoutImmediate), kResultTimeout);
                  EXPECT_EQ(semaphore.Post(3), 3);
                  EXPECT_EQ(semaphore.Post(0), 3);
                  EXPECT_EQ(semaphore.GetCount(), 3);

                  Semaphore empty;
                  EXPECT_EQ(empty.GetCount(), 0) << "defaults start at 0";
              }));
}

TEST(ThreadSemaphore, TimedWait) {
    EXPECT_EQ(0, RunOnMachine([] {
                  Semaphore semaphore;
                  PostContext context{&semaphore, 4};
                  Helper poster;
                  poster.Start(PostLater, &context);
                  const int64_t start = GetThreadTime();
                  EXPECT_EQ(semaphore.Wait(static_cast<ThreadTime>(start + 2)), kResultTimeout);
                  EXPECT_EQ(semaphore.Wait(static_cast<ThreadTime>(start + 50)), 0);
                  EXPECT_LE(GetThreadTime(), start + 6);
                  poster.thread.WaitForEnd();
              }));
}

struct FutexContext {
    Futex* futex;
    int* shared;
    int rounds;
};

// Increments the shared value in two steps with a switch between them: only
// the lock keeps the steps of two threads from interleaving.
int32_t CountUnderFutex(void* argument) {
    auto* context = static_cast<FutexContext*>(argument);
    for (int round = 0; round < context->rounds; ++round) {
        context->futex->Lock();
        EXPECT_EQ(context->futex->Lock(), 1) << "recursive lock reports the previous count";
        const int value = *context->shared;
        OSYieldThread();
        *context->shared = value + 1;
        context->futex->Unlock();
        context->futex->Unlock();
        OSYieldThread();
    }
    return 0;
}

TEST(ThreadFutex, KeepsOtherThreadsOut) {
    EXPECT_EQ(0, RunOnMachine([] {
                  Futex futex;
                  int shared = 0;
                  FutexContext context{&futex, &shared, 50};
                  Helper a;
                  Helper b;
                  a.Start(CountUnderFutex, &context);
                  b.Start(CountUnderFutex, &context);
                  a.thread.WaitForEnd();
                  b.thread.WaitForEnd();
                  EXPECT_EQ(shared, 100);
                  EXPECT_EQ(futex.mUseCount.GetValue(), 0);
                  EXPECT_EQ(futex.mOwner, nullptr);
              }));
}

}  // namespace
