// The video interface: retrace timing, callbacks, latching of flushed
// settings, and the picture the host reads from the shown frame buffer.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/machine.h"
#include "host/video.h"
#include "rvl/hostpoll.h"
#include "rvl/os.h"
#include "rvl/vi.h"
#include "support/machine.h"

namespace {

using support::RunOnMachine;

std::vector<uint32_t> gCallbackLog;

TEST(VideoInterface, RetracesAt60HzWithPreAndPostCallbacks) {
    EXPECT_EQ(0, RunOnMachine([] {
                  gCallbackLog.clear();
                  VIInit();
                  EXPECT_EQ(nullptr, VISetPreRetraceCallback(
                                         [](uint32_t count) { gCallbackLog.push_back(count); }));
                  VIRetraceCallback post = [](uint32_t count) {
                      gCallbackLog.push_back(1000 + count);
                  };
                  EXPECT_EQ(nullptr, VISetPostRetraceCallback(post));
                  EXPECT_EQ(post, VISetPostRetraceCallback(post));
                  const OSTime start = OSGetTime();
                  for (int field = 0; field < 60; ++field) {
                      VIWaitForRetrace();
                  }
                  const OSTime elapsed = OSGetTime() - start;
                  EXPECT_EQ(60u, VIGetRetraceCount());
                  EXPECT_GE(elapsed, OSSecondsToTicks(1) - OS_TIMER_CLOCK / 60);
                  EXPECT_LE(elapsed, OSSecondsToTicks(1) + 1000);
                  ASSERT_EQ(120u, gCallbackLog.size());
                  EXPECT_EQ(1u, gCallbackLog[0]);
                  EXPECT_EQ(1001u, gCallbackLog[1]);
                  EXPECT_EQ(60u, gCallbackLog[118]);
                  EXPECT_EQ(1060u, gCallbackLog[119]);
              }));
}

// On the wall clock the fields keep the screen's cadence when the CPU holds
// on to the processor past a retrace's time now and then (a long GX run):
// the late retrace comes as soon as the CPU lets it, and the ones after it
// without waiting until the timeline has caught up with the wall clock.
// Were the stalls not caught up, each would push the fields after it back
// (here six stalls of 30 ms, 80 ms past their fields: five fields short).
TEST(VideoInterface, OnTheWallClockLateRetracesDoNotDelayTheFieldsAfterThem) {
    EXPECT_EQ(0, RunOnMachine(
                     [] {
                         VIInit();
                         VIWaitForRetrace();
                         const OSTime firstAt = OSGetTime();
                         const int64_t startNs = support::gTestWallNs.load();
                         for (int field = 0; field < 24; ++field) {
                             if (field % 4 == 0) {
                                 // Busy on the host past the next field's time,
                                 // with no scheduling point.
                                 support::gTestWallNs += 30'000'000;
                             }
                             VIWaitForRetrace();
                         }
                         const double elapsedMs =
                             static_cast<double>(support::gTestWallNs.load() - startNs) / 1e6;
                         // The 24 fields took their own time on the wall and on
                         // the timeline alike.
                         EXPECT_NEAR(24 * 1000.0 / 60, elapsedMs, 0.1);
                         EXPECT_NEAR(
                             24 * 1000.0 / 60,
                             static_cast<double>(OSGetTime() - firstAt) / OSMillisecondsToTicks(1),
                             0.1);
                         EXPECT_EQ(25u, VIGetRetraceCount());
                     },
                     support::TestWallClockConfig()));
}

// Fills a YUV 4:2:2 frame buffer with one colour.
void Fill(uint8_t* buffer, int pixels, uint8_t y, uint8_t u, uint8_t v) {
    for (int pair = 0; pair < pixels / 2; ++pair) {
        buffer[pair * 4 + 0] = y;
        buffer[pair * 4 + 1] = u;
        buffer[pair * 4 + 2] = y;
        buffer[pair * 4 + 3] = v;
    }
}

TEST(VideoInterface, FrameBufferAndBlackTakeEffectAtTheRetraceAfterAFlush) {
    EXPECT_EQ(0, RunOnMachine([] {
                  VIInit();
                  auto* frameBuffer = static_cast<uint8_t*>(OSGetMEM1ArenaLo());
                  Fill(frameBuffer, 640 * 480, 235, 128, 128);  // white
                  VIWaitForRetrace();
                  EXPECT_EQ(0, host::video::CapturePicture().rgb[0]);  // black at start

                  VISetNextFrameBuffer(frameBuffer);
                  VISetBlack(FALSE);
                  VIWaitForRetrace();
                  EXPECT_EQ(0, host::video::CapturePicture().rgb[0]) << "not flushed yet";
                  EXPECT_EQ(nullptr, VIGetCurrentFrameBuffer());

                  VIFlush();
                  EXPECT_EQ(0, host::video::CapturePicture().rgb[0])
                      << "flushed, but no retrace yet";
                  VIWaitForRetrace();
                  EXPECT_EQ(frameBuffer, VIGetCurrentFrameBuffer());
                  const host::video::Picture picture = host::video::CapturePicture();
                  EXPECT_EQ(640, picture.width);
                  EXPECT_EQ(480, picture.height);
                  EXPECT_EQ(255, picture.rgb[0]);
                  EXPECT_EQ(255, picture.rgb.back());
              }));
}

TEST(VideoInterface, FrameBufferOutsideTheArenasShowsBlackInsteadOfReadingIt) {
    std::vector<uint8_t> hostMemory(640 * 480 * 2, 200);
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, RunOnMachine([&] {
                  VIInit();
                  VISetNextFrameBuffer(hostMemory.data());
                  VISetBlack(FALSE);
                  VIFlush();
                  VIWaitForRetrace();
                  const host::video::Picture picture = host::video::CapturePicture();
                  EXPECT_EQ(0, picture.rgb[0]);
                  // A frame buffer that starts in MEM1 but runs past its end is refused too.
                  auto* hi = static_cast<uint8_t*>(OSGetMEM1ArenaHi());
                  VISetNextFrameBuffer(hi - 1000);
                  VIFlush();
                  VIWaitForRetrace();
                  EXPECT_EQ(0, host::video::CapturePicture().rgb[0]);
              }));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("not inside"));
}

TEST(VideoInterface, SettingsComeFromTheHost) {
    EXPECT_EQ(0, RunOnMachine([] {
                  EXPECT_EQ(static_cast<uint32_t>(VI_NTSC), VIGetTvFormat());
                  EXPECT_EQ(0u, VIGetDTVStatus());
                  host::video::Configure({VI_PAL, true});
                  EXPECT_EQ(static_cast<uint32_t>(VI_PAL), VIGetTvFormat());
                  EXPECT_EQ(1u, VIGetDTVStatus());
                  EXPECT_FALSE(VIEnableDimming(TRUE));
                  EXPECT_TRUE(VIEnableDimming(FALSE));
              }));
}

struct ColourCase {
    const char* label;
    uint8_t y, u, v;
    uint8_t r, g, b;
};

TEST(YuvConversion, StudioRangeColours) {
    const ColourCase cases[] = {
        {"black", 16, 128, 128, 0, 0, 0},
        {"white", 235, 128, 128, 255, 255, 255},
        {"grey", 126, 128, 128, 128, 128, 128},
        {"red", 81, 90, 240, 255, 0, 0},
        {"green", 145, 54, 34, 0, 255, 0},
        {"blue", 41, 240, 110, 0, 0, 255},
        {"below black clamps", 0, 128, 128, 0, 0, 0},
        {"above white clamps", 255, 128, 128, 255, 255, 255},
    };
    for (const ColourCase& test : cases) {
        const uint8_t pair[4] = {test.y, test.u, test.y, test.v};
        const host::video::Picture picture =
            host::video::ConvertFrameBuffer(pair, 2, 1, 2, VI_GM_1_0);
        EXPECT_NEAR(test.r, picture.rgb[0], 1) << test.label;
        EXPECT_NEAR(test.g, picture.rgb[1], 1) << test.label;
        EXPECT_NEAR(test.b, picture.rgb[2], 1) << test.label;
        EXPECT_EQ(0, std::memcmp(picture.rgb.data(), picture.rgb.data() + 3, 3)) << test.label;
    }
}

TEST(YuvConversion, OddPixelsUseTheirOwnLumaAndTheSharedChroma) {
    const uint8_t pair[4] = {16, 128, 235, 128};
    const host::video::Picture picture = host::video::ConvertFrameBuffer(pair, 2, 1, 2, VI_GM_1_0);
    EXPECT_EQ(0, picture.rgb[0]);
    EXPECT_EQ(255, picture.rgb[3]);
}

TEST(YuvConversion, GammaAboveOneBrightensMidtonesAndKeepsTheEnds) {
    const uint8_t pixels[8] = {16, 128, 126, 128, 235, 128, 235, 128};
    const host::video::Picture linear = host::video::ConvertFrameBuffer(pixels, 4, 1, 4, 10);
    const host::video::Picture bright = host::video::ConvertFrameBuffer(pixels, 4, 1, 4, 20);
    EXPECT_EQ(0, bright.rgb[0]);
    EXPECT_GT(bright.rgb[3], linear.rgb[3]);
    EXPECT_EQ(255, bright.rgb[6]);
}

}  // namespace
