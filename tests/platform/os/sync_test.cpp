// Mutexes, semaphores, message queues and the priority inheritance of mutexes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rvl/os.h"
#include "support/machine.h"

namespace {

using support::CreateTestThread;
using support::RunOnMachine;

TEST(Mutex, IsRecursiveAndRefusesTryLockFromAnotherThread) {
    EXPECT_EQ(0, RunOnMachine([&] {
                  OSMutex mutex;
                  OSInitMutex(&mutex);
                  OSLockMutex(&mutex);
                  EXPECT_TRUE(OSTryLockMutex(&mutex));
                  EXPECT_EQ(2, mutex.count);
                  EXPECT_EQ(OSGetCurrentThread(), mutex.thread);

                  BOOL otherGotIt = TRUE;
                  auto other = CreateTestThread(10, [&] { otherGotIt = OSTryLockMutex(&mutex); });
                  OSJoinThread(&other->thread, nullptr);
                  EXPECT_FALSE(otherGotIt);

                  OSUnlockMutex(&mutex);
                  EXPECT_EQ(1, mutex.count);
                  OSUnlockMutex(&mutex);
                  EXPECT_EQ(nullptr, mutex.thread);
              }));
}

TEST(Mutex, WaiterGetsTheMutexWhenTheOwnerUnlocks) {
    std::vector<std::string> log;
    EXPECT_EQ(0, RunOnMachine([&] {
                  OSMutex mutex;
                  OSInitMutex(&mutex);
                  OSLockMutex(&mutex);
                  auto waiter = CreateTestThread(10, [&] {
                      OSLockMutex(&mutex);
                      log.push_back("waiter locked");
                      OSUnlockMutex(&mutex);
                  });
                  log.push_back("main unlocks");
                  OSUnlockMutex(&mutex);
                  log.push_back("main after unlock");
                  OSJoinThread(&waiter->thread, nullptr);
              }));
    EXPECT_EQ((std::vector<std::string>{"main unlocks", "waiter locked", "main after unlock"}),
              log);
}

TEST(Mutex, OwnerInheritsThePriorityOfAMoreUrgentWaiter) {
    EXPECT_EQ(0, RunOnMachine([&] {
                  OSMutex mutex;
                  OSInitMutex(&mutex);
                  OSLockMutex(&mutex);
                  OSThread* self = OSGetCurrentThread();
                  auto waiter = CreateTestThread(4, [&] {
                      OSLockMutex(&mutex);
                      OSUnlockMutex(&mutex);
                  });
                  EXPECT_EQ(4, self->priority);
                  EXPECT_EQ(16, OSGetThreadPriority(self));
                  OSUnlockMutex(&mutex);
                  EXPECT_EQ(16, self->priority);
                  OSJoinThread(&waiter->thread, nullptr);
              }));
}

TEST(Semaphore, CountsFollowTheConsoleConventions) {
    EXPECT_EQ(0, RunOnMachine([&] {
                  OSSemaphore semaphore;
                  OSInitSemaphore(&semaphore, 2);
                  EXPECT_EQ(1, OSWaitSemaphore(&semaphore));  // the count left
                  EXPECT_EQ(0, OSTryWaitSemaphore(&semaphore));
                  EXPECT_LT(OSTryWaitSemaphore(&semaphore), 0);  // nothing taken
                  EXPECT_EQ(0, OSGetSemaphoreCount(&semaphore));
                  EXPECT_EQ(1, OSSignalSemaphore(&semaphore));  // the count after the signal
              }));
}

TEST(Semaphore, WaiterBlocksUntilSignalled) {
    std::vector<std::string> log;
    EXPECT_EQ(0, RunOnMachine([&] {
                  OSSemaphore semaphore;
                  OSInitSemaphore(&semaphore, 0);
                  auto waiter = CreateTestThread(10, [&] {
                      log.push_back("waiting");
                      OSWaitSemaphore(&semaphore);
                      log.push_back("taken");
                  });
                  log.push_back("signal");
                  OSSignalSemaphore(&semaphore);
                  OSJoinThread(&waiter->thread, nullptr);
              }));
    EXPECT_EQ((std::vector<std::string>{"waiting", "signal", "taken"}), log);
}

TEST(MessageQueue, NonBlockingSendFailsWhenFullAndJamPutsFirst) {
    EXPECT_EQ(0, RunOnMachine([&] {
                  OSMessage storage[2];
                  OSMessageQueue queue;
                  OSInitMessageQueue(&queue, storage, 2);
                  auto message = [](intptr_t value) { return reinterpret_cast<OSMessage>(value); };
                  OSMessage received = nullptr;
                  EXPECT_FALSE(OSReceiveMessage(&queue, &received, OS_MESSAGE_NOBLOCK));
                  EXPECT_TRUE(OSSendMessage(&queue, message(1), OS_MESSAGE_NOBLOCK));
                  EXPECT_TRUE(OSJamMessage(&queue, message(2), OS_MESSAGE_NOBLOCK));
                  EXPECT_FALSE(OSSendMessage(&queue, message(3), OS_MESSAGE_NOBLOCK));
                  EXPECT_TRUE(OSReceiveMessage(&queue, &received, OS_MESSAGE_NOBLOCK));
                  EXPECT_EQ(message(2), received);
                  EXPECT_TRUE(OSReceiveMessage(&queue, &received, OS_MESSAGE_BLOCK));
                  EXPECT_EQ(message(1), received);
              }));
}

TEST(MessageQueue, BlockingReceiveWaitsForASender) {
    EXPECT_EQ(0, RunOnMachine([&] {
                  OSMessage storage[1];
                  OSMessageQueue queue;
                  OSInitMessageQueue(&queue, storage, 1);
                  OSMessage received = nullptr;
                  auto receiver = CreateTestThread(
                      10, [&] { OSReceiveMessage(&queue, &received, OS_MESSAGE_BLOCK); });
                  EXPECT_EQ(nullptr, received);
                  OSSendMessage(&queue, reinterpret_cast<OSMessage>(7), OS_MESSAGE_BLOCK);
                  EXPECT_EQ(reinterpret_cast<OSMessage>(7), received);
                  OSJoinThread(&receiver->thread, nullptr);
              }));
}

TEST(Condition, WaitReleasesTheMutexAndRestoresItsCount) {
    EXPECT_EQ(0, RunOnMachine([&] {
                  OSMutex mutex;
                  OSCond cond;
                  OSInitMutex(&mutex);
                  OSInitCond(&cond);
                  bool ready = false;
                  auto signaller = CreateTestThread(20, [&] {
                      OSLockMutex(&mutex);
                      ready = true;
                      OSSignalCond(&cond);
                      OSUnlockMutex(&mutex);
                  });
                  OSLockMutex(&mutex);
                  OSLockMutex(&mutex);
                  while (!ready) {
                      OSWaitCond(&cond, &mutex);
                  }
                  EXPECT_EQ(2, mutex.count);
                  OSUnlockMutex(&mutex);
                  OSUnlockMutex(&mutex);
                  OSJoinThread(&signaller->thread, nullptr);
              }));
}

}  // namespace
