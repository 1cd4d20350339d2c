// The Home Button menu driven by scripted remotes, as the game drives it: one
// HBMCalc per frame with the newest sample of each remote.

#include <gtest/gtest.h>

#include <string>

#include "host/input.h"
#include "host/machine.h"
#include "inputgen/script_writer.h"
#include "rvl/hbm.h"
#include "rvl/kpad.h"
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

// Runs the menu for up to `frames` frames from frame 1; answers the first
// result and the frame it came on (-1 when the menu stayed open).
std::pair<int32_t, int32_t> RunMenu(int32_t frames, bool remoteAbsent = false) {
    HBMDataInfo info{};
    info.region = 1;
    info.frameDelta = 1.0f;
    EXPECT_TRUE(HBMCreate(&info));
    EXPECT_TRUE(HBMCreateSound(nullptr, nullptr, 0));
    KPADInit();
    HBMSetAdjustFlag(FALSE);
    HBMInit();
    KPADStatus latest[WPAD_MAX_CHANNELS] = {};
    for (int32_t frame = 1; frame <= frames; ++frame) {
        SleepUntil(Frames(frame));
        HBMControllerData controllers{};
        for (int32_t channel = 0; channel < WPAD_MAX_CHANNELS; ++channel) {
            KPADStatus samples[KPAD_MAX_READ_BUFS];
            if (KPADRead(channel, samples, KPAD_MAX_READ_BUFS) > 0) {
                latest[channel] = samples[0];
            }
            controllers.remotes[channel].status =
                remoteAbsent && channel == 0 ? nullptr : &latest[channel];
        }
        HBMUpdateSound();
        int32_t result = HBMCalc(&controllers);
        HBMDraw();
        if (result >= HBM_RESULT_CLOSE && result <= HBM_RESULT_RESET) {
            // A closed menu answers nothing more until it is opened again.
            EXPECT_EQ(HBM_RESULT_NONE, HBMCalc(&controllers));
            return {result, frame};
        }
    }
    return {HBM_RESULT_NONE, -1};
}

class HomeMenu : public ::testing::Test {
protected:
    void TearDown() override { host::input::ClearScript(); }
};

TEST_F(HomeMenu, ResultsOfScriptedPresses) {
    struct Press {
        int32_t frame;
        uint32_t buttons;
    };
    struct Case {
        const char* label;
        std::vector<Press> presses;
        int32_t pointAtX100;  // pointer x in hundredths; 0 for none
        int32_t result;
        int32_t frame;
    };
    const Case cases[] = {
        {"Home closes", {{5, WPAD_BUTTON_HOME}}, 0, HBM_RESULT_CLOSE, 5},
        {"A on the first choice", {{5, WPAD_BUTTON_A}}, 0, HBM_RESULT_RETURN_TO_MENU, 5},
        {"right then A resets",
         {{3, WPAD_BUTTON_RIGHT}, {8, WPAD_BUTTON_A}},
         0,
         HBM_RESULT_RESET,
         8},
        {"right twice then A closes",
         {{3, WPAD_BUTTON_RIGHT}, {6, WPAD_BUTTON_RIGHT}, {9, WPAD_BUTTON_A}},
         0,
         HBM_RESULT_CLOSE,
         9},
        {"left stops at the first choice",
         {{3, WPAD_BUTTON_LEFT}, {6, WPAD_BUTTON_A}},
         0,
         HBM_RESULT_RETURN_TO_MENU,
         6},
        {"pointer on the middle then A", {{5, WPAD_BUTTON_A}}, 10, HBM_RESULT_RESET, 5},
        {"pointer on the right then A", {{5, WPAD_BUTTON_A}}, 80, HBM_RESULT_CLOSE, 5},
        {"B does nothing", {{5, WPAD_BUTTON_B}}, 0, HBM_RESULT_NONE, -1},
    };
    for (const Case& test : cases) {
        inputgen::ScriptWriter writer;
        writer.Connect(0, 1);  // the second remote drives the menu as well
        for (const Press& press : test.presses) {
            writer.Press(Frames(press.frame) - inputgen::Samples(1), 1, press.buttons, Frames(1));
        }
        if (test.pointAtX100 != 0) {
            writer.PointAt(0, 1, {test.pointAtX100 / 100.0f, 0.0f});
        }
        std::string error;
        ASSERT_TRUE(host::input::LoadScriptText(writer.Text(), &error)) << error;
        EXPECT_EQ(0, RunOnMachine([&] {
                      auto [result, frame] = RunMenu(12);
                      EXPECT_EQ(test.result, result) << test.label;
                      EXPECT_EQ(test.frame, frame) << test.label;
                  }));
    }
}

TEST_F(HomeMenu, TheHomePressThatOpenedTheMenuDoesNotCloseIt) {
    inputgen::ScriptWriter writer;
    writer.Connect(0, 0);
    writer.Press(0, 0, WPAD_BUTTON_HOME, Frames(6));  // held on opening
    writer.Press(Frames(9) - inputgen::Samples(1), 0, WPAD_BUTTON_HOME, Frames(2));  // a new press
    std::string error;
    ASSERT_TRUE(host::input::LoadScriptText(writer.Text(), &error)) << error;
    EXPECT_EQ(0, RunOnMachine([] {
                  auto [result, frame] = RunMenu(12);
                  EXPECT_EQ(HBM_RESULT_CLOSE, result);
                  EXPECT_EQ(9, frame);
              }));
}

TEST_F(HomeMenu, AnAbsentOrDisconnectedRemoteIsIgnored) {
    inputgen::ScriptWriter writer;
    writer.Connect(0, 0);
    writer.Press(Frames(4), 0, WPAD_BUTTON_HOME, Frames(2));
    writer.Connect(0, 2);
    writer.Disconnect(Frames(2), 2);
    writer.Press(Frames(5), 2, WPAD_BUTTON_HOME, Frames(2));
    std::string error;
    ASSERT_TRUE(host::input::LoadScriptText(writer.Text(), &error)) << error;
    EXPECT_EQ(0, RunOnMachine([] {
                  auto [result, frame] = RunMenu(10, /*remoteAbsent=*/true);
                  EXPECT_EQ(HBM_RESULT_NONE, result);
                  EXPECT_EQ(-1, frame);
              }));
}

TEST_F(HomeMenu, NothingAnswersBeforeTheMenuIsCreatedAndOpened) {
    EXPECT_EQ(0, RunOnMachine([] {
                  HBMControllerData controllers{};
                  EXPECT_FALSE(HBMCreate(nullptr));
                  EXPECT_FALSE(HBMCreateSound(nullptr, nullptr, 0));
                  HBMInit();
                  EXPECT_EQ(HBM_RESULT_NONE, HBMCalc(&controllers));
                  HBMDataInfo info{};
                  ASSERT_TRUE(HBMCreate(&info));
                  EXPECT_EQ(HBM_RESULT_NONE, HBMCalc(&controllers));  // created, not opened
                  HBMInit();
                  EXPECT_EQ(HBM_RESULT_NONE, HBMCalc(nullptr));
                  HBMStartBlackOut();
                  HBMDelete();
                  HBMInit();
                  EXPECT_EQ(HBM_RESULT_NONE, HBMCalc(&controllers));
              }));
}

}  // namespace
