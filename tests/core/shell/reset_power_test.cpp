// The reset and power buttons: deferral while a save runs, the fade, and the
// way out each takes.

#include <cmath>

#include "core/shell/ngc_exception.h"
#include "host/disc.h"
#include "rvl/os.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

using ResetPowerTest = ShellTest;

void PressReset() {
    host::PressResetButton();
    OSSleepMilliseconds(1);
}

TEST_F(ResetPowerTest, ResetDuringASaveIsCarriedOutAfterItWithTheFade) {
    std::vector<uint8_t> faded;
    const int exit = Run(
        [&] {
            save_.busy = true;
            PressReset();
            gNGCException.NGCSpecialChecks(nullptr, 0);
            EXPECT_EQ(HWResetPressed, 2);
            gNGCException.NGCSpecialChecks(nullptr, 0);
            EXPECT_EQ(HWResetPressed, 2);
            save_.busy = false;
            gNGCException.NGCSpecialChecks(nullptr, 0);
            ADD_FAILURE() << "the reset did not end the program";
        },
        [&] { faded.assign(graphics_.frameBuffer, graphics_.frameBuffer + kFrameBufferBytes); });
    EXPECT_EQ(exit, host::kExitRestart);

    // The volume steps down by 1/127 from full to silence.
    // (Rounding may leave a sliver after the 127th step, taken by one more.)
    ASSERT_GE(audio_.volumes.size(), 127u);
    ASSERT_LE(audio_.volumes.size(), 128u);
    for (size_t i = 0; i < 126; ++i) {
        const float expected = 1.0f - 0.007874016f * static_cast<float>(i + 1);
        EXPECT_NEAR(audio_.volumes[i], expected, 1e-4f) << i;
    }
    EXPECT_EQ(audio_.volumes.back(), 0.0f);
    // The picture is black: luma at most 16, colour differences neutral.
    ASSERT_EQ(faded.size(), kFrameBufferBytes);
    for (size_t i = 0; i < faded.size(); ++i) {
        if (i & 1) {
            ASSERT_GE(faded[i], 124) << i;
            ASSERT_LE(faded[i], 132) << i;
        } else {
            ASSERT_LE(faded[i], 16) << i;
        }
    }
    EXPECT_EQ(system_.timerRestores, 1);
    EXPECT_GE(pads_.clears, 1);
}

struct ResetCase {
    const char* name;
    int32_t message;      // shown before the reset; kExceptionNone: none
    bool spinUpWaiting;   // a spin-up read is being waited for
    int32_t driveStatus;  // injected drive state
    int expectedExit;
};

class ResetWayOutTest : public ShellTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetWayOutTest, RestartsOnlyWithNothingOnScreen) {
    const ResetCase& c = GetParam();
    const int exit = Run([&] {
        if (c.driveStatus != DVD_STATE_END)
            host::disc::InjectStatus(c.driveStatus, OSGetTime());
        if (c.message != kExceptionNone)
            gNGCException.displayNGCError(static_cast<eExceptionMessage>(c.message));
        PressReset();
        gNGCException.isResetDetected();
        ADD_FAILURE() << "the reset did not end the program";
    });
    EXPECT_EQ(exit, c.expectedExit);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResetWayOutTest,
    ::testing::Values(
        ResetCase{"Idle", kExceptionNone, false, DVD_STATE_END, host::kExitRestart},
        ResetCase{"InsertDisc", kExceptionInsertDisc, false, DVD_STATE_END,
                  host::kExitReturnToMenu},
        ResetCase{"PleaseWait", 6, false, DVD_STATE_END, host::kExitReturnToMenu},
        ResetCase{"DriveError", kExceptionNone, false, DVD_STATE_NO_DISK, host::kExitReturnToMenu},
        ResetCase{"CoverOpen", kExceptionNone, false, DVD_STATE_COVER_OPEN, host::kExitRestart}),
    [](const ::testing::TestParamInfo<ResetCase>& info) { return info.param.name; });

TEST_F(ResetPowerTest, ResetIsIgnoredAfterAFatalOrStorageErrorAndStaysPending) {
    const int exit = Run([&] {
        bEnableReset = false;
        PressReset();
        EXPECT_FALSE(gNGCException.isResetDetected());
        EXPECT_EQ(HWResetPressed, 1);
    });
    EXPECT_EQ(exit, 0);
}

TEST_F(ResetPowerTest, TheStorageLayerCanHoldTheResetAndThePowerOff) {
    save_.blockReset = true;
    save_.blockPowerOff = true;
    const int exit = Run([&] {
        PressReset();
        host::PressPowerButton();
        OSSleepMilliseconds(1);
        EXPECT_FALSE(gNGCException.isResetDetected());
        EXPECT_FALSE(gNGCException.isPowerOffDetected());
    });
    EXPECT_EQ(exit, 0);
}

TEST_F(ResetPowerTest, PowerShutsTheConsoleDown) {
    const int exit = Run([&] {
        host::PressPowerButton();
        OSSleepMilliseconds(1);
        gNGCException.NGCSpecialChecks(nullptr, 0);
    });
    EXPECT_EQ(exit, host::kExitShutdown);
    EXPECT_EQ(audio_.volume, 0.0f);
}

TEST_F(ResetPowerTest, PowerDuringASaveIsDeferred) {
    save_.busy = true;
    const int exit = Run([&] {
        host::PressPowerButton();
        OSSleepMilliseconds(1);
        EXPECT_FALSE(gNGCException.isPowerOffDetected());
        EXPECT_EQ(HWPowerPressed, 2);
        save_.busy = false;
        gNGCException.isPowerOffDetected();
    });
    EXPECT_EQ(exit, host::kExitShutdown);
}

TEST_F(ResetPowerTest, TheSystemMenuChosenInAStorageDialogReturnsToItWithoutAPress) {
    save_.returnToMenu = true;
    const int exit = Run([&] { gNGCException.NGCSpecialChecks(nullptr, 0); });
    EXPECT_EQ(exit, host::kExitReturnToMenu);
}

TEST_F(ResetPowerTest, OutsideTheGameAndFrontEndTheVolumeIsLeftAlone) {
    audio_.inFrontEnd = false;
    const int exit = Run([&] {
        PressReset();
        gNGCException.isResetDetected();
    });
    EXPECT_EQ(exit, host::kExitRestart);
    EXPECT_TRUE(audio_.volumes.empty());
}

}  // namespace
}  // namespace shell_test
