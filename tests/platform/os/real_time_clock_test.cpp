// The real-time clock against a wall clock of the test's own: event handlers
// "work" by moving it on, and the clock's sleeps move it on by what they ask.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "host/machine.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace {

using support::RunOnMachine;

constexpr int64_t kNsPerMs = 1'000'000;

std::atomic<int64_t> gWallNs{0};
std::atomic<int64_t> gSleptNs{0};

int64_t FakeNow() {
    return gWallNs.load();
}

void FakeSleep(int64_t nanoseconds) {
    gWallNs += nanoseconds;
    gSleptNs += nanoseconds;
}

host::MachineConfig FakeWallClockConfig(OSTime lead) {
    gWallNs = 1'000 * kNsPerMs;
    gSleptNs = 0;
    host::MachineConfig config = support::TestMachineConfig();
    config.clock = host::ClockMode::RealTime;
    config.realTimeLead = lead;
    config.wallClock = host::WallClock{FakeNow, FakeSleep};
    return config;
}

double WallMsSince(int64_t startNs) {
    return static_cast<double>(gWallNs.load() - startNs) / kNsPerMs;
}

OSThreadQueue gQueue;
int64_t gStartNs = 0;
double gWokenAtMs = -1;

// A graphics run with nothing else to do meanwhile: an event at `runAt` does
// 4 ms of host work that the processor's model counts as 3 ms, then waits
// for the modelled end (a copy at its time) before the CPU may go on. The
// host's work and the modelled time overlap (the CPU goes on at the later of
// the two ends), and within the lead the clock takes the events at once.
TEST(RealTimeClock, AModelledWaitOverlapsTheHostWorkBeforeIt) {
    struct Case {
        const char* label;
        double leadMs;
        double runAtMs;
        double wokenAtMs;  // wall time the CPU goes on
        double sleptMs;
    };
    const Case cases[] = {
        // Sleeps for the run, works 4 ms; the copy's time (4 ms) has passed.
        {"no lead", 0, 1, 5, 1},
        // Both events within the lead: no sleep at all.
        {"run within the lead", 8, 1, 4, 0},
        // Sleeps until 2 ms before the run (wall 4), works until 8; the copy
        // at 9 is within the lead.
        {"run beyond the lead", 2, 6, 8, 4},
    };
    for (const Case& test : cases) {
        const host::MachineConfig config =
            FakeWallClockConfig(static_cast<OSTime>(test.leadMs * OSMillisecondsToTicks(1)));
        gWokenAtMs = -1;
        EXPECT_EQ(0, RunOnMachine(
                         [&] {
                             OSInitThreadQueue(&gQueue);
                             gStartNs = gWallNs.load();
                             const OSTime runAt =
                                 host::Now() +
                                 static_cast<OSTime>(test.runAtMs * OSMillisecondsToTicks(1));
                             host::ScheduleEvent(runAt, [runAt] {
                                 gWallNs += 4 * kNsPerMs;
                                 host::ScheduleEvent(runAt + OSMillisecondsToTicks(3), [] {
                                     gWokenAtMs = WallMsSince(gStartNs);
                                     OSWakeupThread(&gQueue);
                                 });
                             });
                             OSSleepThread(&gQueue);
                         },
                         config))
            << test.label;
        EXPECT_NEAR(test.wokenAtMs, gWokenAtMs, 0.05) << test.label;
        EXPECT_NEAR(test.sleptMs, static_cast<double>(gSleptNs.load()) / kNsPerMs, 0.05)
            << test.label;
    }
}

// The timeline runs ahead of the wall clock (an event taken early within the
// lead, then the call costs of a loop that polls), but a paced event (the
// retrace) comes only once the wall clock reached its time, in its place
// among the others: the event after it waits for it.
TEST(RealTimeClock, APacedEventWaitsForItsWallTimeWhileTheTimelineLeads) {
    const host::MachineConfig config = FakeWallClockConfig(OSMillisecondsToTicks(8));
    static double pacedAtMs;
    static double afterAtMs;
    static bool afterRan;
    pacedAtMs = -1;
    afterAtMs = -1;
    afterRan = false;
    EXPECT_EQ(0, RunOnMachine(
                     [] {
                         OSInitThreadQueue(&gQueue);
                         gStartNs = gWallNs.load();
                         const OSTime start = host::Now();
                         host::ScheduleEvent(start + OSMillisecondsToTicks(1),
                                             [] { OSWakeupThread(&gQueue); });
                         host::SchedulePacedEvent(
                             start + OSMillisecondsToTicks(2),
                             [] { pacedAtMs = WallMsSince(gStartNs); }, "paced");
                         host::ScheduleEvent(start + OSMillisecondsToTicks(2) + 1, [] {
                             afterAtMs = WallMsSince(gStartNs);
                             afterRan = true;
                         });
                         OSSleepThread(&gQueue);
                         // Taken within the lead, before the wall clock moved.
                         EXPECT_LT(WallMsSince(gStartNs), 0.05);
                         while (!afterRan) {
                             HOSTPoll();
                         }
                     },
                     config));
    EXPECT_NEAR(2.0, pacedAtMs, 0.05);
    EXPECT_NEAR(2.0, afterAtMs, 0.05);
}

}  // namespace
