// The time base, calendar conversion, arenas and the console's exits.

#include <gtest/gtest.h>

#include "host/machine.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace {

using support::RunOnMachine;

struct CalendarCase {
    const char* label;
    OSTime ticks;
    OSCalendarTime expected;  // sec, min, hour, mday, mon, year, wday, yday, msec, usec
};

constexpr OSTime kDay = OSSecondsToTicks(86'400);

TEST(Time, TicksToCalendarTime) {
    const CalendarCase cases[] = {
        {"epoch", 0, {0, 0, 0, 1, 0, 2000, 6, 0, 0, 0}},
        {"one second before midnight",
         OSSecondsToTicks(86'399),
         {59, 59, 23, 1, 0, 2000, 6, 0, 0, 0}},
        {"leap day 2000", 59 * kDay, {0, 0, 0, 29, 1, 2000, 2, 59, 0, 0}},
        {"leap day 2024 at 12:34:56.789",
         8825 * kDay + OSSecondsToTicks(12 * 3600 + 34 * 60 + 56) + OSMillisecondsToTicks(789),
         {56, 34, 12, 29, 1, 2024, 4, 59, 789, 0}},
        {"new year's eve 2001", 730 * kDay, {0, 0, 0, 31, 11, 2001, 1, 364, 0, 0}},
        {"before the epoch", -OSSecondsToTicks(1), {59, 59, 23, 31, 11, 1999, 5, 364, 0, 0}},
    };
    EXPECT_EQ(0, RunOnMachine([&] {
                  for (const CalendarCase& test : cases) {
                      OSCalendarTime time{};
                      OSTicksToCalendarTime(test.ticks, &time);
                      const OSCalendarTime& want = test.expected;
                      EXPECT_EQ(want.year, time.year) << test.label;
                      EXPECT_EQ(want.mon, time.mon) << test.label;
                      EXPECT_EQ(want.mday, time.mday) << test.label;
                      EXPECT_EQ(want.hour, time.hour) << test.label;
                      EXPECT_EQ(want.min, time.min) << test.label;
                      EXPECT_EQ(want.sec, time.sec) << test.label;
                      EXPECT_EQ(want.wday, time.wday) << test.label;
                      EXPECT_EQ(want.yday, time.yday) << test.label;
                      EXPECT_EQ(want.msec, time.msec) << test.label;
                  }
              }));
}

TEST(Time, TimeBaseStartsAtTheConfiguredDateAndEveryCallCostsTime) {
    host::MachineConfig config = support::TestMachineConfig();
    config.startDate = 8825 * kDay;
    EXPECT_EQ(0, RunOnMachine(
                     [&] {
                         const OSTime first = OSGetTime();
                         const OSTime second = OSGetTime();
                         EXPECT_GE(first, 8825 * kDay);
                         EXPECT_LT(first, 8825 * kDay + OSMillisecondsToTicks(1));
                         EXPECT_GT(second, first);
                         const OSTime base = OSGetTime();
                         const OSTick tick = OSGetTick();
                         EXPECT_EQ(static_cast<OSTick>(base + config.callCost), tick);
                         OSCalendarTime time{};
                         OSTicksToCalendarTime(OSGetTime(), &time);
                         EXPECT_EQ(2024, time.year);
                     },
                     config));
}

TEST(Time, TickConversions) {
    EXPECT_EQ(60'750'000, OS_TIMER_CLOCK);
    EXPECT_EQ(60'750, OSMillisecondsToTicks(1));
    EXPECT_EQ(1000, OSTicksToMilliseconds(OSSecondsToTicks(1)));
    EXPECT_EQ(1'000'000, OSTicksToMicroseconds(OSSecondsToTicks(1)));
    EXPECT_EQ(-2, OSDiffTick(0xFFFFFFFFu, 1u));
}

TEST(Arena, BoundsMoveAndPointersMapToConsoleAddresses) {
    EXPECT_EQ(0, RunOnMachine([&] {
                  auto* lo1 = static_cast<uint8_t*>(OSGetMEM1ArenaLo());
                  auto* hi1 = static_cast<uint8_t*>(OSGetMEM1ArenaHi());
                  auto* lo2 = static_cast<uint8_t*>(OSGetMEM2ArenaLo());
                  EXPECT_EQ(8u << 20, static_cast<size_t>(hi1 - lo1));
                  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(lo1) % 32);

                  uint32_t physical = 0xFFFFFFFF;
                  EXPECT_TRUE(host::ToPhysical(lo1 + 100, &physical));
                  EXPECT_EQ(100u, physical);
                  EXPECT_EQ(lo1 + 100, host::FromPhysical(physical));
                  EXPECT_TRUE(host::ToPhysical(lo2 + 64, &physical));
                  EXPECT_EQ(host::kMem2PhysicalBase + 64, physical);
                  EXPECT_EQ(lo2 + 64, host::FromPhysical(physical));

                  int outside = 0;
                  EXPECT_FALSE(host::ToPhysical(&outside, &physical));
                  EXPECT_FALSE(host::ToPhysical(hi1, &physical));
                  EXPECT_EQ(nullptr, host::FromPhysical(8u << 20));

                  OSSetMEM1ArenaLo(hi1);
                  EXPECT_EQ(OSGetMEM1ArenaLo(), OSGetMEM1ArenaHi());
              }));
}

TEST(System, ExitsEndTheRunWithDistinctCodes) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(host::kExitPanic, RunOnMachine([] { OSPanic("file", 12, "stop %d", 1); }));
    EXPECT_EQ(host::kExitFatal, RunOnMachine([] {
                  OSFatal({255, 255, 255, 255}, {0, 0, 0, 255}, "x");
              }));
    EXPECT_EQ(host::kExitRestart, RunOnMachine([] { OSRestart(0); }));
    EXPECT_EQ(host::kExitReturnToMenu, RunOnMachine([] { OSReturnToMenu(); }));
    EXPECT_EQ(host::kExitShutdown, RunOnMachine([] { OSShutdownSystem(); }));
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, output.find("PANIC file:12: stop 1"));
}

int gResetCalls = 0;

TEST(System, InjectedResetPressRunsTheCallbackAndHoldsTheButton) {
    EXPECT_EQ(0, RunOnMachine([] {
                  gResetCalls = 0;
                  EXPECT_EQ(nullptr, OSSetResetCallback([] { ++gResetCalls; }));
                  EXPECT_FALSE(OSGetResetButtonState());
                  host::PressResetButton();
                  OSSleepTicks(OSMillisecondsToTicks(1));
                  EXPECT_EQ(1, gResetCalls);
                  EXPECT_TRUE(OSGetResetButtonState());
                  OSSleepTicks(OSMillisecondsToTicks(200));
                  EXPECT_FALSE(OSGetResetButtonState());
              }));
}

TEST(System, ExitHooksRunWhenTheRunEnds) {
    int hooks = 0;
    EXPECT_EQ(host::kExitRestart, RunOnMachine([&] {
                  host::AddExitHook([&] { hooks += 1; });
                  host::AddExitHook([&] { hooks *= 10; });
                  OSRestart(0);
              }));
    // Newest first: (0 * 10) + 1.
    EXPECT_EQ(1, hooks);
}

}  // namespace
