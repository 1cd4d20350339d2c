// Drawing off for the frames a headless run does not show, and the holds
// that keep it on for what the game draws once and shows later: a hold
// covers the commands written while it is held, wherever the processor
// consumes them, on the CPU's thread or with the command stream beside it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gx/gx_context.h"
#include "gx_fixture.h"
#include "host/gx.h"
#include "rvl/gx.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace {

using GxDrawingTest = GxTest;

// With drawing off (a headless run between its screenshots) the commands
// cost the same cycles and count the same pixels, but no triangle reaches
// the frame buffer and no copy writes; a copy's clear still clears, so the
// next frame drawn starts where a drawn run's would.
TEST_F(GxDrawingTest, WithDrawingOffCommandsCostTheSameAndNoPixelChanges) {
    struct DrawingOn {
        ~DrawingOn() { host::gx::SetDrawing(true); }
    } restore;
    UseColourPipeline();
    GXSetCopyClear(GXColor{10, 20, 30, 255}, 0x123456);
    GXFlush();
    struct Frame {
        host::gx::GpuStats spent;
        std::vector<uint8_t> texture;
        std::vector<uint8_t> xfb;
    };
    auto frame = [&] {
        Frame f;
        f.texture.assign(GXGetTexBufferSize(16, 16, GX_TF_RGBA8, FALSE, 0), 0x55);
        f.xfb.assign(640 * 16 * 2, 0x55);
        const host::gx::GpuStats before = host::gx::Stats();
        DrawColourQuad(0, 0, 16, 16, GXColor{200, 0, 0, 255});
        GXSetTexCopySrc(0, 0, 16, 16);
        GXSetTexCopyDst(16, 16, GX_TF_RGBA8, FALSE);
        GXCopyTex(f.texture.data(), TRUE);
        DrawColourQuad(0, 0, 16, 16, GXColor{0, 0, 200, 255});
        GXSetDispCopySrc(0, 0, 16, 16);
        GXSetDispCopyDst(640, 16);
        GXCopyDisp(f.xfb.data(), TRUE);
        GXFlush();
        const host::gx::GpuStats after = host::gx::Stats();
        f.spent = {after.cycles - before.cycles, after.pixels - before.pixels, 0, 0, 0};
        return f;
    };
    const Frame drawn = frame();
    EXPECT_NE(drawn.texture[0], 0x55);
    EXPECT_NE(drawn.xfb[0], 0x55);
    EXPECT_EQ(host::gx::ReadEfbColour(4, 4).g, 20);  // the display copy's clear

    DrawColourQuad(0, 0, 32, 16, GXColor{0, 150, 0, 255});
    GXFlush();
    host::gx::SetDrawing(false);
    const Frame skipped = frame();
    EXPECT_EQ(skipped.spent.cycles, drawn.spent.cycles);
    EXPECT_EQ(skipped.spent.pixels, drawn.spent.pixels);
    EXPECT_GT(skipped.spent.pixels, 0u);
    EXPECT_TRUE(std::all_of(skipped.texture.begin(), skipped.texture.end(),
                            [](uint8_t b) { return b == 0x55; }));
    EXPECT_TRUE(
        std::all_of(skipped.xfb.begin(), skipped.xfb.end(), [](uint8_t b) { return b == 0x55; }));
    const GXColor cleared = host::gx::ReadEfbColour(4, 4);
    EXPECT_EQ(cleared.r, 10);  // not drawn over, but cleared by the display copy
    EXPECT_EQ(cleared.g, 20);
    EXPECT_EQ(host::gx::ReadEfbColour(20, 4).g, 150);  // outside the copies: kept

    // Held by the game, drawing stays on whatever the host asks, for the
    // commands written while it is held however late the processor comes
    // to them: here the release comes before the flush.
    host::gx::HoldDrawing(0, true);
    DrawColourQuad(0, 0, 16, 16, GXColor{0, 0, 90, 255});
    host::gx::HoldDrawing(0, false);
    DrawColourQuad(16, 0, 16, 16, GXColor{0, 0, 70, 255});
    GXFlush();
    EXPECT_EQ(host::gx::ReadEfbColour(4, 4).b, 90);
    EXPECT_EQ(host::gx::ReadEfbColour(20, 4).g, 150) << "written after the release";
    // Each holder lets go of its own hold only.
    host::gx::HoldDrawing(1, true);
    host::gx::HoldDrawing(2, true);
    host::gx::HoldDrawing(1, false);
    DrawColourQuad(0, 0, 16, 16, GXColor{0, 0, 60, 255});
    GXFlush();
    EXPECT_EQ(host::gx::ReadEfbColour(4, 4).b, 60);
    host::gx::HoldDrawing(2, false);
    DrawColourQuad(0, 0, 16, 16, GXColor{0, 0, 30, 255});
    GXFlush();
    EXPECT_EQ(host::gx::ReadEfbColour(4, 4).b, 60);

    host::gx::SetDrawing(true);
    DrawColourQuad(0, 0, 16, 16, GXColor{0, 0, 200, 255});
    GXFlush();
    EXPECT_EQ(host::gx::ReadEfbColour(4, 4).b, 200);
}

// Waits on the machine's timeline until the processor has consumed what
// was written so far.
void WaitForTheProcessor(uint16_t token) {
    GXSetDrawSync(token);
    GXFlush();
    for (int wait = 0; wait < 100 && GXReadDrawSync() != token; ++wait) {
        OSSleepTicks(OSMillisecondsToTicks(5));
    }
    EXPECT_EQ(GXReadDrawSync(), token);
}

// With the command stream beside the CPU, a long run of undrawn full-screen
// quads goes to the stream's thread. A hold written into that run is
// reached there, at its place; a hold made while the run is still going
// does not wait for it (the run never consumes what was written after it
// began) and takes its place after the run. The run is long enough that its
// thread is usually still at work when the CPU changes the holds, so a
// thread sanitizer sees a change written into the queue that thread reads.
TEST_F(GxDrawingTest, AHoldCoversItsCommandsOnEitherSideOfARunBesideTheCpu) {
    constexpr GXColor kBackground{0, 0, 40, 255};
    constexpr uint32_t kHolder = 2;
    bool besideAtTheHold = false;
    bool besideAfterTheHold = false;
    GXColor heldInTheRun{}, releasedInTheRun{}, heldAfter{}, releasedAfter{}, undrawn{};
    EXPECT_EQ(support::RunOnMachine([&] {
                  host::gx::SetStreamBesideCpu(true);
                  InitPixelPipe(fifo_);  // the machine boots a fresh processor
                  UseColourPipeline();
                  DrawColourQuad(0, 0, 640, 480, kBackground);
                  WaitForTheProcessor(1);
                  host::gx::SetDrawing(false);

                  for (int layer = 0; layer < 64; ++layer) {
                      DrawColourQuad(0, 0, 640, 480, GXColor{0, 150, 0, 255});
                  }
                  host::gx::HoldDrawing(kHolder, true);
                  DrawColourQuad(0, 0, 16, 16, GXColor{0, 0, 90, 255});
                  host::gx::HoldDrawing(kHolder, false);
                  DrawColourQuad(0, 16, 16, 32, GXColor{0, 0, 70, 255});
                  GXFlush();
                  // The next call's scheduling point starts the run; its
                  // first quad puts it ahead of the CPU.
                  GXReadDrawSync();

                  besideAtTheHold = gx::Ctx().inFlight;
                  host::gx::HoldDrawing(kHolder, true);
                  DrawColourQuad(16, 0, 32, 16, GXColor{0, 0, 60, 255});
                  host::gx::HoldDrawing(kHolder, false);
                  besideAfterTheHold = gx::Ctx().inFlight;
                  DrawColourQuad(32, 0, 48, 16, GXColor{0, 0, 30, 255});
                  WaitForTheProcessor(2);

                  heldInTheRun = host::gx::ReadEfbColour(4, 4);
                  releasedInTheRun = host::gx::ReadEfbColour(4, 20);
                  heldAfter = host::gx::ReadEfbColour(20, 4);
                  releasedAfter = host::gx::ReadEfbColour(36, 4);
                  undrawn = host::gx::ReadEfbColour(320, 240);
                  host::gx::SetDrawing(true);
                  host::gx::SetStreamBesideCpu(false);
              }),
              0);
    ASSERT_TRUE(besideAtTheHold) << "the run was not beside the CPU: this test shows nothing";
    EXPECT_TRUE(besideAfterTheHold) << "the hold and release waited for the run";
    EXPECT_EQ(heldInTheRun.b, 90);
    EXPECT_EQ(releasedInTheRun.b, kBackground.b) << "written after the release";
    EXPECT_EQ(heldAfter.b, 60);
    EXPECT_EQ(releasedAfter.b, kBackground.b) << "written after the release";
    EXPECT_EQ(undrawn.g, 0) << "the run's quads, with drawing off";
    EXPECT_EQ(undrawn.b, kBackground.b);
}

}  // namespace
