// The whole program on the demo disc: a disc error in the front end freezes
// the game under the error box until the drive reads again, the disc is spun
// up again through the file layer, the game goes on, and the reset button
// then restarts it.

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/app/app_man.h"
#include "core/startup/game_main.h"
#include "demo_disc.h"
#include "host/disc.h"
#include "host/input.h"
#include "host/machine.h"
#include "host/video.h"
#include "rvl/dvd.h"
#include "support/machine.h"

namespace {

constexpr int kTimedOut = 99;

// Retraces of the script (60 a second from boot). The front end is current
// well before the first; the drive reports no disc over the second span.
constexpr uint32_t kBeforeError = 170;
constexpr OSTime kErrorFrom = OSSecondsToTicks(3);
constexpr OSTime kErrorUntil = OSSecondsToTicks(5);
constexpr uint32_t kErrorShown = 240;
constexpr uint32_t kErrorLate = 290;
constexpr uint32_t kRecovered = 420;
constexpr uint32_t kPressReset = 430;
constexpr uint32_t kGiveUp = 900;

// The box of a 4:3 screen of 640 x 448 (the picture after the overscan
// adjustment): 480 x 208, centred.
constexpr int kBoxX0 = 80;
constexpr int kBoxY0 = 120;

struct tRgb {
    int r, g, b;
};

tRgb At(const host::video::Picture& picture, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * picture.width + x) * 3;
    if (picture.rgb.size() < at + 3) {
        return tRgb{-1000, -1000, -1000};
    }
    return tRgb{picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]};
}

// Colours pass through the frame buffer's YUV: allow its rounding.
bool Near(const tRgb& colour, const tRgb& expected, int tolerance = 16) {
    return std::abs(colour.r - expected.r) <= tolerance &&
           std::abs(colour.g - expected.g) <= tolerance &&
           std::abs(colour.b - expected.b) <= tolerance;
}

int BrightPixels(const host::video::Picture& picture, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const tRgb colour = At(picture, x, y);
            count += colour.r > 200 && colour.g > 200 && colour.b > 200 ? 1 : 0;
        }
    }
    return count;
}

struct tRecord {
    host::video::Picture before;
    host::video::Picture during;
    host::video::Picture after;
    uint32_t framesBefore = 0;
    uint32_t framesDuring = 0;
    uint32_t framesLate = 0;
    uint32_t framesAfter = 0;
    uint64_t readsLate = 0;
    uint64_t readsAfter = 0;
};

tRecord gRecord;

void OnRetrace(uint32_t retrace) {
    const cAppMan* app = cAppMan::TheAppMan;
    switch (retrace) {
        case kBeforeError:
            gRecord.before = host::video::CapturePicture();
            gRecord.framesBefore = app->getFrameCount();
            break;
        case kErrorShown:
            gRecord.during = host::video::CapturePicture();
            gRecord.framesDuring = app->getFrameCount();
            break;
        case kErrorLate:
            gRecord.framesLate = app->getFrameCount();
            gRecord.readsLate = host::disc::ReadsStarted();
            break;
        case kRecovered:
            gRecord.after = host::video::CapturePicture();
            gRecord.framesAfter = app->getFrameCount();
            gRecord.readsAfter = host::disc::ReadsStarted();
            break;
        case kPressReset:
            host::PressResetButton();
            break;
        case kGiveUp:
            host::EndRun(kTimedOut);
        default:
            break;
    }
}

TEST(DiscError, TheBoxHoldsTheGameUntilTheDiscReadsThenTheGameGoesOnAndResetRestarts) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    host::disc::SetRoot(disc.Path());

    // As after a reset press: the wrist-strap notice, which waits up to 20 s
    // for a remote button, is skipped.
    host::MachineConfig config = support::GameMachineConfig();
    config.resetCode = 1;
    // The first remote is there, so the front end shows its own picture.
    std::string scriptError;
    ASSERT_TRUE(host::input::LoadScriptText("0 0 connect\n", &scriptError)) << scriptError;
    const int code = host::Run(config, [] {
        const OSTime boot = host::Now();
        host::disc::InjectStatus(DVD_STATE_NO_DISK, boot + kErrorFrom, boot + kErrorUntil);
        host::video::AddRetraceListener(&OnRetrace);
        char name[] = "encore";
        char* argv[] = {name, nullptr};
        return GameMain(1, argv);
    });
    host::disc::ResetHostSettings();
    host::input::ClearScript();

    // The reset press restarts the game (no message was up at that moment).
    EXPECT_EQ(code, host::kExitRestart);

    // The title screen: its middle band, and the background's top and
    // bottom bands.
    const tRgb titleBand{28, 50, 97};
    const tRgb frontEnd{30, 59, 120};
    EXPECT_TRUE(Near(At(gRecord.before, 320, 240), titleBand));

    // The box over the frozen picture: white rim, blue inset, dark panel,
    // white text in its middle band; the front end's picture around it.
    const host::video::Picture& during = gRecord.during;
    EXPECT_TRUE(Near(At(during, kBoxX0 + 3, 240), tRgb{255, 255, 255}));
    EXPECT_TRUE(Near(At(during, kBoxX0 + 12, 240), tRgb{47, 122, 156}));
    EXPECT_TRUE(Near(At(during, kBoxX0 + 26, 240), tRgb{19, 87, 117}));
    EXPECT_TRUE(Near(At(during, kBoxX0 + 40, kBoxY0 + 30), tRgb{15, 66, 96}));
    EXPECT_GT(BrightPixels(during, kBoxX0 + 30, kBoxY0 + 80, kBoxX0 + 450, kBoxY0 + 128), 100)
        << "the message text";
    EXPECT_EQ(BrightPixels(during, kBoxX0 + 30, kBoxY0 + 24, kBoxX0 + 450, kBoxY0 + 60), 0)
        << "the panel above the text";
    EXPECT_TRUE(Near(At(during, 20, 20), frontEnd));
    EXPECT_TRUE(Near(At(during, 620, 440), frontEnd));

    // The game stood still under the box and went on once the disc was spun
    // up again by reads through the file layer.
    EXPECT_GT(gRecord.framesDuring, gRecord.framesBefore);
    EXPECT_EQ(gRecord.framesLate, gRecord.framesDuring);
    EXPECT_GT(gRecord.framesAfter, gRecord.framesLate + 30);
    EXPECT_GE(gRecord.readsAfter - gRecord.readsLate, 3u);
    const host::video::Picture& after = gRecord.after;
    // The box is gone: the title shows there as it did before.
    EXPECT_TRUE(Near(At(after, 320, 240), titleBand));
    EXPECT_TRUE(
        Near(At(after, kBoxX0 + 40, kBoxY0 + 30), At(gRecord.before, kBoxX0 + 40, kBoxY0 + 30)));
    EXPECT_EQ(BrightPixels(after, kBoxX0 + 30, kBoxY0 + 80, kBoxX0 + 450, kBoxY0 + 128), 0);
}

}  // namespace
