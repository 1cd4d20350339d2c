// The remotes' low-level calls: library status, probing over a scripted
// timeline, status requests, and the rumble log.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/input.h"
#include "host/machine.h"
#include "host/settings.h"
#include "inputgen/script_writer.h"
#include "rvl/kpad.h"
#include "rvl/wpad.h"
#include "support/machine.h"

namespace {

using inputgen::Frames;
using support::RunOnMachine;

void SleepUntil(OSTime time) {
    OSTime now = host::Now();
    if (time > now) {
        OSSleepTicks(time - now);
    }
}

class Wpad : public ::testing::Test {
protected:
    void Use(const inputgen::ScriptWriter& writer) {
        std::string error;
        ASSERT_TRUE(host::input::LoadScriptText(writer.Text(), &error)) << error;
    }
    void TearDown() override {
        host::input::ClearScript();
        host::settings::SetRumble(true);
        host::input::SetMotorListener({});
    }
};

TEST_F(Wpad, TheLibraryIsReadyShortlyAfterItsFirstUse) {
    EXPECT_EQ(0, RunOnMachine([] {
                  EXPECT_EQ(WPAD_STATUS_SETTING_UP, WPADGetStatus());
                  // The game busy-polls; every call moves virtual time on.
                  int32_t polls = 0;
                  while (WPADGetStatus() != WPAD_STATUS_READY && polls < 10'000'000) {
                      ++polls;
                  }
                  EXPECT_EQ(WPAD_STATUS_READY, WPADGetStatus());
                  EXPECT_GE(host::Now(), OSMillisecondsToTicks(10));
              }));
}

TEST_F(Wpad, ProbeFollowsTheScriptedTimeline) {
    inputgen::ScriptWriter writer;
    writer.Connect(0, 0);
    writer.SetExtension(Frames(10), 0, WPAD_DEVICE_NUNCHUK);
    writer.Disconnect(Frames(20), 0);
    writer.Connect(0, 2, WPAD_DEVICE_RESERVED);
    writer.ForceProbe(Frames(5), 2, WPAD_RESULT_COMMUNICATION);
    writer.ForceProbe(Frames(15), 2, 0);
    Use(writer);

    struct Case {
        int64_t frame;
        int32_t channel;
        int32_t result;
        uint32_t type;
    };
    const Case cases[] = {
        {1, 0, WPAD_RESULT_OK, WPAD_DEVICE_REMOTE},
        {1, 1, WPAD_RESULT_NO_REMOTE, WPAD_DEVICE_NONE},
        {1, 2, WPAD_RESULT_OK, WPAD_DEVICE_RESERVED},
        {6, 2, WPAD_RESULT_COMMUNICATION, WPAD_DEVICE_NONE},
        {12, 0, WPAD_RESULT_OK, WPAD_DEVICE_NUNCHUK},
        {16, 2, WPAD_RESULT_OK, WPAD_DEVICE_RESERVED},
        {22, 0, WPAD_RESULT_NO_REMOTE, WPAD_DEVICE_NONE},
    };
    EXPECT_EQ(0, RunOnMachine([&] {
                  KPADInit();
                  for (const Case& test : cases) {
                      SleepUntil(Frames(test.frame));
                      uint32_t type = 77;
                      EXPECT_EQ(test.result, WPADProbe(test.channel, &type))
                          << "frame " << test.frame << " channel " << test.channel;
                      EXPECT_EQ(test.type, type)
                          << "frame " << test.frame << " channel " << test.channel;
                  }
                  EXPECT_EQ(WPAD_RESULT_NO_REMOTE, WPADProbe(0, nullptr));
                  EXPECT_EQ(WPAD_RESULT_INVALID, WPADProbe(4, nullptr));
                  EXPECT_EQ(WPAD_RESULT_INVALID, WPADProbe(-1, nullptr));

                  // The tests' own injection wins over the script's.
                  host::input::SetProbeResult(2, WPAD_RESULT_BUSY);
                  EXPECT_EQ(WPAD_RESULT_BUSY, WPADProbe(2, nullptr));
                  host::input::SetProbeResult(2, std::nullopt);
                  EXPECT_EQ(WPAD_RESULT_OK, WPADProbe(2, nullptr));
              }));
}

struct Answer {
    int32_t channel;
    int32_t result;
    bool inInterrupt;
    OSTime time;
};
std::vector<Answer> gAnswers;

void RecordAnswer(int32_t channel, int32_t result) {
    gAnswers.push_back({channel, result, host::InInterrupt(), host::Now()});
}

TEST_F(Wpad, StatusRequestsAnswerWithTheBatteryLater) {
    inputgen::ScriptWriter writer;
    writer.Connect(0, 0, WPAD_DEVICE_NUNCHUK);
    writer.SetBattery(0, 0, 1);
    writer.Connect(0, 1);
    writer.Disconnect(Frames(3) + inputgen::Milliseconds(1), 1);
    Use(writer);
    gAnswers.clear();
    EXPECT_EQ(0, RunOnMachine([] {
                  KPADInit();
                  SleepUntil(Frames(1));
                  WPADInfo info{};
                  OSTime asked = host::Now();
                  ASSERT_EQ(WPAD_RESULT_OK, WPADGetInfoAsync(0, &info, &RecordAnswer));
                  EXPECT_EQ(WPAD_RESULT_BUSY, WPADGetInfoAsync(0, &info, &RecordAnswer));
                  EXPECT_EQ(WPAD_RESULT_NO_REMOTE, WPADGetInfoAsync(2, &info, &RecordAnswer));
                  EXPECT_EQ(WPAD_RESULT_INVALID, WPADGetInfoAsync(4, &info, &RecordAnswer));
                  EXPECT_TRUE(gAnswers.empty());
                  SleepUntil(Frames(2));
                  ASSERT_EQ(1u, gAnswers.size());
                  EXPECT_EQ(0, gAnswers[0].channel);
                  EXPECT_EQ(WPAD_RESULT_OK, gAnswers[0].result);
                  EXPECT_TRUE(gAnswers[0].inInterrupt);
                  EXPECT_GT(gAnswers[0].time, asked);
                  EXPECT_EQ(1, info.battery);
                  EXPECT_TRUE(info.batteryLow);
                  EXPECT_FALSE(info.batteryCritical);
                  EXPECT_TRUE(info.attached);

                  // A remote that leaves before answering answers "no remote".
                  SleepUntil(Frames(3));
                  WPADInfo other{};
                  ASSERT_EQ(WPAD_RESULT_OK, WPADGetInfoAsync(1, &other, &RecordAnswer));
                  SleepUntil(Frames(4));
                  ASSERT_EQ(2u, gAnswers.size());
                  EXPECT_EQ(1, gAnswers[1].channel);
                  EXPECT_EQ(WPAD_RESULT_NO_REMOTE, gAnswers[1].result);
                  EXPECT_EQ(0, other.battery);
              }));
}

TEST_F(Wpad, MotorCallsAreRecordedAndToldAndTheSettingStopsTheMotor) {
    inputgen::ScriptWriter writer;
    writer.Connect(0, 0);
    Use(writer);
    struct Case {
        bool enabled;
        bool turns;
    };
    for (const Case test : {Case{true, true}, Case{false, false}}) {
        host::settings::SetRumble(test.enabled);
        // The host program's motor log hears each call as it is made.
        std::vector<std::pair<int32_t, bool>> told;
        host::input::SetMotorListener([&](int32_t channel, const host::input::MotorCall& call) {
            told.emplace_back(channel, call.turning);
        });
        EXPECT_EQ(0, RunOnMachine([&] {
                      KPADInit();
                      EXPECT_EQ(test.enabled ? 1 : 0, WPADIsMotorEnabled());
                      SleepUntil(Frames(1));
                      WPADControlMotor(0, WPAD_MOTOR_RUMBLE);
                      EXPECT_EQ(test.turns, host::input::MotorTurning(0));
                      SleepUntil(Frames(2));
                      WPADControlMotor(0, WPAD_MOTOR_STOP);
                      WPADControlMotor(1, WPAD_MOTOR_RUMBLE);  // nothing connected there
                      EXPECT_FALSE(host::input::MotorTurning(0));
                      std::vector<host::input::MotorCall> calls = host::input::MotorCalls(0);
                      ASSERT_EQ(2u, calls.size());
                      EXPECT_EQ(WPAD_MOTOR_RUMBLE, calls[0].command);
                      EXPECT_EQ(test.turns, calls[0].turning);
                      EXPECT_GE(calls[0].time, Frames(1));
                      EXPECT_LT(calls[0].time, Frames(2));
                      EXPECT_EQ(WPAD_MOTOR_STOP, calls[1].command);
                      ASSERT_EQ(1u, host::input::MotorCalls(1).size());
                      EXPECT_FALSE(host::input::MotorCalls(1)[0].turning);
                  }));
        EXPECT_EQ((std::vector<std::pair<int32_t, bool>>{{0, test.turns}, {0, false}, {1, false}}),
                  told);
    }
}

}  // namespace
