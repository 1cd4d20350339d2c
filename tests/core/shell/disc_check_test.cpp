// The periodic disc check: which drive states bring up which box, the
// recovery through the spin-up reads, the Home Button menu, storage errors
// and the eject probe.

#include <algorithm>

#include "core/shell/exception.h"
#include "core/shell/ngc_exception.h"
#include "host/disc.h"
#include "host/settings.h"
#include "rvl/os.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

constexpr int kTimedOut = 99;

std::vector<int32_t> Messages(const TestGraphics& graphics) {
    std::vector<int32_t> messages;
    for (const TestGraphics::Shown& shown : graphics.shown)
        messages.push_back(shown.message);
    return messages;
}

struct StatusCase {
    int32_t status;
    int32_t message;  // kExceptionNone: no box
};

class DriveStatusTest : public ShellTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(DriveStatusTest, ShowsItsBoxUntilTheDriveReadsThenSpinsTheDiscUp) {
    const StatusCase& c = GetParam();
    WriteSpinUpFiles();
    // A slow head, so that every spin-up read spans several please-wait frames.
    host::disc::Timing timing;
    timing.seekTicks = OSMillisecondsToTicks(150);
    host::disc::SetTiming(timing);
    OSTime cleared = 0;
    uint64_t reads = 0;
    const int exit = Run(
        [&] {
            EndRunAt(OSGetTime() + OSSecondsToTicks(20), kTimedOut);
            cleared = OSGetTime() + OSMillisecondsToTicks(300);
            reads = host::disc::ReadsStarted();
            host::disc::InjectStatus(c.status, OSGetTime(), cleared);
            gNGCException.NGCSpecialChecks(nullptr, 0);
        },
        [&] { reads = host::disc::ReadsStarted() - reads; });
    ASSERT_EQ(exit, 0);
    const std::vector<int32_t> messages = Messages(graphics_);
    if (c.message == kExceptionNone) {
        EXPECT_TRUE(messages.empty());
        EXPECT_TRUE(audio_.pauses.empty());
        EXPECT_EQ(graphics_.deferredResets, 0);
        return;
    }
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), c.message);
    // The box stays while the drive reports the error; then the please-wait
    // frames cycle 4-8 every 60 ms (plus the retrace each box waits for).
    auto firstWait =
        std::find_if(messages.begin(), messages.end(), [](int32_t m) { return m >= 4 && m <= 8; });
    ASSERT_NE(firstWait, messages.end());
    const size_t start = static_cast<size_t>(firstWait - messages.begin());
    for (size_t i = 0; i < start; ++i) {
        EXPECT_EQ(messages[i], c.message);
        EXPECT_LT(graphics_.shown[i].at, cleared + OSMillisecondsToTicks(20));
    }
    EXPECT_EQ(messages[start], 4);
    ASSERT_GE(messages.size() - start, 7u) << "three slow reads span several frames";
    for (size_t i = start + 1; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i], 4 + (messages[i - 1] - 4 + 1) % 5) << "frame " << i;
        const OSTime gap = graphics_.shown[i].at - graphics_.shown[i - 1].at;
        EXPECT_GE(gap, OSMillisecondsToTicks(60));
        EXPECT_LE(gap, OSMillisecondsToTicks(60 + 17));
    }
    // One read of each of the three spin-up files.
    EXPECT_EQ(reads, 3u);
    // Audio paused once and resumed after the spin-up; rumble stopped.
    EXPECT_EQ(audio_.pauses, std::vector<int32_t>{2});
    EXPECT_EQ(audio_.resumes, std::vector<int32_t>{2});
    EXPECT_EQ(movie_.pauses, 1);
    EXPECT_GE(pads_.clears, 1);
    EXPECT_TRUE(bEnableReset);
    // The screen is handed back.
    EXPECT_TRUE(graphics_.viCheckEnabled);
    EXPECT_EQ(graphics_.deferredResets, 1);
    EXPECT_EQ(graphics_.shaderLoads, std::vector<int32_t>{0});
    EXPECT_TRUE(gNGCException.GetVideoTimer().IsRunning());
}

INSTANTIATE_TEST_SUITE_P(States, DriveStatusTest,
                         ::testing::Values(StatusCase{DVD_STATE_NO_DISK, kExceptionInsertDisc},
                                           StatusCase{DVD_STATE_WRONG_DISK, kExceptionWrongDisc},
                                           StatusCase{DVD_STATE_MOTOR_STOPPED,
                                                      kExceptionCannotRead},
                                           StatusCase{DVD_STATE_RETRY, kExceptionCannotRead},
                                           StatusCase{DVD_STATE_COVER_OPEN, kExceptionNone},
                                           StatusCase{DVD_STATE_BUSY, kExceptionNone},
                                           StatusCase{DVD_STATE_PAUSING, kExceptionNone}));

using DiscCheckTest = ShellTest;

TEST_F(DiscCheckTest, AFatalErrorNeverLeavesItsBoxAndDisablesReset) {
    WriteSpinUpFiles();
    const int exit = Run([&] {
        EndRunAt(OSGetTime() + OSSecondsToTicks(1), kTimedOut);
        host::disc::InjectStatus(DVD_STATE_FATAL_ERROR, OSGetTime());
        gNGCException.NGCSpecialChecks(nullptr, 0);
    });
    EXPECT_EQ(exit, kTimedOut);
    const std::vector<int32_t> messages = Messages(graphics_);
    ASSERT_GT(messages.size(), 10u);
    EXPECT_TRUE(std::all_of(messages.begin(), messages.end(),
                            [](int32_t m) { return m == kExceptionFatal; }));
    EXPECT_FALSE(bEnableReset);
    EXPECT_FLOAT_EQ(audio_.volume, 0.0f);
    EXPECT_EQ(audio_.pauses, std::vector<int32_t>{2});
    EXPECT_TRUE(audio_.resumes.empty());
}

TEST_F(DiscCheckTest, PowerIsIgnoredWhileTheFatalBoxIsUp) {
    const int exit = Run([&] {
        EndRunAt(OSGetTime() + OSMillisecondsToTicks(500), kTimedOut);
        host::disc::InjectStatus(DVD_STATE_FATAL_ERROR, OSGetTime());
        // Pressed once the fatal box is up.
        host::ScheduleEvent(OSGetTime() + OSMillisecondsToTicks(100),
                            [] { host::PressPowerButton(); });
        gNGCException.NGCSpecialChecks(nullptr, 0);
    });
    EXPECT_EQ(exit, kTimedOut);
    EXPECT_EQ(HWPowerPressed, 1);  // still pending
}

TEST_F(DiscCheckTest, AMissingSpinUpFileDoesNotKeepTheRecoveryGoing) {
    // No spin-up files on this disc at all.
    const int exit = Run([&] {
        EndRunAt(OSGetTime() + OSSecondsToTicks(10), kTimedOut);
        host::disc::InjectStatus(DVD_STATE_NO_DISK, OSGetTime(),
                                 OSGetTime() + OSMillisecondsToTicks(100));
        gNGCException.NGCSpecialChecks(nullptr, 0);
    });
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(audio_.resumes, std::vector<int32_t>{2});
}

TEST_F(DiscCheckTest, AReadInterruptedByAnErrorStartsTheCheckAgain) {
    WriteSpinUpFiles();
    host::disc::Timing timing;
    timing.seekTicks = OSMillisecondsToTicks(100);
    host::disc::SetTiming(timing);
    const int exit = Run([&] {
        EndRunAt(OSGetTime() + OSSecondsToTicks(20), kTimedOut);
        const OSTime now = OSGetTime();
        host::disc::InjectStatus(DVD_STATE_NO_DISK, now, now + OSMillisecondsToTicks(100));
        // The disc goes again while the first spin-up read is under way.
        host::disc::InjectStatus(DVD_STATE_RETRY, now + OSMillisecondsToTicks(150),
                                 now + OSMillisecondsToTicks(400));
        gNGCException.NGCSpecialChecks(nullptr, 0);
    });
    ASSERT_EQ(exit, 0);
    const std::vector<int32_t> messages = Messages(graphics_);
    // No disc, please wait, cannot read, please wait again.
    std::vector<int32_t> kinds;
    for (int32_t m : messages) {
        const int32_t kind = m >= 4 ? 4 : m;
        if (kinds.empty() || kinds.back() != kind)
            kinds.push_back(kind);
    }
    EXPECT_EQ(kinds, (std::vector<int32_t>{kExceptionInsertDisc, 4, kExceptionCannotRead, 4}));
    EXPECT_EQ(audio_.pauses.size(), 1u);
    EXPECT_EQ(audio_.resumes.size(), 1u);
}

TEST_F(DiscCheckTest, AnEjectWhileTheHomeMenuIsOpenIsShownAsOneRecoveryAfterIt) {
    WriteSpinUpFiles();
    const int exit = Run([&] {
        homeButton_.displayed = true;
        host::disc::InjectStatus(DVD_STATE_NO_DISK, OSGetTime(),
                                 OSGetTime() + OSMillisecondsToTicks(100));
        gNGCException.NGCSpecialChecks(nullptr, 0);
        EXPECT_TRUE(graphics_.shown.empty());
        EXPECT_TRUE(bWasDiscEjectedInHomeMenu);
        OSSleepMilliseconds(200);
        homeButton_.displayed = false;
        gNGCException.NGCSpecialChecks(nullptr, 0);
    });
    ASSERT_EQ(exit, 0);
    const std::vector<int32_t> messages = Messages(graphics_);
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(
        std::all_of(messages.begin(), messages.end(), [](int32_t m) { return m >= 4 && m <= 8; }));
    EXPECT_FALSE(bWasDiscEjectedInHomeMenu);
    EXPECT_EQ(audio_.resumes, std::vector<int32_t>{2});
}

TEST_F(DiscCheckTest, WithoutAudioInTheFrontEndOrGameNoRecoveryRuns) {
    WriteSpinUpFiles();
    audio_.inFrontEnd = false;
    Run([&] {
        host::disc::InjectStatus(DVD_STATE_NO_DISK, OSGetTime(),
                                 OSGetTime() + OSMillisecondsToTicks(100));
        gNGCException.NGCSpecialChecks(nullptr, 0);
    });
    const std::vector<int32_t> messages = Messages(graphics_);
    EXPECT_TRUE(
        std::none_of(messages.begin(), messages.end(), [](int32_t m) { return m >= 4 && m <= 8; }));
    EXPECT_TRUE(audio_.pauses.empty());
}

TEST_F(DiscCheckTest, NothingIsCheckedBeforeTheGraphicsManagerExists) {
    graphics_.initialized = false;
    const int exit = Run([&] {
        host::disc::InjectStatus(DVD_STATE_NO_DISK, OSGetTime());
        gNGCException.NGCSpecialChecks(nullptr, 0);
    });
    EXPECT_EQ(exit, 0);
    EXPECT_TRUE(graphics_.shown.empty());
}

TEST_F(DiscCheckTest, AStorageErrorMutesEveryPassButPausesOnlyOnce) {
    save_.blockHomeMenu = true;
    Run([&] {
        gNGCException.NGCSpecialChecks(nullptr, 0);
        audio_.volume = 0.7f;
        gNGCException.NGCSpecialChecks(nullptr, 0);
    });
    EXPECT_TRUE(graphics_.shown.empty());
    EXPECT_FLOAT_EQ(audio_.volume, 0.0f);
    EXPECT_EQ(audio_.pauses, std::vector<int32_t>{2});
    EXPECT_EQ(movie_.pauses, 1);
    EXPECT_FALSE(bEnableReset);
    EXPECT_FALSE(firstLoopNandError);
    EXPECT_EQ(system_.taskRuns, 2);
}

TEST_F(DiscCheckTest, TheApplicationsHomeNoticeIsTakenOverAndClearedAfterwards) {
    WriteSpinUpFiles();
    app_.notice = shell::tExceptionHomeNotice{true, 1, 1234, 200};
    bool iconTakenOver = false;
    Run([&] {
        host::disc::InjectStatus(DVD_STATE_NO_DISK, OSGetTime(),
                                 OSGetTime() + OSMillisecondsToTicks(50));
        host::ScheduleEvent(OSGetTime() + OSMillisecondsToTicks(20), [&] {
            iconTakenOver = gNGCException.IsIconShowing() && !app_.notice.active;
        });
        gNGCException.NGCSpecialChecks(nullptr, 0);
    });
    EXPECT_TRUE(iconTakenOver);
    EXPECT_FALSE(app_.notice.active);
    EXPECT_EQ(app_.notice.phase, 0);
    EXPECT_EQ(app_.notice.phaseStartTick, 0u);
    EXPECT_EQ(app_.notice.alpha, 0);
}

struct LanguageCase {
    int32_t localization;     // -1: no localisation yet
    int32_t consoleLanguage;  // SC language, used without localisation
    int8_t row;
};

class LanguageRowTest : public ShellTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageRowTest, PicksTheRowOfThePlayersLanguage) {
    const LanguageCase& c = GetParam();
    localization_.language = c.localization;
    int8_t row = -1;
    Run([&] {
        host::settings::SetLanguage(static_cast<uint8_t>(c.consoleLanguage));
        cConsoleConfig* config = cConsoleConfig::construct();
        app_.config = config;
        row = cNGCException::ChooseLanguageRow();
        app_.config = nullptr;
        delete config;
    });
    EXPECT_EQ(row, c.row);
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageRowTest,
                         ::testing::Values(LanguageCase{0, 3, 7}, LanguageCase{1, 1, 1},
                                           LanguageCase{2, 1, 2}, LanguageCase{3, 1, 3},
                                           LanguageCase{4, 1, 4}, LanguageCase{5, 1, 5},
                                           LanguageCase{6, 1, 7},
                                           // No localisation: the console configuration's code,
                                           // which only knows English, French and Spanish.
                                           LanguageCase{-1, 1, 7}, LanguageCase{-1, 3, 1},
                                           LanguageCase{-1, 4, 3}, LanguageCase{-1, 2, 7},
                                           LanguageCase{-1, 5, 7}));

TEST_F(DiscCheckTest, TheHomeIconFadesAndRefusesAPressForTwoSeconds) {
    struct Step {
        int32_t atMs;
        bool press;
        bool showing;
        float alpha;  // < 0: not checked
    };
    const Step steps[] = {
        {0, true, true, -1.0f},    {125, false, true, 0.5f},    {700, false, true, 1.0f},
        {1375, false, true, 0.5f}, {1600, false, false, -1.0f}, {1900, true, false, -1.0f},
        {2100, true, true, -1.0f},
    };
    Run([&] {
        const OSTime start = OSGetTime();
        for (const Step& step : steps) {
            const OSTime at = start + OSMillisecondsToTicks(step.atMs);
            if (at > OSGetTime())
                OSSleepTicks(at - OSGetTime());
            homeButton_.pressed = step.press;
            gNGCException.updateHomeButton();
            EXPECT_EQ(gNGCException.IsIconShowing(), step.showing) << "at " << step.atMs;
            if (step.alpha >= 0.0f) {
                EXPECT_NEAR(gNGCException.GetIconAlpha(), step.alpha, 0.01f) << step.atMs;
            }
        }
    });
}

TEST_F(DiscCheckTest, WithoutItsTexturesTheHostShowsNoIcon) {
    homeButton_.textures = false;
    homeButton_.pressed = true;
    Run([&] { gNGCException.updateHomeButton(); });
    EXPECT_FALSE(gNGCException.IsIconShowing());
}

TEST_F(DiscCheckTest, TheProbeOffsetWrapsBeforeAReadWouldEndAtFiveMillionBytes) {
    // No probe file: every probe finds nothing to read and stays armed.
    Run([&] {
        for (int i = 1; i <= 166; ++i) {
            gNGCException.triggerDvdEjectScreen();
            ASSERT_EQ(gNGCException.GetEjectProbeOffset(), i * 30000);
        }
        gNGCException.triggerDvdEjectScreen();
        EXPECT_EQ(gNGCException.GetEjectProbeOffset(), 0);
    });
}

TEST_F(DiscCheckTest, OnlyOneProbeReadIsOutstanding) {
    WriteSpinUpFiles();
    uint64_t readsWhileOutstanding = 0;
    Run([&] {
        const uint64_t before = host::disc::ReadsStarted();
        gNGCException.triggerDvdEjectScreen();
        gNGCException.triggerDvdEjectScreen();
        EXPECT_FALSE(gNGCException.IsEjectProbeArmed());
        EXPECT_EQ(gNGCException.GetEjectProbeOffset(), 30000);
        OSSleepMilliseconds(100);
        readsWhileOutstanding = host::disc::ReadsStarted() - before;
        EXPECT_TRUE(gNGCException.IsEjectProbeArmed());
        gNGCException.triggerDvdEjectScreen();
        EXPECT_EQ(gNGCException.GetEjectProbeOffset(), 60000);
    });
    EXPECT_EQ(readsWhileOutstanding, 1u);
}

TEST_F(DiscCheckTest, StartUpRegistersTheCheckAndTheButtonCallbacks) {
    Run([&] {
        gException.InitExceptions();
        EXPECT_EQ(system_.task, &cNGCException::_NGCSpecialChecks);
        EXPECT_EQ(system_.taskPeriod, 1);
        EXPECT_EQ(system_.taskDelay, 1);
        EXPECT_EQ(gNGCException.GetFont().GetGlyphCount(), 192);
        host::PressResetButton();
        host::PressPowerButton();
        OSSleepMilliseconds(1);
        EXPECT_EQ(HWResetPressed, 1);
        EXPECT_EQ(HWPowerPressed, 1);
        // A second press changes nothing.
        HWResetPressed = 2;
        host::PressResetButton();
        OSSleepMilliseconds(1);
        EXPECT_EQ(HWResetPressed, 2);
    });
}

}  // namespace
}  // namespace shell_test
