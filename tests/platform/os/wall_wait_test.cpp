// The real-time clock's wait for the wall clock against a clock of the
// test's own whose sleeps come back as late as the test says.

#include "host/wall_wait.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kPauseNs = 50'000;  // a pause moves the clock on this much

int64_t gNow = 0;
int64_t gLateNs = 0;  // how late the next sleeps come back
int gSleeps = 0;
int gPauses = 0;

host::WallWait MakeWait() {
    gNow = 0;
    gLateNs = 0;
    gSleeps = 0;
    gPauses = 0;
    return host::WallWait(host::WallClock{[] { return gNow; },
                                          [](int64_t ns) {
                                              ++gSleeps;
                                              gNow += ns + gLateNs;
                                          }},
                          [] {
                              ++gPauses;
                              gNow += kPauseNs;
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

}  // namespace
