// Drive states and failing reads injected by tests and by the event script.

#include "dvd_test_support.h"

namespace {

using dvd_test::Completions;
using dvd_test::DiscMachineTest;
using dvd_test::Open;
using dvd_test::RecordCompletion;
using dvd_test::SleepUntil;

constexpr OSTime kMs = OSMillisecondsToTicks(1);

TEST_F(DiscMachineTest, InjectedStatusIsReportedAndHoldsReadsUntilItEnds) {
    static OSTime spanEnd;
    const int code = Run([] {
        DVDInit();
        const OSTime start = host::Now();
        spanEnd = start + 5 * kMs;
        host::disc::InjectStatus(DVD_STATE_NO_DISK, start + kMs, spanEnd);
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
        SleepUntil(start + 2 * kMs);
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK);
        DVDFileInfo info{};
        EXPECT_TRUE(Open("data/a", &info));
        alignas(32) static uint8_t buffer[64];
        DVDReadAsyncPrio(&info, buffer, 64, 0, RecordCompletion, DVD_PRIO_MEDIUM);
        SleepUntil(start + 4 * kMs);
        EXPECT_TRUE(Completions().empty());
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK);
        SleepUntil(spanEnd + kMs);
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
        return 0;
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(Completions().size(), 1u);
    EXPECT_EQ(Completions()[0].result, 64);
    EXPECT_EQ(Completions()[0].at, spanEnd + 1000 + 64);
}

TEST_F(DiscMachineTest, ReadInFlightWhenTheDriveStopsCompletesWhenItResumes) {
    static OSTime resumeAt;
    const int code = Run([] {
        DVDInit();
        DVDFileInfo info{};
        EXPECT_TRUE(Open("data/a", &info));
        alignas(32) static uint8_t buffer[4096];
        DVDReadAsyncPrio(&info, buffer, 4096, 0, RecordCompletion, DVD_PRIO_MEDIUM);
        const OSTime now = host::Now();
        resumeAt = now + 3 * kMs;
        host::disc::InjectStatus(DVD_STATE_MOTOR_STOPPED, now + 100, resumeAt);
        SleepUntil(resumeAt + kMs);
        return 0;
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(Completions().size(), 1u);
    EXPECT_EQ(Completions()[0].at, resumeAt);
}

TEST_F(DiscMachineTest, FailedReadReportsAnErrorAndLeavesTheStateUntilCleared) {
    const int code = Run([] {
        DVDInit();
        host::disc::InjectReadFailure(host::disc::ReadFailure{});
        DVDFileInfo first{};
        DVDFileInfo second{};
        EXPECT_TRUE(Open("data/a", &first));
        EXPECT_TRUE(Open("data/b", &second));
        alignas(32) static uint8_t buffers[2][64];
        DVDReadAsyncPrio(&first, buffers[0], 64, 0, RecordCompletion, DVD_PRIO_MEDIUM);
        SleepUntil(host::Now() + 10 * kMs);
        EXPECT_EQ(Completions().size(), 1u);
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_RETRY);
        // A read issued meanwhile waits for the error to be resolved.
        DVDReadAsyncPrio(&second, buffers[1], 64, 0, RecordCompletion, DVD_PRIO_MEDIUM);
        SleepUntil(host::Now() + 100 * kMs);
        EXPECT_EQ(Completions().size(), 1u);
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_RETRY);
        host::disc::ClearStatus();
        SleepUntil(host::Now() + 10 * kMs);
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
        return 0;
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(Completions().size(), 2u);
    EXPECT_EQ(Completions()[0].result, DVD_RESULT_FATAL_ERROR);
    EXPECT_EQ(Completions()[1].result, 64);
}

TEST_F(DiscMachineTest, FailureForOnePathWithAChosenStateForASpan) {
    const int code = Run([] {
        DVDInit();
        host::disc::ReadFailure failure;
        failure.path = "DATA\\B";
        failure.status = DVD_STATE_MOTOR_STOPPED;
        failure.duration = 2 * kMs;
        host::disc::InjectReadFailure(failure);
        DVDFileInfo a{};
        DVDFileInfo b{};
        EXPECT_TRUE(Open("data/a", &a));
        EXPECT_TRUE(Open("data/b", &b));
        alignas(32) static uint8_t buffers[2][64];
        DVDReadAsyncPrio(&a, buffers[0], 64, 0, RecordCompletion, DVD_PRIO_MEDIUM);
        SleepUntil(host::Now() + kMs);
        DVDReadAsyncPrio(&b, buffers[1], 64, 0, RecordCompletion, DVD_PRIO_MEDIUM);
        SleepUntil(host::Now() + kMs / 2);
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_MOTOR_STOPPED);
        SleepUntil(host::Now() + 3 * kMs);
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
        // The failure was used up: the same file reads again.
        DVDReadAsyncPrio(&b, buffers[1], 64, 0, RecordCompletion, DVD_PRIO_MEDIUM);
        SleepUntil(host::Now() + kMs);
        return 0;
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(Completions().size(), 3u);
    EXPECT_EQ(Completions()[0].result, 64);
    EXPECT_EQ(Completions()[1].result, DVD_RESULT_FATAL_ERROR);
    EXPECT_EQ(Completions()[2].result, 64);
}

TEST_F(DiscMachineTest, EventScriptOpensAndClosesTheCover) {
    // Cover open 5 ms then no disc; closing spins up for 20 ms.
    ASSERT_TRUE(host::disc::SetEventScript("at 50 cover-close\nat 10 cover-open\n"));
    const int code = Run([] {
        DVDInit();
        struct Sample {
            int64_t ms;
            int32_t status;
        };
        const Sample samples[] = {{5, DVD_STATE_END},        {12, DVD_STATE_COVER_OPEN},
                                  {20, DVD_STATE_NO_DISK},   {49, DVD_STATE_NO_DISK},
                                  {55, DVD_STATE_BUSY},      {71, DVD_STATE_END}};
        DVDFileInfo info{};
        EXPECT_TRUE(Open("data/a", &info));
        alignas(32) static uint8_t buffer[64];
        for (const Sample& sample : samples) {
            SleepUntil(sample.ms * kMs);
            EXPECT_EQ(DVDGetDriveStatus(), sample.status) << sample.ms;
            if (sample.ms == 20) {
                DVDReadAsyncPrio(&info, buffer, 64, 0, RecordCompletion, DVD_PRIO_MEDIUM);
            }
        }
        return 0;
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(Completions().size(), 1u);
    EXPECT_EQ(Completions()[0].at, 70 * kMs + 1000 + 64);
}

TEST_F(DiscMachineTest, EventScriptStatusAndFailingRead) {
    ASSERT_TRUE(host::disc::SetEventScript("at 1 status wrong-disc for 2\n"
                                           "at 10 fail-read status fatal\n"));
    const int code = Run([] {
        DVDInit();
        DVDSetAutoFatalMessaging(FALSE);
        SleepUntil(2 * kMs);
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_WRONG_DISK);
        SleepUntil(4 * kMs);
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
        DVDFileInfo info{};
        EXPECT_TRUE(Open("data/a", &info));
        alignas(32) static uint8_t buffer[64];
        DVDReadAsyncPrio(&info, buffer, 64, 0, RecordCompletion, DVD_PRIO_MEDIUM);
        SleepUntil(9 * kMs);  // armed at 10 ms: this read succeeds
        SleepUntil(11 * kMs);
        DVDReadAsyncPrio(&info, buffer, 64, 0, RecordCompletion, DVD_PRIO_MEDIUM);
        SleepUntil(12 * kMs);
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_FATAL_ERROR);
        return 0;
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(Completions().size(), 2u);
    EXPECT_EQ(Completions()[0].result, 64);
    EXPECT_EQ(Completions()[1].result, DVD_RESULT_FATAL_ERROR);
}

TEST_F(DiscMachineTest, BadEventScriptIsRefusedAndTheOldOneKept) {
    ASSERT_TRUE(host::disc::SetEventScript("at 1 status 4"));
    std::string error;
    EXPECT_FALSE(host::disc::SetEventScript("at 1 status 4\nat x cover-open", &error));
    EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
    const int code = Run([] {
        DVDInit();
        SleepUntil(2 * kMs);
        return DVDGetDriveStatus();
    });
    EXPECT_EQ(code, DVD_STATE_NO_DISK);
}

TEST_F(DiscMachineTest, FatalStateEndsTheRunUnlessTheGameShowsItsOwnScreen) {
    const auto body = [](BOOL autoFatal) {
        return [autoFatal] {
            DVDInit();
            DVDSetAutoFatalMessaging(autoFatal);
            host::disc::InjectStatus(DVD_STATE_FATAL_ERROR, host::Now());
            return DVDGetDriveStatus() == DVD_STATE_FATAL_ERROR ? 0 : 1;
        };
    };
    EXPECT_EQ(Run(body(TRUE)), host::kExitFatal);
    EXPECT_EQ(Run(body(FALSE)), 0);
}

}  // namespace
