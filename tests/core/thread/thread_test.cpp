// Threads of the thread library: records, statuses, joins and priorities.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/thread/JobsEntryPoint.h"
#include "core/thread/Semaphore.h"
#include "core/thread/Thread.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace {

using namespace JX::Thread;
using support::RunOnMachine;

int32_t ReturnContext(void* context) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(context));
}

int32_t WaitOnSemaphore(void* context) {
    static_cast<Semaphore*>(context)->Wait();
    return 7;
}

int32_t SleepThenReturn(void* context) {
    ThreadSleep(static_cast<ThreadTime>(reinterpret_cast<intptr_t>(context)));
    return 5;
}

bool AllStaticRecordsFree() {
    for (int index = 0; index < kStaticThreadRecords; ++index) {
        if (gThreadDynamicDataAllocated[index].GetValue() != 0) {
            return false;
        }
    }
    return true;
}

TEST(ThreadLibrary, PriorityMapping) {
    const struct {
        int32_t library;
        int32_t os;
    } cases[] = {{0, 16}, {2, 14},   {-1, 17},  {15, 1},         {16, 0},
                 {40, 0}, {-15, 31}, {-99, 31}, {INT32_MIN, 31}, {INT32_MAX, 0}};
    for (const auto& item : cases) {
        EXPECT_EQ(ToOSPriority(item.library), item.os) << item.library;
    }
}

TEST(ThreadLibrary, ReturnValueAndStatus) {
    EXPECT_EQ(0, RunOnMachine([] {
                  Thread thread;
                  EXPECT_EQ(thread.GetStatus(), kStatusNone);
                  const ThreadId id = thread.Begin(ReturnContext, reinterpret_cast<void*>(42));
                  ASSERT_NE(id, nullptr);
                  EXPECT_EQ(id, &thread.mThreadData->mOSThread);
                  int32_t result = 0;
                  EXPECT_EQ(thread.WaitForEnd(kTimeoutNone, &result), kStatusEnded);
                  EXPECT_EQ(result, 42);
                  result = 0;
                  EXPECT_EQ(thread.GetStatus(&result), kStatusEnded);
                  EXPECT_EQ(result, 42);
                  result = 0;
                  EXPECT_EQ(thread.WaitForEnd(kTimeoutNone, &result), kStatusEnded)
                      << "a second wait reports the end again";
                  EXPECT_EQ(result, 42);
              }));
}

TEST(ThreadLibrary, BoundedWaits) {
    EXPECT_EQ(
        0, RunOnMachine([] {
            Semaphore go;
            Thread thread;
            ASSERT_NE(thread.Begin(WaitOnSemaphore, &go), nullptr);
            ThreadSleep(1);
            EXPECT_EQ(thread.WaitForEnd(kTimeoutImmediate), kStatusRunning);
            const int64_t start = GetThreadTime();
            EXPECT_EQ(thread.WaitForEnd(static_cast<ThreadTime>(start + 3)), kStatusRunning);
            EXPECT_GE(GetThreadTime(), start + 3);

            go.Post(1);
            int32_t result = 0;
            EXPECT_EQ(thread.WaitForEnd(static_cast<ThreadTime>(GetThreadTime() + 50), &result),
                      kStatusEnded);
            EXPECT_EQ(result, 7);
            EXPECT_TRUE(thread.mThreadData->mbJoined);

            Thread sleeper;
            ASSERT_NE(sleeper.Begin(SleepThenReturn, reinterpret_cast<void*>(2)), nullptr);
            ThreadSleep(5);
            EXPECT_EQ(sleeper.WaitForEnd(kTimeoutImmediate), kStatusEnded);

            Thread never;
            EXPECT_EQ(never.WaitForEnd(kTimeoutImmediate), kStatusNone);
            EXPECT_EQ(never.WaitForEnd(static_cast<ThreadTime>(GetThreadTime() + 2)), kStatusNone);
        }));
}

TEST(ThreadLibrary, SetPriority) {
    EXPECT_EQ(0, RunOnMachine([] {
                  Thread never;
                  EXPECT_FALSE(never.SetPriority(2)) << "no thread was begun";

                  Semaphore go;
                  ThreadParameters parameters;
                  parameters.mnPriority = 2;
                  Thread thread;
                  const ThreadId id = thread.Begin(WaitOnSemaphore, &go, &parameters);
                  ASSERT_NE(id, nullptr);
                  EXPECT_EQ(OSGetThreadPriority(id), 14);
                  EXPECT_TRUE(thread.SetPriority(-1));
                  EXPECT_EQ(OSGetThreadPriority(id), 17);
                  go.Post(1);
                  thread.WaitForEnd();
                  EXPECT_FALSE(thread.SetPriority(0)) << "the thread has ended";
              }));
}

// Ending a thread and beginning the next one on the same record relies on the
// host scheduler letting go of an ended thread's OS record.
TEST(ThreadLibrary, RecordsBeyondTheStaticOnesComeFromTheHeap) {
    EXPECT_EQ(0, RunOnMachine([] {
                  ASSERT_TRUE(AllStaticRecordsFree());
                  ASSERT_EQ(GetHeapThreadRecordCount(), 0);
                  Semaphore go;
                  auto threads = std::make_unique<Thread[]>(33);
                  for (int index = 0; index < 33; ++index) {
                      ASSERT_NE(threads[index].Begin(WaitOnSemaphore, &go), nullptr);
                  }
                  for (int index = 0; index < kStaticThreadRecords; ++index) {
                      EXPECT_EQ(threads[index].mThreadData, &gThreadDynamicData[index]);
                  }
                  JXThreadDynamicData* heapRecord = threads[32].mThreadData;
                  EXPECT_TRUE(heapRecord < &gThreadDynamicData[0] ||
                              heapRecord >= &gThreadDynamicData[kStaticThreadRecords]);
                  EXPECT_EQ(GetHeapThreadRecordCount(), 1);

                  go.Post(33);
                  for (int index = 0; index < 33; ++index) {
                      EXPECT_EQ(threads[index].WaitForEnd(), kStatusEnded);
                  }
                  threads.reset();
                  EXPECT_EQ(GetHeapThreadRecordCount(), 0) << "the heap record was freed";
                  EXPECT_TRUE(AllStaticRecordsFree());

                  Thread again;
                  ASSERT_NE(again.Begin(ReturnContext, nullptr), nullptr);
                  EXPECT_EQ(again.mThreadData, &gThreadDynamicData[0])
                      << "static records are reused";
                  again.WaitForEnd();
              }));
}

// Ending a thread and beginning the next one on the same record relies on the
// host scheduler letting go of an ended thread's OS record.
TEST(ThreadLibrary, ThreadObjectMayGoFirst) {
    EXPECT_EQ(0, RunOnMachine([] {
                  Semaphore go;
                  Semaphore done;
                  {
                      Thread thread;
                      ASSERT_NE(thread.Begin(WaitOnSemaphore, &go), nullptr);
                  }
                  // The thread lives on, detached, with its record.
                  EXPECT_FALSE(AllStaticRecordsFree());
                  go.Post(1);
                  ThreadSleep(2);
                  // Its record goes back once the thread has ended.
                  Thread next;
                  ASSERT_NE(next.Begin(ReturnContext, nullptr), nullptr);
                  EXPECT_EQ(next.mThreadData, &gThreadDynamicData[0]);
                  next.WaitForEnd();
              }));
}

int32_t Doubling(RunnableFunction function, void* context) {
    return 2 * function(context);
}

TEST(ThreadLibrary, WrapperParametersAndStacks) {
    EXPECT_EQ(0, RunOnMachine([] {
                  EXPECT_EQ(Thread::GetGlobalRunnableFunctionUserWrapper(), nullptr);

                  Thread wrapped;
                  ASSERT_NE(
                      wrapped.Begin(ReturnContext, reinterpret_cast<void*>(21), nullptr, Doubling),
                      nullptr);
                  int32_t result = 0;
                  wrapped.WaitForEnd(kTimeoutNone, &result);
                  EXPECT_EQ(result, 42);

                  // A caller's stack, an odd size and a long name.
                  alignas(16) static uint8_t stack[5000];
                  ThreadParameters parameters;
                  parameters.mpStack = stack;
                  parameters.mnStackSize = 4999;
                  parameters.mpName = "a thread name longer than thirty-one characters";
                  Thread named;
                  const ThreadId id = named.Begin(ReturnContext, nullptr, &parameters);
                  ASSERT_NE(id, nullptr);
                  EXPECT_EQ(named.mThreadData->mpStackAllocated, nullptr);
                  EXPECT_EQ(id->stackBase, stack + 4992) << "top aligned down to 16";
                  EXPECT_EQ(id->stackSize, 4992u);
                  EXPECT_EQ(std::strlen(named.mThreadData->mName), 31u);
                  named.WaitForEnd();

                  // Without parameters the library allocates 8 KB.
                  Thread plain;
                  const ThreadId plainId = plain.Begin(ReturnContext, nullptr);
                  ASSERT_NE(plainId, nullptr);
                  EXPECT_NE(plain.mThreadData->mpStackAllocated, nullptr);
                  EXPECT_EQ(plainId->stackSize, 8192u);
                  plain.WaitForEnd();

                  Thread none;
                  EXPECT_EQ(none.Begin(nullptr, nullptr), nullptr);
              }));
}

TEST(ThreadLibrary, FactoryAndJobDescriptor) {
    alignas(Thread) unsigned char memory[sizeof(Thread)];
    EXPECT_EQ(ThreadFactory::GetThreadSize(), sizeof(Thread));
    Thread* thread = ThreadFactory::ConstructThread(memory);
    ASSERT_EQ(static_cast<void*>(thread), static_cast<void*>(memory));
    EXPECT_EQ(thread->mThreadData, nullptr);
    ThreadFactory::DestructThread(thread);
    EXPECT_EQ(ThreadFactory::ConstructThread(nullptr), nullptr);

    JX::Jobs::EntryPoint entry;
    EXPECT_EQ(entry.mnSetting128, 128);
    EXPECT_EQ(entry.mnSetting63, 63);
    entry.SetCode(
        1, [](void*) {}, 16);
    EXPECT_EQ(entry.mpCode, nullptr) << "only plain code is kept";
    entry.SetCode(
        0, [](void*) {}, 16);
    EXPECT_NE(entry.mpCode, nullptr);
}

}  // namespace
