#include "core/system/system_timer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/system/system_services.h"
#include "core/system/system_thread.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace {

constexpr OSTime kTick60 = OS_TIMER_CLOCK / 60;

TEST(SystemTimer, CountsSixtyTicksPerSecondAndKeepsTheFirstRate) {
    support::RunOnMachine([] {
        EXPECT_EQ(TIMER_init(60), 60);
        EXPECT_EQ(TIMER_init(30), 60);  // later calls change nothing
        EXPECT_EQ(TIMER_getfrequency(), 60);
        EXPECT_TRUE(SYSTEM_hasexit(TIMER_restore));
        const int32_t before = TIMER_gettick();
        OSSleepTicks(OS_TIMER_CLOCK);  // one second
        const int32_t counted = TIMER_gettick() - before;
        EXPECT_GE(counted, 59);
        EXPECT_LE(counted, 61);
        EXPECT_EQ(TIMER_getlibtick() - TIMER_gettick(), 0);
    });
}

TEST(SystemTimer, RateZeroMeansOneHundredAndRestoreStopsCounting) {
    support::RunOnMachine([] {
        EXPECT_EQ(TIMER_init(0), 100);
        OSSleepTicks(OS_TIMER_CLOCK / 10);
        TIMER_restore();
        const int32_t stopped = TIMER_gettick();
        EXPECT_GE(stopped, 9);
        OSSleepTicks(OS_TIMER_CLOCK / 10);
        EXPECT_EQ(TIMER_gettick(), stopped);
        // Once stopped it can start again, with a new rate.
        EXPECT_EQ(TIMER_init(60), 60);
        OSSleepTicks(kTick60 * 3 + kTick60 / 2);
        EXPECT_GE(TIMER_gettick() - stopped, 3);
    });
}

TEST(SystemTimer, EachMachineStartsWithAStoppedTimer) {
    support::RunOnMachine([] { EXPECT_EQ(TIMER_init(30), 30); });
    support::RunOnMachine([] {
        EXPECT_EQ(TIMER_gettick(), 0);
        EXPECT_EQ(TIMER_init(60), 60);
    });
}

TEST(SystemThread, YieldsSleepForTheirTimeAndZeroOnlyYields) {
    support::RunOnMachine([] {
        TIMER_init(60);
        struct Case {
            const char* what;
            void (*sleep)();
            OSTime least;
            OSTime most;
        };
        const Case cases[] = {
            {"yield(0)", [] { THREAD_yield(0); }, 0, 1000},
            {"yield(5)", [] { THREAD_yield(5); }, OSMillisecondsToTicks(5),
             OSMillisecondsToTicks(6)},
            {"yieldticks(1)", [] { THREAD_yieldticks(1); }, kTick60, kTick60 + 1000},
            {"yield64(0)", [] { THREAD_yield64(0); }, 0, 1000},
        };
        for (const Case& c : cases) {
            const OSTime start = OSGetTime();
            c.sleep();
            const OSTime slept = OSGetTime() - start;
            EXPECT_GE(slept, c.least) << c.what;
            EXPECT_LE(slept, c.most) << c.what;
        }
    });
}

TEST(SystemThread, MainThreadIdentity) {
    support::RunOnMachine([] {
        THREAD_init();
        EXPECT_TRUE(THREAD_iscurrent(nullptr));
        EXPECT_TRUE(THREAD_iscurrent(THREAD_CURRENT));
        EXPECT_TRUE(THREAD_iscurrent(OSGetCurrentThread()));
        bool mainSeenAsCurrent = true;
        bool anySeenAsCurrent = false;
        auto other = support::CreateTestThread(10, [&] {
            mainSeenAsCurrent = THREAD_iscurrent(nullptr);
            anySeenAsCurrent = THREAD_iscurrent(THREAD_CURRENT);
        });
        OSJoinThread(&other->thread, nullptr);
        EXPECT_FALSE(mainSeenAsCurrent);
        EXPECT_TRUE(anySeenAsCurrent);
    });
}

TEST(SystemSignal, SecondSetBeforeTheWaitIsDropped) {
    support::RunOnMachine([] {
        SIGNAL signal;
        EXPECT_EQ(SIGNAL_create(&signal), 1);
        SIGNAL_set(&signal);
        SIGNAL_set(&signal);
        SIGNAL_wait(&signal);  // takes the one kept message
        int wokeAfterSet = 0;
        auto waiter = support::CreateTestThread(10, [&] {
            SIGNAL_wait(&signal);
            wokeAfterSet = 1;
        });
        // Nothing left: the waiter blocks until the next set.
        OSSleepTicks(OS_TIMER_CLOCK / 100);
        EXPECT_EQ(wokeAfterSet, 0);
        SIGNAL_set(&signal);
        OSJoinThread(&waiter->thread, nullptr);
        EXPECT_EQ(wokeAfterSet, 1);
        SIGNAL_destroy(&signal);
        uint8_t first[4];
        static_assert(sizeof(SIGNAL) >= 4);
        std::memcpy(first, &signal, 4);
        EXPECT_EQ(first[0], 0xDE);
        EXPECT_EQ(first[3], 0xEF);
    });
}

TEST(SystemServices, ExitTableTakesEachFunctionOnceAndCpuIsNamed) {
    support::RunOnMachine([] {
        static int calls = 0;
        SYSTEMEXITFUNC a = [] { ++calls; };
        SYSTEM_addexit(a);
        SYSTEM_addexit(a);
        EXPECT_TRUE(SYSTEM_hasexit(a));
        EXPECT_EQ(CPU_detect(), OS_CORE_CLOCK);
        EXPECT_STREQ(cpuinfo.name, "Gekko PowerPC");
        EXPECT_EQ(calls, 0);  // the table is never run
    });
}

}  // namespace
