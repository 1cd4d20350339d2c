// The real-time clock against a wall clock of the test's own: event handlers
// "work" by moving it on, and the clock's sleeps move it on by what they ask.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "host/machine.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace {

using support::RunOnMachine;

constexpr int64_t kNsPerMs = 1'000'000;

std::atomic<int64_t>& gWallNs = support::gTestWallNs;
std::atomic<int64_t>& gSleptNs = support::gTestSleptNs;

host::MachineConfig FakeWallClockConfig(OSTime lead) {
    host::MachineConfig config = support::TestWallClockConfig();
    config.realTimeLead = lead;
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

// A game in miniature: frames on a paced retrace, an audio frame every 3 ms
// that takes a block from a queue its audio thread (more urgent than the
// game) refills when woken, and frames whose host work runs late on the wall
// clock (every third frame works 30 ms, in 10 ms pieces between scheduling
// points). The game it plays is the virtual clock's, event for event: the
// wall clock never moves the timeline on, so the audio thread has its turn
// between any two audio frames and never runs dry.
struct MiniatureRun {
    std::vector<OSTime> frameStarts;
    int underruns = 0;
    uint64_t trace = 0;
};

MiniatureRun gMiniature;
OSThreadQueue gRetraceQueue;
OSThreadQueue gRefillQueue;
int gQueuedBlocks = 0;
OSTime gNextAudioFrame = 0;
constexpr OSTime kField = OS_TIMER_CLOCK / 60;

void MiniatureRetrace() {
    OSWakeupThread(&gRetraceQueue);
    host::SchedulePacedEvent(host::Now() + kField, MiniatureRetrace, "retrace");
}

void MiniatureAudioFrame() {
    if (gQueuedBlocks == 0) {
        ++gMiniature.underruns;
    } else {
        --gQueuedBlocks;
    }
    OSWakeupThread(&gRefillQueue);
    // On their own cadence, as the DSP's frames.
    gNextAudioFrame += OSMillisecondsToTicks(3);
    host::ScheduleEvent(gNextAudioFrame, MiniatureAudioFrame, "audio");
}

MiniatureRun PlayMiniature(const host::MachineConfig& config) {
    gMiniature = MiniatureRun{};
    EXPECT_EQ(0, RunOnMachine(
                     [] {
                         OSInitThreadQueue(&gRetraceQueue);
                         OSInitThreadQueue(&gRefillQueue);
                         gQueuedBlocks = 2;
                         static OSThread audio;
                         OSCreateThread(
                             &audio,
                             [](void*) -> void* {
                                 for (;;) {
                                     OSSleepThread(&gRefillQueue);
                                     gQueuedBlocks = 2;
                                 }
                             },
                             nullptr, nullptr, 0, 15, OS_THREAD_ATTR_DETACH);
                         OSResumeThread(&audio);
                         host::SchedulePacedEvent(host::Now() + kField, MiniatureRetrace,
                                                  "retrace");
                         gNextAudioFrame = host::Now() + OSMillisecondsToTicks(3);
                         host::ScheduleEvent(gNextAudioFrame, MiniatureAudioFrame, "audio");
                         for (int frame = 0; frame < 30; ++frame) {
                             OSSleepThread(&gRetraceQueue);
                             gMiniature.frameStarts.push_back(host::Now());
                             for (int piece = 0; piece < (frame % 3 == 0 ? 3 : 1); ++piece) {
                                 gWallNs += 10 * kNsPerMs;
                                 HOSTPoll();
                             }
                         }
                         gMiniature.trace = host::TraceHash();
                     },
                     config));
    return gMiniature;
}

TEST(RealTimeClock, LateFramesPlayTheVirtualClocksGame) {
    host::MachineConfig virtualConfig = FakeWallClockConfig(OSMillisecondsToTicks(8));
    virtualConfig.clock = host::ClockMode::Virtual;
    const MiniatureRun onTheTimeline = PlayMiniature(virtualConfig);
    const MiniatureRun onTheWall = PlayMiniature(FakeWallClockConfig(OSMillisecondsToTicks(8)));
    EXPECT_EQ(0, onTheTimeline.underruns);
    EXPECT_EQ(0, onTheWall.underruns);
    ASSERT_EQ(30u, onTheWall.frameStarts.size());
    EXPECT_EQ(onTheTimeline.frameStarts, onTheWall.frameStarts);
    EXPECT_EQ(onTheTimeline.trace, onTheWall.trace);
}

// After a late frame the timeline is behind the wall clock: the frames after
// it come without waiting until it is back on time, so a short stall costs
// the screen no field over the run. A stall longer than the catch-up limit
// (50 ms) is forgiven beyond it instead of raced through.
TEST(RealTimeClock, TheTimelineCatchesUpAfterAStallAndForgivesALongOne) {
    struct Case {
        const char* label;
        double stallMs;
        double extraWallMs;  // wall time past the 20 fields' own at the end
    };
    const Case cases[] = {
        {"no stall", 0, 0},
        {"a stall within the limit", 40, 0},
        // The next field is due 16.7 ms after the stall began: 183.3 ms behind
        // the wall clock, 50 of them caught up.
        {"a stall past the limit", 200, 200 - 1000.0 / 60 - 50},
    };
    for (const Case& test : cases) {
        const host::MachineConfig config = FakeWallClockConfig(OSMillisecondsToTicks(8));
        static double stallMs;
        static double endMs;
        stallMs = test.stallMs;
        EXPECT_EQ(0, RunOnMachine(
                         [] {
                             OSInitThreadQueue(&gRetraceQueue);
                             gStartNs = gWallNs.load();
                             host::SchedulePacedEvent(host::Now() + kField, MiniatureRetrace,
                                                      "retrace");
                             for (int frame = 0; frame < 20; ++frame) {
                                 OSSleepThread(&gRetraceQueue);
                                 if (frame == 2) {
                                     gWallNs += static_cast<int64_t>(stallMs * kNsPerMs);
                                 }
                             }
                             endMs = WallMsSince(gStartNs);
                         },
                         config))
            << test.label;
        EXPECT_NEAR(20 * 1000.0 / 60 + test.extraWallMs, endMs, 0.1) << test.label;
    }
}

}  // namespace
