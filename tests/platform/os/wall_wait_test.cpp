// The real-time clock's wait for the wall clock against a clock of the
// test's own whose sleeps come back as late as the test says.

#include "host/wall_wait.h"

#include "host/frame_times.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kPauseNs = 50'000;  // a pause moves the clock on this much

int64_t gNow = 0;
int64_t gLateNs = 0;  // how late the next sleeps come back
int gSleeps = 0;
int gPauses = 0;
int64_t gStallNs = 0;  // how long the next pause stops the thread

host::WallWait MakeWait() {
    gNow = 0;
    gLateNs = 0;
    gSleeps = 0;
    gPauses = 0;
    gStallNs = 0;
    return host::WallWait(host::WallClock{[] { return gNow; },
                                          [](int64_t ns) {
                                              ++gSleeps;
                                              gNow += ns + gLateNs;
                                          }},
                          [] {
                              ++gPauses;
                              gNow += kPauseNs + gStallNs;
                              gStallNs = 0;
                          });
}

// How late a wait of `ns` ended, its sleep coming back `lateNs` late.
int64_t WaitLate(host::WallWait& wait, int64_t ns, int64_t lateNs) {
    gLateNs = lateNs;
    const int64_t end = gNow + ns;
    wait.Wait(ns);
    return gNow - end;
}

TEST(WallWait, SleepsThatComeBackOnTimeAreWaitedAsleep) {
    host::WallWait wait = MakeWait();
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(WaitLate(wait, 10 * kMs, 0), 0);
    }
    EXPECT_EQ(wait.MarginNs(), 0);
    EXPECT_EQ(gSleeps, 3);
    EXPECT_EQ(gPauses, 0);
}

TEST(WallWait, ALateSleepMakesTheWaitsAfterItEndAwakeOnTime) {
    host::WallWait wait = MakeWait();
    // The first late sleep cannot be helped: it sets the margin.
    EXPECT_EQ(WaitLate(wait, 10 * kMs, 9 * kMs), 9 * kMs);
    EXPECT_EQ(wait.MarginNs(), 9 * kMs);
    // Sleeps as late again, or less, now end within the wait's awake part.
    for (const int64_t late : {8 * kMs, 9 * kMs, 0 * kMs, 3 * kMs}) {
        SCOPED_TRACE(late);
        const int64_t over = WaitLate(wait, 16 * kMs, late);
        EXPECT_GE(over, 0);
        EXPECT_LT(over, kPauseNs);
    }
    EXPECT_GT(gPauses, 0);
    // A wait shorter than the margin does not sleep at all.
    const int sleeps = gSleeps;
    const int64_t over = WaitLate(wait, 5 * kMs, 20 * kMs);
    EXPECT_EQ(gSleeps, sleeps);
    EXPECT_GE(over, 0);
    EXPECT_LT(over, kPauseNs);
}

TEST(WallWait, TheMarginFallsSlowlyAndHasACeiling) {
    host::WallWait wait = MakeWait();
    WaitLate(wait, 10 * kMs, 40 * kMs);
    EXPECT_EQ(wait.MarginNs(), host::WallWait::kMaxMarginNs);
    // About 2,800 waits on time halve it.
    for (int n = 0; n < 2840; ++n) {
        WaitLate(wait, 17 * kMs, 0);
    }
    EXPECT_NEAR(static_cast<double>(wait.MarginNs()),
                static_cast<double>(host::WallWait::kMaxMarginNs) / 2, 0.02 * kMs * 16);
    // A later late sleep raises it again at once.
    WaitLate(wait, 17 * kMs, 12 * kMs);
    EXPECT_NEAR(static_cast<double>(wait.MarginNs()), 12.0 * kMs, 0.1 * kMs);
}

TEST(WallWait, AWaitPastItsEndCountsAsLateAsleepOrAwake) {
    host::WallWait wait = MakeWait();
    host::frame_times::Enable(true);
    struct Case {
        const char* name;
        int64_t waitNs, lateNs, stallNs;
        int64_t asleepNs, awakeNs;  // expected, to within a pause
    };
    const Case cases[] = {
        {"the first late sleep: the margin is nothing yet", 16 * kMs, 9 * kMs, 0, 9 * kMs, 0},
        {"on time, its last 9 ms awake", 16 * kMs, 0, 0, 0, 0},
        {"stopped 12 ms while awake", 16 * kMs, 0, 12 * kMs, 0, 3 * kMs + kPauseNs},
        {"a sleep back 12 ms late, past the 9 ms margin", 16 * kMs, 12 * kMs, 0, 3 * kMs, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const host::frame_times::Totals before = host::frame_times::Read();
        gStallNs = c.stallNs;
        const int64_t over = WaitLate(wait, c.waitNs, c.lateNs);
        const host::frame_times::Totals after = host::frame_times::Read();
        const int64_t asleep = after.ns[host::frame_times::kIdleOverAsleep] -
                               before.ns[host::frame_times::kIdleOverAsleep];
        const int64_t awake = after.ns[host::frame_times::kIdleOverAwake] -
                              before.ns[host::frame_times::kIdleOverAwake];
        EXPECT_EQ(asleep + awake, over);
        EXPECT_NEAR(static_cast<double>(asleep), static_cast<double>(c.asleepNs), kPauseNs);
        EXPECT_NEAR(static_cast<double>(awake), static_cast<double>(c.awakeNs), kPauseNs);
    }
    host::frame_times::Enable(false);
}

}  // namespace
