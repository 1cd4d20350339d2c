#include "core/system/sync_task.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/system/system_thread.h"
#include "core/system/system_timer.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace {

constexpr OSTime kTick = OS_TIMER_CLOCK / 60;

struct Record {
    std::vector<int32_t> lateness;
    int nestedRuns = 0;
};

void RecordTask(void* user, int32_t late) {
    static_cast<Record*>(user)->lateness.push_back(late);
}

// Boots the timer and makes the test body the main thread.
void WithTimer(const std::function<void()>& body) {
    const int code = support::RunOnMachine([&] {
        THREAD_init();
        TIMER_init(60);
        body();
    });
    EXPECT_EQ(code, host::kExitOk);
}

TEST(SyncTask, PeriodOneRunsOncePerTickHoweverOftenRunIsCalled) {
    WithTimer([] {
        Record record;
        ASSERT_TRUE(SYNCTASK_add(RecordTask, 1, 1, &record));
        SYNCTASK_run();
        EXPECT_TRUE(record.lateness.empty());  // due at the next tick
        for (int tick = 0; tick < 3; ++tick) {
            OSSleepTicks(kTick);
            for (int call = 0; call < 5; ++call) {
                SYNCTASK_run();
            }
        }
        ASSERT_EQ(record.lateness.size(), 3u);
        for (int32_t late : record.lateness) {
            EXPECT_EQ(late, 0);
        }
        // Missed ticks: one run, reporting how late it is.
        OSSleepTicks(kTick * 4);
        SYNCTASK_run();
        SYNCTASK_run();
        ASSERT_EQ(record.lateness.size(), 4u);
        EXPECT_GE(record.lateness.back(), 3);
    });
}

TEST(SyncTask, PeriodsMinusOneAndZero) {
    WithTimer([] {
        Record everyRun;
        Record everyTick;
        SYNCTASK_add(RecordTask, -1, 0, &everyRun);
        // Each slot is found by function: a second function is needed here.
        SYNCTASK_add([](void* user, int32_t late) { RecordTask(user, late); }, 0, 0, &everyTick);
        SYNCTASK_run();
        SYNCTASK_run();
        SYNCTASK_run();
        EXPECT_EQ(everyRun.lateness.size(), 3u);
        EXPECT_EQ(everyTick.lateness.size(), 1u);
    });
}

TEST(SyncTask, DoesNothingOffTheMainThread) {
    WithTimer([] {
        Record record;
        SYNCTASK_add(RecordTask, -1, 0, &record);
        auto other = support::CreateTestThread(17, [] { SYNCTASK_run(); });
        OSJoinThread(&other->thread, nullptr);
        EXPECT_TRUE(record.lateness.empty());
        SYNCTASK_run();
        EXPECT_EQ(record.lateness.size(), 1u);
    });
}

TEST(SyncTask, ATaskIsNeverReentered) {
    WithTimer([] {
        static Record record;
        record = Record{};
        SYNCTASK_add(
            [](void*, int32_t) {
                record.nestedRuns += 1;
                SYNCTASK_run();  // a wait loop inside a task
            },
            -1, 0, nullptr);
        SYNCTASK_run();
        EXPECT_EQ(record.nestedRuns, 1);
    });
}

TEST(SyncTask, ReRegistrationKeepsTheSlotAndAFullTableRefuses) {
    WithTimer([] {
        Record record;
        ASSERT_TRUE(SYNCTASK_add(RecordTask, 1, 100, &record));
        // Re-registered: now due at every run, in the same slot.
        ASSERT_TRUE(SYNCTASK_add(RecordTask, -1, 0, &record));
        SYNCTASK_run();
        EXPECT_EQ(record.lateness.size(), 1u);

        // Fifteen more distinct functions fill the table.
        static int fills[16];
        SYNCTASKFUNC functions[] = {
            [](void*, int32_t) { ++fills[0]; },  [](void*, int32_t) { ++fills[1]; },
            [](void*, int32_t) { ++fills[2]; },  [](void*, int32_t) { ++fills[3]; },
            [](void*, int32_t) { ++fills[4]; },  [](void*, int32_t) { ++fills[5]; },
            [](void*, int32_t) { ++fills[6]; },  [](void*, int32_t) { ++fills[7]; },
            [](void*, int32_t) { ++fills[8]; },  [](void*, int32_t) { ++fills[9]; },
            [](void*, int32_t) { ++fills[10]; }, [](void*, int32_t) { ++fills[11]; },
            [](void*, int32_t) { ++fills[12]; }, [](void*, int32_t) { ++fills[13]; },
            [](void*, int32_t) { ++fills[14]; }, [](void*, int32_t) { ++fills[15]; },
        };
        for (int i = 0; i < 15; ++i) {
            EXPECT_TRUE(SYNCTASK_add(functions[i], -1, 0, nullptr)) << i;
        }
        EXPECT_FALSE(SYNCTASK_add(functions[15], -1, 0, nullptr));
        SYNCTASK_run();
        EXPECT_EQ(fills[14], 1);
        EXPECT_EQ(fills[15], 0);
        // The registered function can still be re-registered.
        EXPECT_TRUE(SYNCTASK_add(RecordTask, -1, 0, &record));
    });
}

}  // namespace
