#include "core/system/stopwatch.h"

#include <gtest/gtest.h>

#include "rvl/os.h"
#include "support/machine.h"

namespace {

using qz::core::timer::Stopwatch;

TEST(Stopwatch, StoppedRightAfterStartCountsAtLeastOneTick) {
    support::RunOnMachine([] {
        Stopwatch watch(Stopwatch::kUnitsStopwatchTicks, true);
        EXPECT_TRUE(watch.IsRunning());
        watch.Stop();
        EXPECT_FALSE(watch.IsRunning());
        EXPECT_GE(watch.GetElapsedTime(), 1u);
    });
}

TEST(Stopwatch, MillisecondsOfOneSecondAndOneMillisecond) {
    support::RunOnMachine([] {
        Stopwatch seconds(Stopwatch::kUnitsSeconds, true);
        Stopwatch milliseconds(Stopwatch::kUnitsMilliseconds, true);
        OSSleepTicks(OS_TIMER_CLOCK / 1000);  // 60,750 ticks
        milliseconds.Stop();
        EXPECT_EQ(milliseconds.GetElapsedTime(), 1u);
        EXPECT_NEAR(milliseconds.GetElapsedTimeFloat(), 1.0f, 0.01f);
        OSSleepTicks(OS_TIMER_CLOCK);
        seconds.Stop();
        EXPECT_EQ(seconds.GetElapsedTime(), 1u);
        EXPECT_NEAR(seconds.GetElapsedTimeFloat(), 1.001f, 0.001f);
    });
}

TEST(Stopwatch, ReadingDoesNotStopAndStopTwiceChangesNothing) {
    support::RunOnMachine([] {
        Stopwatch watch(Stopwatch::kUnitsMicroseconds, true);
        OSSleepTicks(OSMillisecondsToTicks(2));
        const uint64_t first = watch.GetElapsedTime();
        EXPECT_TRUE(watch.IsRunning());
        OSSleepTicks(OSMillisecondsToTicks(2));
        EXPECT_GT(watch.GetElapsedTime(), first);
        watch.Stop();
        const uint64_t stopped = watch.GetElapsedTime();
        EXPECT_NEAR(static_cast<double>(stopped), 4000.0, 5.0);
        OSSleepTicks(OSMillisecondsToTicks(2));
        watch.Stop();
        EXPECT_EQ(watch.GetElapsedTime(), stopped);
        // Accumulates across a second run.
        watch.Start();
        OSSleepTicks(OSMillisecondsToTicks(1));
        watch.Stop();
        EXPECT_NEAR(static_cast<double>(watch.GetElapsedTime()), 5000.0, 5.0);
    });
}

TEST(Stopwatch, UnknownUnitKeepsTheCoefficient) {
    support::RunOnMachine([] {
        Stopwatch watch(Stopwatch::kUnitsMilliseconds, false);
        watch.SetUnits(static_cast<Stopwatch::Units>(77));
        watch.Start();
        OSSleepTicks(OSMillisecondsToTicks(3));
        watch.Stop();
        EXPECT_EQ(watch.GetElapsedTime(), 3u);
    });
}

}  // namespace
