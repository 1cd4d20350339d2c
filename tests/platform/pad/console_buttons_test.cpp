// Scripted presses of the console's reset and power buttons: the game's
// callbacks run at the scripted virtual times, once each, whether the host
// starts the replay at boot or the game's first remote call does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/input.h"
#include "host/machine.h"
#include "rvl/os.h"
#include "rvl/wpad.h"
#include "support/machine.h"

namespace {

using support::RunOnMachine;

constexpr OSTime kSecond = OS_TIMER_CLOCK;
constexpr OSTime kFrame = host::input::kTicksPerFrame;

std::vector<OSTime> gResets;
std::vector<OSTime> gPowers;
std::vector<BOOL> gHeldAtReset;

void SleepUntil(OSTime time) {
    OSTime now = host::Now();
    if (time > now) {
        OSSleepTicks(time - now);
    }
}

class ConsoleButtons : public ::testing::Test {
protected:
    void SetUp() override {
        gResets.clear();
        gPowers.clear();
        gHeldAtReset.clear();
    }
    void TearDown() override { host::input::ClearScript(); }
};

enum class Start {
    Host,            // the host program's call at boot
    RemoteCall,      // only the game's first remote call
    Both,            // both, which must not press twice
    LateRemoteCall,  // the game's first remote call comes at 1 s
};

TEST_F(ConsoleButtons, ScriptedPressesRunTheCallbacksAtTheirTimes) {
    struct Case {
        const char* name;
        const char* script;
        Start start;
        std::vector<OSTime> resets;  // exact times; a late press is checked apart
        std::vector<OSTime> powers;
    };
    const Case cases[] = {
        {"host start",
         "0.5 reset\n+2f power\n1 reset\n",
         Start::Host,
         {kSecond / 2, kSecond},
         {kSecond / 2 + 2 * kFrame}},
        {"remote start among remote lines",
         "3f power\n0.2 1 connect\n0.5 reset\n0.5 2 connect\n",
         Start::RemoteCall,
         {kSecond / 2},
         {3 * kFrame}},
        {"both starts press once",
         "0.25 reset\n0.75 power\n",
         Start::Both,
         {kSecond / 4},
         {kSecond * 3 / 4}},
        {"no presses", "0 0 connect\n", Start::Both, {}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SetUp();
        std::string error;
        ASSERT_TRUE(host::input::LoadScriptText(test.script, &error)) << error;
        const Start start = test.start;
        EXPECT_EQ(0, RunOnMachine([start] {
                      OSSetResetCallback([] {
                          gResets.push_back(host::Now());
                          gHeldAtReset.push_back(OSGetResetButtonState());
                      });
                      OSSetPowerCallback([] { gPowers.push_back(host::Now()); });
                      if (start == Start::Host || start == Start::Both) {
                          host::input::StartConsoleButtons();
                      }
                      if (start == Start::RemoteCall || start == Start::Both) {
                          WPADGetStatus();
                      }
                      SleepUntil(2 * kSecond);
                  }));
        EXPECT_EQ(test.resets, gResets);
        EXPECT_EQ(test.powers, gPowers);
        // The button is down while its callback runs.
        for (BOOL held : gHeldAtReset) {
            EXPECT_TRUE(held);
        }
    }
}

TEST_F(ConsoleButtons, APressAlreadyDueWhenTheReplayStartsIsLateNotLost) {
    std::string error;
    ASSERT_TRUE(host::input::LoadScriptText("0.5 reset\n2 reset\n", &error)) << error;
    OSTime started = 0;
    EXPECT_EQ(0, RunOnMachine([&started] {
                  OSSetResetCallback([] { gResets.push_back(host::Now()); });
                  SleepUntil(kSecond);
                  // Nothing has pressed the button yet: the replay has not started.
                  EXPECT_TRUE(gResets.empty());
                  started = host::Now();
                  WPADGetStatus();
                  SleepUntil(3 * kSecond);
              }));
    ASSERT_EQ(2u, gResets.size());
    EXPECT_GE(gResets[0], started);
    EXPECT_LT(gResets[0], started + OSMillisecondsToTicks(1));
    EXPECT_EQ(2 * kSecond, gResets[1]);
}

TEST_F(ConsoleButtons, EachMachineReplaysThePressesAfresh) {
    std::string error;
    ASSERT_TRUE(host::input::LoadScriptText("0.1 power\n", &error)) << error;
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(0, RunOnMachine([] {
                      OSSetPowerCallback([] { gPowers.push_back(host::Now()); });
                      host::input::StartConsoleButtons();
                      SleepUntil(kSecond);
                  }));
    }
    EXPECT_EQ((std::vector<OSTime>{kSecond / 10, kSecond / 10}), gPowers);
}

}  // namespace
