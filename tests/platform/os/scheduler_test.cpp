// The one-CPU scheduler and the virtual timeline: the rules the game relies
// on, one case each.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/machine.h"
#include "rvl/hostpoll.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace {

using support::CreateTestThread;
using support::RunOnMachine;

constexpr OSTime kOneMillisecond = OSMillisecondsToTicks(1);

TEST(Scheduler, MoreUrgentThreadWokenByLessUrgentOneRunsAtOnce) {
    std::vector<std::string> log;
    EXPECT_EQ(0, RunOnMachine([&] {
                  OSThreadQueue queue;
                  OSInitThreadQueue(&queue);
                  auto urgent = CreateTestThread(10, [&] {
                      OSSleepThread(&queue);
                      log.push_back("urgent woke");
                  });
                  log.push_back("main wakes");
                  OSWakeupThread(&queue);
                  log.push_back("main continues");
                  OSJoinThread(&urgent->thread, nullptr);
              }));
    EXPECT_EQ((std::vector<std::string>{"main wakes", "urgent woke", "main continues"}), log);
}

TEST(Scheduler, EqualPrioritiesRunFirstComeFirstServed) {
    std::vector<std::string> log;
    EXPECT_EQ(0, RunOnMachine([&] {
                  auto first = CreateTestThread(20, [&] {
                      log.push_back("first");
                      OSYieldThread();
                      log.push_back("first again");
                  });
                  auto second = CreateTestThread(20, [&] { log.push_back("second"); });
                  auto third = CreateTestThread(20, [&] { log.push_back("third"); });
                  log.push_back("main");
                  OSJoinThread(&first->thread, nullptr);
                  OSJoinThread(&second->thread, nullptr);
                  OSJoinThread(&third->thread, nullptr);
              }));
    // Less urgent threads wait for main to block; then they run in the order
    // they became ready, and a yield moves a thread behind its equals.
    EXPECT_EQ((std::vector<std::string>{"main", "first", "second", "third", "first again"}), log);
}

TEST(Scheduler, WakeupWithNoSleeperIsLost) {
    bool woke = false;
    EXPECT_EQ(0, RunOnMachine([&] {
                  OSThreadQueue queue;
                  OSInitThreadQueue(&queue);
                  OSWakeupThread(&queue);  // nobody sleeps yet: lost
                  auto sleeper = CreateTestThread(10, [&] {
                      OSSleepThread(&queue);
                      woke = true;
                  });
                  OSSleepTicks(10 * kOneMillisecond);
                  EXPECT_FALSE(woke);
                  OSWakeupThread(&queue);
                  EXPECT_TRUE(woke);
                  OSJoinThread(&sleeper->thread, nullptr);
              }));
}

OSThreadQueue gAlarmQueue;

TEST(Scheduler, AlarmReadiesSleepingThreadAtItsTick) {
    EXPECT_EQ(0, RunOnMachine([&] {
                  OSInitThreadQueue(&gAlarmQueue);
                  OSAlarm alarm;
                  OSCreateAlarm(&alarm);
                  const OSTime start = OSGetTime();
                  OSSetAlarm(&alarm, 5 * kOneMillisecond,
                             [](OSAlarm*, OSContext*) { OSWakeupThread(&gAlarmQueue); });
                  OSSleepThread(&gAlarmQueue);
                  const OSTime woke = OSGetTime();
                  EXPECT_GE(woke - start, 5 * kOneMillisecond);
                  // Only the cost of a few calls separates the alarm from the wake-up.
                  EXPECT_LT(woke - start, 5 * kOneMillisecond + 1000);
              }));
}

volatile bool gFlag = false;
volatile bool gNestedSeenInside = false;
volatile int gDeliveryOrder = 0;

TEST(Scheduler, InterruptsStayPendingInsideDisabledSection) {
    EXPECT_EQ(0, RunOnMachine([&] {
                  gFlag = false;
                  OSAlarm alarm;
                  OSCreateAlarm(&alarm);
                  const BOOL enabled = OSDisableInterrupts();
                  EXPECT_TRUE(enabled);
                  OSSetAlarm(&alarm, 100, [](OSAlarm*, OSContext*) { gFlag = true; });
                  const OSTime start = OSGetTime();
                  while (OSGetTime() - start < kOneMillisecond) {
                  }
                  EXPECT_FALSE(gFlag);
                  OSRestoreInterrupts(enabled);
                  EXPECT_TRUE(gFlag);
              }));
}

TEST(Scheduler, HandlerThatEnablesInterruptsReceivesNestedOne) {
    EXPECT_EQ(0, RunOnMachine([&] {
                  gNestedSeenInside = false;
                  gFlag = false;
                  OSAlarm outer;
                  OSAlarm inner;
                  OSCreateAlarm(&outer);
                  OSCreateAlarm(&inner);
                  OSSetAlarm(&outer, 1000, [](OSAlarm*, OSContext*) {
                      const BOOL enabled = OSEnableInterrupts();
                      for (int pass = 0; pass < 100000 && !gFlag; ++pass) {
                          HOSTPoll();
                      }
                      gNestedSeenInside = gFlag;
                      OSRestoreInterrupts(enabled);
                  });
                  OSSetAlarm(&inner, 2000, [](OSAlarm*, OSContext*) { gFlag = true; });
                  OSSleepTicks(kOneMillisecond);
                  EXPECT_TRUE(gNestedSeenInside);
              }));
}

TEST(Scheduler, HandlerThatKeepsInterruptsDisabledDefersOthersToItsEnd) {
    EXPECT_EQ(0, RunOnMachine([&] {
                  gNestedSeenInside = true;
                  gFlag = false;
                  OSAlarm outer;
                  OSAlarm inner;
                  OSCreateAlarm(&outer);
                  OSCreateAlarm(&inner);
                  OSSetAlarm(&outer, 1000, [](OSAlarm*, OSContext*) {
                      for (int pass = 0; pass < 1000; ++pass) {
                          HOSTPoll();
                      }
                      gNestedSeenInside = gFlag;
                  });
                  OSSetAlarm(&inner, 2000, [](OSAlarm*, OSContext*) { gFlag = true; });
                  OSSleepTicks(kOneMillisecond);
                  EXPECT_FALSE(gNestedSeenInside);
                  EXPECT_TRUE(gFlag);
              }));
}

TEST(Scheduler, LoopSpinningOnFlagWithOnlyThePollPointSeesAlarm) {
    EXPECT_EQ(0, RunOnMachine([&] {
                  gFlag = false;
                  OSAlarm alarm;
                  OSCreateAlarm(&alarm);
                  OSSetAlarm(&alarm, 3 * kOneMillisecond,
                             [](OSAlarm*, OSContext*) { gFlag = true; });
                  long passes = 0;
                  while (!gFlag) {
                      HOSTPoll();
                      ++passes;
                  }
                  EXPECT_GT(passes, 0);
              }));
}

int gPeriodicCount = 0;

TEST(Scheduler, PeriodicAlarmAt60HzFires600TimesIn10VirtualSeconds) {
    const auto wallStart = std::chrono::steady_clock::now();
    EXPECT_EQ(0, RunOnMachine([&] {
                  gPeriodicCount = 0;
                  OSAlarm alarm;
                  OSCreateAlarm(&alarm);
                  const OSTime period = OS_TIMER_CLOCK / 60;
                  const OSTime start = OSGetTime();
                  OSSetPeriodicAlarm(&alarm, start + period, period,
                                     [](OSAlarm*, OSContext*) { ++gPeriodicCount; });
                  OSSleepTicks(OSSecondsToTicks(10) + 10);
                  OSCancelAlarm(&alarm);
                  EXPECT_EQ(600, gPeriodicCount);
              }));
    const auto wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    EXPECT_LT(wallSeconds, 2.0);
}

TEST(Scheduler, DeadlockEndsTheRunWithTheDiagnostic) {
    testing::internal::CaptureStderr();
    const int code = RunOnMachine([&] {
        OSThreadQueue queue;
        OSInitThreadQueue(&queue);
        OSSleepThread(&queue);  // nobody will ever wake it
    });
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(host::kExitDeadlock, code);
    EXPECT_NE(std::string::npos, report.find("deadlock"));
    EXPECT_NE(std::string::npos, report.find("main: priority 16"));
}

// Spins for the given host time, calling the poll point or not.
void SpinHostTime(double seconds, bool poll) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
           seconds) {
        if (poll) {
            HOSTPoll();
        }
    }
}

TEST(Scheduler, WatchdogReportsOnlyAThreadThatSkipsSchedulingPoints) {
    host::MachineConfig config = support::TestMachineConfig();
    // The watchdog measures host time, so a polling thread that a loaded host
    // leaves unscheduled for a while must not look silent: a whole second.
    config.watchdogSeconds = 1.0;
    for (const bool poll : {true, false}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, RunOnMachine([&] { SpinHostTime(2.5, poll); }, config));
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(!poll, report.find("watchdog") != std::string::npos)
            << (poll ? "polling loop" : "silent loop") << ": " << report;
    }
}

// Game threads ask for small console stacks; the host runs them on its own,
// large enough for host code that needs far more.
TEST(Scheduler, ThreadsGetALargeHostStackWhateverSizeTheyAskFor) {
    static uint64_t sum;
    EXPECT_EQ(0, RunOnMachine([&] {
                  static OSThread thread;
                  alignas(32) static uint8_t consoleStack[1024];
                  sum = 0;
                  ASSERT_TRUE(OSCreateThread(
                      &thread,
                      [](void*) -> void* {
                          volatile uint8_t big[224 * 1024];
                          for (size_t i = 0; i < sizeof big; i += 512) {
                              big[i] = static_cast<uint8_t>(i >> 9);
                          }
                          for (size_t i = 0; i < sizeof big; i += 512) {
                              sum += big[i];
                          }
                          return nullptr;
                      },
                      nullptr, consoleStack + sizeof consoleStack, sizeof consoleStack, 10, 0));
                  OSResumeThread(&thread);
                  EXPECT_TRUE(OSJoinThread(&thread, nullptr));
              }));
    uint64_t expected = 0;
    for (size_t i = 0; i < 224 * 1024; i += 512) {
        expected += static_cast<uint8_t>(i >> 9);
    }
    EXPECT_EQ(expected, sum);
}

TEST(Scheduler, SuspendedThreadDoesNotRunUntilResumed) {
    std::vector<std::string> log;
    EXPECT_EQ(0, RunOnMachine([&] {
                  auto worker = CreateTestThread(
                      10, [&] { log.push_back("worker"); }, support::Start::Suspended);
                  OSSleepTicks(kOneMillisecond);
                  log.push_back("main");
                  EXPECT_EQ(1, OSResumeThread(&worker->thread));
                  OSJoinThread(&worker->thread, nullptr);
              }));
    EXPECT_EQ((std::vector<std::string>{"main", "worker"}), log);
}

TEST(Scheduler, JoinReturnsTheEntryResultAndDetachedThreadsCannotBeJoined) {
    EXPECT_EQ(0, RunOnMachine([&] {
                  static OSThread joinable;
                  OSCreateThread(
                      &joinable, [](void*) -> void* { return reinterpret_cast<void*>(42); },
                      nullptr, nullptr, 0, 20, 0);
                  OSResumeThread(&joinable);
                  void* result = nullptr;
                  EXPECT_TRUE(OSJoinThread(&joinable, &result));
                  EXPECT_EQ(reinterpret_cast<void*>(42), result);
                  EXPECT_TRUE(OSIsThreadTerminated(&joinable));

                  static OSThread detached;
                  OSCreateThread(
                      &detached, [](void*) -> void* { return nullptr; }, nullptr, nullptr, 0, 20,
                      OS_THREAD_ATTR_DETACH);
                  OSResumeThread(&detached);
                  EXPECT_FALSE(OSJoinThread(&detached, nullptr));
              }));
}

TEST(Scheduler, ThreadRecordsCanBeReusedOnceJoinedOrDetached) {
    int runs = 0;
    EXPECT_EQ(0, RunOnMachine([&] {
                  static OSThread record;
                  static int* counter;
                  counter = &runs;
                  auto entry = [](void*) -> void* {
                      ++*counter;
                      return nullptr;
                  };
                  for (int round = 0; round < 3; ++round) {
                      // Joinable, then joined: the record is free for the next round.
                      ASSERT_TRUE(OSCreateThread(&record, entry, nullptr, nullptr, 0, 20, 0));
                      OSResumeThread(&record);
                      EXPECT_TRUE(OSJoinThread(&record, nullptr));
                  }
                  for (int round = 0; round < 3; ++round) {
                      // Detached and ended: reused at once.
                      ASSERT_TRUE(OSCreateThread(&record, entry, nullptr, nullptr, 0, 10,
                                                 OS_THREAD_ATTR_DETACH));
                      OSResumeThread(&record);
                      EXPECT_TRUE(OSIsThreadTerminated(&record));
                  }
                  // The old host threads never run again: only main remains to finish.
                  OSSleepTicks(1000);
              }));
    EXPECT_EQ(6, runs);
}

TEST(Scheduler, MainRunsAtPriority16) {
    EXPECT_EQ(0, RunOnMachine([&] { EXPECT_EQ(16, OSGetThreadPriority(OSGetCurrentThread())); }));
}

TEST(Scheduler, RaisingAReadyThreadAboveTheCurrentOnePreempts) {
    std::vector<std::string> log;
    EXPECT_EQ(0, RunOnMachine([&] {
                  auto worker = CreateTestThread(20, [&] { log.push_back("worker"); });
                  log.push_back("before");
                  EXPECT_TRUE(OSSetThreadPriority(&worker->thread, 5));
                  log.push_back("after");
                  EXPECT_FALSE(OSSetThreadPriority(&worker->thread, 32));
                  OSJoinThread(&worker->thread, nullptr);
              }));
    EXPECT_EQ((std::vector<std::string>{"before", "worker", "after"}), log);
}

// A small program with threads, alarms, locks and queues, run twice.
uint64_t RunMixedProgram(OSTime alarmPeriod = 5000) {
    static OSMutex mutex;
    static OSSemaphore semaphore;
    static OSAlarm alarm;
    static OSMessage messages[4];
    static OSMessageQueue queue;
    host::MachineConfig config = support::TestMachineConfig();
    uint64_t hash = 0;
    host::Run(config, [&] {
        OSInitMutex(&mutex);
        OSInitSemaphore(&semaphore, 0);
        OSInitMessageQueue(&queue, messages, 4);
        OSCreateAlarm(&alarm);
        OSSetPeriodicAlarm(&alarm, OSGetTime() + 1000, alarmPeriod,
                           [](OSAlarm*, OSContext*) { OSSignalSemaphore(&semaphore); });
        std::vector<std::unique_ptr<support::TestThread>> threads;
        for (int index = 0; index < 4; ++index) {
            threads.push_back(CreateTestThread(12 + index, [index] {
                for (int round = 0; round < 20; ++round) {
                    OSWaitSemaphore(&semaphore);
                    OSLockMutex(&mutex);
                    OSSendMessage(&queue, reinterpret_cast<OSMessage>(static_cast<intptr_t>(index)),
                                  OS_MESSAGE_BLOCK);
                    OSUnlockMutex(&mutex);
                }
            }));
        }
        for (int received = 0; received < 80;) {
            OSMessage message;
            if (OSReceiveMessage(&queue, &message, OS_MESSAGE_NOBLOCK)) {
                ++received;
            } else {
                OSSleepTicks(700);
            }
        }
        for (auto& thread : threads) {
            OSJoinThread(&thread->thread, nullptr);
        }
        OSCancelAlarm(&alarm);
        hash = host::TraceHash();
        return 0;
    });
    return hash;
}

TEST(Scheduler, SameProgramGivesTheSameTraceOfSwitchesAndTimes) {
    const uint64_t first = RunMixedProgram();
    const uint64_t second = RunMixedProgram();
    EXPECT_NE(0u, first);
    EXPECT_EQ(first, second);
    // The hash follows what happened: another alarm period changes the
    // times of the switches, and so the hash.
    EXPECT_NE(first, RunMixedProgram(7000));
}

TEST(Scheduler, CancelledAlarmNeverFires) {
    EXPECT_EQ(0, RunOnMachine([&] {
                  gPeriodicCount = 0;
                  OSAlarm oneShot;
                  OSAlarm periodic;
                  OSCreateAlarm(&oneShot);
                  OSCreateAlarm(&periodic);
                  OSSetAlarm(&oneShot, 2 * kOneMillisecond,
                             [](OSAlarm*, OSContext*) { gPeriodicCount += 100; });
                  OSSetPeriodicAlarm(&periodic, OSGetTime() + kOneMillisecond, kOneMillisecond,
                                     [](OSAlarm*, OSContext*) { ++gPeriodicCount; });
                  OSCancelAlarm(&oneShot);
                  OSSleepTicks(3 * kOneMillisecond + kOneMillisecond / 2);
                  EXPECT_EQ(3, gPeriodicCount);
                  OSCancelAlarm(&periodic);
                  OSSleepTicks(5 * kOneMillisecond);
                  EXPECT_EQ(3, gPeriodicCount);
              }));
}

// Each thread keeps its own interrupt-enable state: a thread that blocks
// inside its disabled section lets the next one run with interrupts enabled,
// and finds them disabled again when it resumes.
TEST(Scheduler, BlockingInsideADisabledSectionSwitchesAndTheStateIsPerThread) {
    std::vector<std::string> log;
    EXPECT_EQ(0, RunOnMachine([&] {
                  gFlag = false;
                  OSThreadQueue queue;
                  OSInitThreadQueue(&queue);
                  OSAlarm alarm;
                  OSCreateAlarm(&alarm);
                  auto other = CreateTestThread(20, [&] {
                      log.push_back("other runs");
                      const BOOL enabled = OSDisableInterrupts();
                      EXPECT_TRUE(enabled) << "the blocked thread's state leaked";
                      OSRestoreInterrupts(enabled);
                      OSSleepTicks(2 * kOneMillisecond);  // the alarm is delivered meanwhile
                      EXPECT_TRUE(gFlag);
                      log.push_back("other wakes main");
                      OSWakeupThread(&queue);
                  });
                  const BOOL enabled = OSDisableInterrupts();
                  OSSetAlarm(&alarm, kOneMillisecond, [](OSAlarm*, OSContext*) { gFlag = true; });
                  log.push_back("main sleeps disabled");
                  OSSleepThread(&queue);
                  log.push_back("main resumes");
                  EXPECT_FALSE(OSDisableInterrupts()) << "main's disabled state was lost";
                  OSRestoreInterrupts(enabled);
                  OSJoinThread(&other->thread, nullptr);
              }));
    EXPECT_EQ((std::vector<std::string>{"main sleeps disabled", "other runs", "other wakes main",
                                        "main resumes"}),
              log);
}

}  // namespace
