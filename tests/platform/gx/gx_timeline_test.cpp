// The graphics processor on a machine's timeline: tokens and breakpoints are
// interrupts at their modelled times, a held breakpoint stops the processor,
// the stall hook stops all progress, and the double-buffered frame
// synchroniser built on these (breakpoint before the copy, token after it,
// flip at the pre-retrace, release at the post-retrace) runs unchanged.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gx/gx_context.h"
#include "gx/raster_workers.h"
#include "gx_fixture.h"
#include "host/gx.h"
#include "host/machine.h"
#include "rvl/gx.h"
#include "rvl/os.h"
#include "rvl/vi.h"
#include "support/machine.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int64_t kFullScreenPixels = int64_t{kWidth} * kHeight;
// Shading a pixel costs one processor cycle, a quarter of a time-base tick.
constexpr int64_t kFullScreenTicks = kFullScreenPixels / 4;

void SetUpPipe(std::vector<uint8_t>& fifo) {
    InitPixelPipe(fifo);
    GXSetZMode(FALSE, GX_ALWAYS, FALSE);
    SetColourPassThrough();
    GXSetDispCopySrc(0, 0, kWidth, kHeight);
    GXSetDispCopyDst(kWidth, kHeight);
    GXFlush();
}

// A full-screen quad of one grey level.
void DrawFrame(uint8_t grey) {
    uint32_t rgba = uint32_t{grey} << 24 | uint32_t{grey} << 16 | uint32_t{grey} << 8 | 255;
    const float corners[4][2] = {{0, 0}, {640, 0}, {640, 480}, {0, 480}};
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (const auto& c : corners) {
        GXPosition3f32(c[0], c[1], 0.0f);
        GXColor1u32(rgba);
    }
    GXEnd();
}

// Luma of the first pixel of an external frame buffer (Y0 at byte 0).
uint8_t Luma(const std::vector<uint8_t>& xfb) {
    return xfb[0];
}

// ---------------------------------------------------------------------------
// Single interrupts

struct TokenRecord {
    uint16_t token = 0;
    OSTime at = -1;
    bool inInterrupt = false;
};
TokenRecord gToken;
OSTime gBreakPointAt = -1;
int gBreakPoints = 0;

TEST(GxTimeline, TokenArrivesAsAnInterruptAfterTheModelledDrawingTime) {
    EXPECT_EQ(support::RunOnMachine([] {
                  std::vector<uint8_t> fifo(1u << 20);
                  SetUpPipe(fifo);
                  gToken = {};
                  GXSetDrawSyncCallback([](uint16_t token) {
                      gToken = {token, host::Now(), host::InInterrupt()};
                  });
                  OSSleepTicks(1000);  // the set-up's own work is done
                  DrawFrame(200);
                  GXSetDrawSync(5);
                  OSTime flushed = OSGetTime();
                  GXFlush();
                  // Nothing is consumed before the next interrupt delivery.
                  EXPECT_EQ(GXReadDrawSync(), 0);
                  OSSleepTicks(OSMillisecondsToTicks(10));
                  EXPECT_EQ(GXReadDrawSync(), 5);
                  EXPECT_EQ(gToken.token, 5);
                  EXPECT_TRUE(gToken.inInterrupt);
                  // The token follows the pixels of the quad, and not much more.
                  OSTime cost = gToken.at - flushed;
                  EXPECT_GE(cost, kFullScreenTicks);
                  EXPECT_LT(cost, kFullScreenTicks + 2000);
              }),
              0);
}

TEST(GxTimeline, HeldBreakPointStopsTheProcessorUntilDisabled) {
    EXPECT_EQ(support::RunOnMachine([] {
                  std::vector<uint8_t> fifo(1u << 20);
                  SetUpPipe(fifo);
                  gBreakPoints = 0;
                  gBreakPointAt = -1;
                  GXSetBreakPtCallback([] {
                      ++gBreakPoints;
                      gBreakPointAt = host::Now();
                  });
                  OSSleepTicks(1000);
                  DrawFrame(90);
                  GXFlush();
                  void* write = nullptr;
                  GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &write);
                  OSTime armed = OSGetTime();
                  GXEnableBreakPt(write);
                  GXSetDrawSync(1);
                  GXFlush();
                  OSSleepTicks(OSMillisecondsToTicks(20));
                  EXPECT_EQ(gBreakPoints, 1);
                  // The breakpoint is reached after the quad before it.
                  EXPECT_GE(gBreakPointAt - armed, kFullScreenTicks);
                  EXPECT_EQ(GXReadDrawSync(), 0);  // held: the token waits
                  OSTime released = OSGetTime();
                  GXDisableBreakPt();
                  OSSleepTicks(1000);
                  EXPECT_EQ(GXReadDrawSync(), 1);
                  EXPECT_GE(host::gx::Stats().busyUntil, released);
                  EXPECT_EQ(gBreakPoints, 1);
              }),
              0);
}

TEST(GxTimeline, StalledProcessorDeliversNothingUntilReleased) {
    EXPECT_EQ(support::RunOnMachine([] {
                  std::vector<uint8_t> fifo(1u << 20);
                  SetUpPipe(fifo);
                  host::gx::SetGpuStalled(true);
                  GXSetDrawSync(3);
                  GXFlush();
                  OSSleepTicks(OSMillisecondsToTicks(100));
                  EXPECT_EQ(GXReadDrawSync(), 0);
                  host::gx::SetGpuStalled(false);
                  OSSleepTicks(OSMillisecondsToTicks(1));  // the queued set-up, then the token
                  EXPECT_EQ(GXReadDrawSync(), 3);
              }),
              0);
}

TEST(GxTimeline, EachMachineBootsAFreshProcessor) {
    uint64_t firstPixels = 0;
    EXPECT_EQ(support::RunOnMachine([&] {
                  std::vector<uint8_t> fifo(1u << 20);
                  SetUpPipe(fifo);
                  DrawFrame(10);
                  GXSetDrawSync(9);
                  GXFlush();
                  OSSleepTicks(OSMillisecondsToTicks(10));
                  EXPECT_EQ(GXReadDrawSync(), 9);
                  firstPixels = host::gx::Stats().pixels;
              }),
              0);
    EXPECT_EQ(firstPixels, static_cast<uint64_t>(kFullScreenPixels));
    EXPECT_EQ(support::RunOnMachine([] {
                  EXPECT_EQ(GXReadDrawSync(), 0);
                  EXPECT_EQ(host::gx::Stats().pixels, 0u);
                  EXPECT_EQ(host::gx::ReadEfbColour(5, 5).r, 0);
              }),
              0);
}

// ---------------------------------------------------------------------------
// GX calls as scheduling points

struct PollRecord {
    bool alarmFired = false;
    uint32_t retracesSeen = 0;
    uint64_t polls = 0;
    uint16_t token = 0;
    uint64_t trace = 0;
};

// The processor is stalled when the token is sent; an alarm releases it. The
// only way out of the loop is an interrupt delivered at a GX call.
PollRecord PollTokenUntilAnAlarmReleasesTheProcessor() {
    PollRecord record;
    static PollRecord* gRecord = nullptr;
    gRecord = &record;
    EXPECT_EQ(support::RunOnMachine([&record] {
                  std::vector<uint8_t> fifo(1u << 20);
                  VIInit();
                  SetUpPipe(fifo);
                  uint32_t retraces = VIGetRetraceCount();
                  host::gx::SetGpuStalled(true);
                  GXSetDrawSync(7);
                  GXFlush();
                  static OSAlarm alarm;
                  OSCreateAlarm(&alarm);
                  OSSetAlarm(&alarm, OSMillisecondsToTicks(40), [](OSAlarm*, OSContext*) {
                      gRecord->alarmFired = true;
                      host::gx::SetGpuStalled(false);
                  });
                  // Bounded so that a missing scheduling point fails rather
                  // than hangs; 40 ms is far fewer calls than this.
                  while (GXReadDrawSync() != 7 && record.polls < 50'000'000) {
                      ++record.polls;
                  }
                  record.token = GXReadDrawSync();
                  record.retracesSeen = VIGetRetraceCount() - retraces;
                  record.trace = host::TraceHash();
              }),
              0);
    gRecord = nullptr;
    return record;
}

TEST(GxTimeline, PollingATokenWithGxCallsDeliversAlarmsAndRetracesDeterministically) {
    PollRecord first = PollTokenUntilAnAlarmReleasesTheProcessor();
    EXPECT_TRUE(first.alarmFired);
    EXPECT_EQ(first.token, 7);
    EXPECT_GE(first.retracesSeen, 2u);  // 40 ms of virtual time
    // Each call costs the machine's call time: 40 ms is about 150,000 calls
    // of 16 ticks.
    EXPECT_GT(first.polls, 100'000u);
    EXPECT_LT(first.polls, 200'000u);
    PollRecord second = PollTokenUntilAnAlarmReleasesTheProcessor();
    EXPECT_EQ(second.polls, first.polls);
    EXPECT_EQ(second.trace, first.trace);
}

// ---------------------------------------------------------------------------
// The frame synchroniser's call sequence: two external frame buffers, a
// breakpoint at the end of each frame's drawing, the display copy and a
// draw-sync token after it, the flip at the pre-retrace when the next token
// has arrived, and the release of a held copy at the post-retrace.

struct QueueItem {
    void* position;
    std::vector<uint8_t>* xfb;
};

struct FrameSync {
    std::vector<uint8_t> xfb[2] = {std::vector<uint8_t>(kWidth * kHeight * 2, 0),
                                   std::vector<uint8_t>(kWidth* kHeight * 2, 0)};
    std::vector<uint8_t>* dispXfb = &xfb[0];
    std::vector<uint8_t>* copyXfb = &xfb[1];
    QueueItem queue[2] = {};
    int queueRead = 0, queueCount = 0;
    int inUseByGpu = 0;
    uint16_t newToken = 1;
    uint16_t lastToken = 0;
    bool bpSet = false, bpWait = false, bpGo = false;
    uint32_t missCount = 0;
    bool restart = false;
    bool firstFrame = true;
    uint32_t flips = 0;

    // What the test checks afterwards.
    std::vector<OSTime> breakPointTimes;
    std::vector<OSTime> tokenTimes;
    std::vector<OSTime> flipTimes;
    std::vector<OSTime> releaseTimes;
    std::vector<uint8_t> shownLuma;  // luma of the displayed buffer at each flip
};
FrameSync* gSync = nullptr;

void SetNextBreakPoint() {
    FrameSync& s = *gSync;
    s.queueRead = (s.queueRead + 1) & 1;
    --s.queueCount;
    if (s.queueCount == 0) {
        GXDisableBreakPt();
        s.bpSet = false;
    } else {
        GXEnableBreakPt(s.queue[s.queueRead].position);
    }
}

void BreakPointCallback() {
    FrameSync& s = *gSync;
    s.breakPointTimes.push_back(host::Now());
    if (s.queue[s.queueRead].xfb == s.dispXfb) {
        s.bpWait = true;  // the copy would overwrite the buffer on screen
    } else {
        SetNextBreakPoint();
    }
}

void DrawSyncCallback(uint16_t) {
    gSync->tokenTimes.push_back(host::Now());
    --gSync->inUseByGpu;
}

void PreRetrace(uint32_t) {
    FrameSync& s = *gSync;
    uint16_t token = GXReadDrawSync();
    if (token == static_cast<uint16_t>(s.lastToken + 1)) {
        s.lastToken = token;
        s.dispXfb = s.dispXfb == &s.xfb[0] ? &s.xfb[1] : &s.xfb[0];
        VISetNextFrameBuffer(s.dispXfb->data());
        VIFlush();
        s.bpGo = true;
        ++s.flips;
        s.missCount = 0;
        s.flipTimes.push_back(host::Now());
        s.shownLuma.push_back(Luma(*s.dispXfb));
    } else if (!s.firstFrame) {
        ++s.missCount;
    }
    if (s.missCount > 200) {
        s.missCount = 0;
        s.restart = true;
    }
}

void PostRetrace(uint32_t) {
    FrameSync& s = *gSync;
    if (s.bpWait && s.bpGo) {
        s.releaseTimes.push_back(host::Now());
        SetNextBreakPoint();
        s.bpWait = s.bpGo = false;
    }
}

void StartCpuFrame() {
    BOOL enabled = OSDisableInterrupts();
    ++gSync->inUseByGpu;
    OSRestoreInterrupts(enabled);
}

void EndCpuFrame() {
    FrameSync& s = *gSync;
    BOOL enabled = OSDisableInterrupts();
    // CheckAndSetBP.
    GXFlush();
    void* write = nullptr;
    GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &write);
    ASSERT_LT(s.queueCount, 2);
    s.queue[(s.queueRead + s.queueCount) & 1] = QueueItem{write, s.copyXfb};
    ++s.queueCount;
    if (!s.bpSet) {
        GXEnableBreakPt(write);
        s.bpSet = true;
    }
    OSRestoreInterrupts(enabled);

    GXCopyDisp(s.copyXfb->data(), TRUE);

    // SyncAndFlip.
    enabled = OSDisableInterrupts();
    GXPixModeSync();
    GXSetDrawSync(s.newToken++);
    GXFlush();
    s.copyXfb = s.copyXfb == &s.xfb[0] ? &s.xfb[1] : &s.xfb[0];
    OSRestoreInterrupts(enabled);
    if (s.firstFrame) {
        VISetBlack(FALSE);
        VIFlush();
        s.firstFrame = false;
    }
}

void InitFrameSync(FrameSync& sync, std::vector<uint8_t>& fifo) {
    gSync = &sync;
    VIInit();
    SetUpPipe(fifo);
    VISetBlack(TRUE);
    VIFlush();
    VISetPostRetraceCallback(PostRetrace);
    GXSetBreakPtCallback(BreakPointCallback);
    VISetPreRetraceCallback(PreRetrace);
    GXSetDrawSyncCallback(DrawSyncCallback);
}

TEST(GxFrameSync, CopyIntoTheShownBufferWaitsForTheFlip) {
    FrameSync sync;
    EXPECT_EQ(support::RunOnMachine([&sync] {
                  std::vector<uint8_t> fifo(2u << 20);
                  InitFrameSync(sync, fifo);
                  // Two frames back to back, before any retrace: the second
                  // copies into the buffer still shown (the first one).
                  const uint8_t greys[3] = {60, 120, 180};
                  for (uint8_t grey : greys) {
                      while (sync.inUseByGpu >= 2) {
                          VIWaitForRetrace();
                      }
                      StartCpuFrame();
                      DrawFrame(grey);
                      EndCpuFrame();
                  }
                  for (int i = 0; i < 6; ++i) {
                      VIWaitForRetrace();
                  }
              }),
              0);
    gSync = nullptr;
    const OSTime retrace = OS_TIMER_CLOCK / 60;
    ASSERT_EQ(sync.tokenTimes.size(), 3u);
    ASSERT_EQ(sync.flips, 3u);
    // Frame 1 completes within its modelled cost, long before the retrace.
    EXPECT_GE(sync.tokenTimes[0], kFullScreenTicks);
    EXPECT_LT(sync.tokenTimes[0], retrace);
    // Frame 2's copy targets the buffer shown until the first flip: the
    // processor holds at its breakpoint until that retrace's post-callback,
    // and only then copies and sends its token.
    ASSERT_GE(sync.releaseTimes.size(), 1u);
    EXPECT_EQ(sync.releaseTimes[0], sync.flipTimes[0]);
    EXPECT_LT(sync.breakPointTimes[1], sync.flipTimes[0]);
    EXPECT_GE(sync.tokenTimes[1], sync.releaseTimes[0]);
    EXPECT_LT(sync.tokenTimes[1], sync.flipTimes[1]);
    // Every flip shows the frame just completed, in order: no copy ever
    // landed in a buffer while it was on screen.
    ASSERT_EQ(sync.shownLuma.size(), 3u);
    EXPECT_GT(sync.shownLuma[0], 16);
    EXPECT_LT(sync.shownLuma[0], sync.shownLuma[1]);
    EXPECT_LT(sync.shownLuma[1], sync.shownLuma[2]);
    // One flip per retrace (the retrace period plus the callbacks' own calls).
    EXPECT_NEAR(static_cast<double>(sync.flipTimes[1] - sync.flipTimes[0]), retrace, 200.0);
    EXPECT_NEAR(static_cast<double>(sync.flipTimes[2] - sync.flipTimes[1]), retrace, 200.0);
}

TEST(GxFrameSync, StalledProcessorRaisesRestartAfter200MissedRetraces) {
    FrameSync sync;
    uint32_t retracesAtRestart = 0;
    uint32_t stallStart = 0;
    EXPECT_EQ(support::RunOnMachine([&] {
                  std::vector<uint8_t> fifo(2u << 20);
                  InitFrameSync(sync, fifo);
                  StartCpuFrame();
                  DrawFrame(100);
                  EndCpuFrame();
                  while (sync.flips < 1) {
                      VIWaitForRetrace();
                  }
                  host::gx::SetGpuStalled(true);
                  stallStart = VIGetRetraceCount();
                  StartCpuFrame();
                  DrawFrame(150);
                  EndCpuFrame();
                  while (!sync.restart && VIGetRetraceCount() < stallStart + 400) {
                      VIWaitForRetrace();
                  }
                  retracesAtRestart = VIGetRetraceCount();
                  EXPECT_EQ(sync.tokenTimes.size(), 1u);
                  host::gx::SetGpuStalled(false);
                  VIWaitForRetrace();
                  VIWaitForRetrace();
                  EXPECT_EQ(sync.tokenTimes.size(), 2u);
              }),
              0);
    gSync = nullptr;
    EXPECT_TRUE(sync.restart);
    // 201 consecutive pre-retraces without a token.
    EXPECT_EQ(retracesAtRestart - stallStart, 201u);
}

// ---------------------------------------------------------------------------
// Raster threads shading beside the CPU

std::vector<uint8_t>* gTexels = nullptr;

// Draws sample `texels`, an 8 x 8 I8 map repeating, as they are (one TEV
// stage passing the texture's colour and alpha through).
void SetUpTexturedDraw(GXTexObj& texture, std::vector<uint8_t>& texels) {
    SetTexturedVertexFormat();
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    GXInitTexObj(&texture, texels.data(), 8, 8, GX_TF_I8, GX_REPEAT, GX_REPEAT, FALSE);
    GXLoadTexObj(&texture, GX_TEXMAP0);
}

// A quad across the screen from row `top` down, white, its texture
// coordinates a texel per eight pixels (the draw SetUpTexturedDraw sets up).
void DrawTexturedQuad(float top) {
    const float corners[4][2] = {{0, top}, {640, top}, {640, 480}, {0, 480}};
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (const auto& c : corners) {
        GXPosition3f32(c[0], c[1], 0.0f);
        GXColor1u32(0xFFFFFFFFu);
        GXTexCoord2f32(c[0] / 8.0f, c[1] / 8.0f);
    }
    GXEnd();
}

// Copies the frame to `xfb` and waits (on the timeline) for the copy's
// draw sync.
void CopyOutAndWait(std::vector<uint8_t>& xfb) {
    GXCopyDisp(xfb.data(), FALSE);
    GXSetDrawSync(1);
    GXFlush();
    for (int wait = 0; wait < 100 && GXReadDrawSync() != 1; ++wait) {
        OSSleepTicks(OSMillisecondsToTicks(5));
    }
    EXPECT_EQ(GXReadDrawSync(), 1);
}

// A full-screen quad sampling a grey texture, a breakpoint after it whose
// interrupt rewrites the texture (the processor has consumed the draw, as
// the console lets a game do), then the lower half drawn again from the
// rewritten texture and copied out. Returns the external frame buffer.
// With `flushFirst` the processor has consumed the draw before the
// breakpoint is armed (its interrupt comes at once, as the game's frame
// synchroniser has it); otherwise it reaches the breakpoint at the end of
// its run, whose interrupt comes later on the timeline.
std::vector<uint8_t> DrawAcrossATextureRewrite(bool beside, bool flushFirst) {
    std::vector<uint8_t> xfb(size_t{kWidth} * kHeight * 2);
    gx::SetRasterThreads(4);
    EXPECT_EQ(support::RunOnMachine([&] {
                  host::gx::SetShadingBesideCpu(beside);
                  std::vector<uint8_t> fifo(1u << 20);
                  SetUpPipe(fifo);
                  std::vector<uint8_t> texels =
                      EncodeTiled(GX_TF_I8, 8, 8, [](uint32_t, uint32_t) { return 0x40u; });
                  gTexels = &texels;
                  GXSetBreakPtCallback([] {
                      std::fill(gTexels->begin(), gTexels->end(), uint8_t{0xC0});
                      GXDisableBreakPt();
                  });
                  GXTexObj texture;
                  SetUpTexturedDraw(texture, texels);
                  OSSleepTicks(1000);
                  // Enough shading that the threads are still at it when the
                  // interrupt comes, unless it waits for them.
                  for (int layer = 0; layer < 8; ++layer) {
                      DrawTexturedQuad(0.0f);
                  }
                  if (flushFirst) {
                      GXFlush();
                  }
                  void* write = nullptr;
                  GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &write);
                  GXEnableBreakPt(write);
                  GXInvalidateTexAll();
                  DrawTexturedQuad(240.0f);
                  CopyOutAndWait(xfb);
                  gTexels = nullptr;
                  host::gx::SetShadingBesideCpu(false);
              }),
              0);
    gx::SetRasterThreads(0);
    return xfb;
}

// The rewrite reaches only the draw after the breakpoint, with the raster
// threads shading beside the CPU as with them finishing each run: the
// interrupt waits for the pixels of the draw before it.
TEST(GxShadingBeside, AnInterruptWaitsForTheDrawsBeforeIt) {
    const auto luma = [](const std::vector<uint8_t>& xfb, int y) {
        return xfb[size_t{static_cast<unsigned>(y)} * kWidth * 2];
    };
    for (const bool flushFirst : {true, false}) {
        SCOPED_TRACE(flushFirst ? "breakpoint armed after the flush" : "breakpoint ends the run");
        const std::vector<uint8_t> after = DrawAcrossATextureRewrite(false, flushFirst);
        const std::vector<uint8_t> beside = DrawAcrossATextureRewrite(true, flushFirst);
        EXPECT_LT(luma(after, 10), luma(after, 470));
        for (int y = 0; y < kHeight; ++y) {
            ASSERT_EQ(luma(beside, y), luma(after, y)) << "row " << y;
        }
        EXPECT_TRUE(beside == after);
    }
}

// Eight full-screen quads sampling a grey texture, run by the processor;
// once the CPU's time has passed the run's end (the console's processor is
// done with the texture) the game rewrites the texture without any sync, as
// it may. The threads still shading the run must not see the rewrite: the
// pixels are waited for when the CPU's time reaches the run's end, not
// before. Returns the lumas of the copied rows.
std::vector<uint8_t> RewriteAfterTheRunsEnd(bool& pendingBefore, bool& pendingAfter) {
    std::vector<uint8_t> xfb(size_t{kWidth} * kHeight * 2);
    gx::SetRasterThreads(4);
    EXPECT_EQ(support::RunOnMachine([&] {
                  host::gx::SetShadingBesideCpu(true);
                  std::vector<uint8_t> fifo(1u << 20);
                  SetUpPipe(fifo);
                  std::vector<uint8_t> texels =
                      EncodeTiled(GX_TF_I8, 8, 8, [](uint32_t, uint32_t) { return 0x40u; });
                  GXTexObj texture;
                  SetUpTexturedDraw(texture, texels);
                  OSSleepTicks(1000);
                  for (int layer = 0; layer < 8; ++layer) {
                      DrawTexturedQuad(0.0f);
                  }
                  GXFlush();
                  OSSleepTicks(1);  // the processor's run, ending far ahead of the CPU
                  const OSTime runEnd = host::gx::Stats().busyUntil;
                  EXPECT_GT(runEnd, OSGetTime());
                  pendingBefore = gx::Ctx().processor.PixelsPending();
                  OSSleepTicks(runEnd - OSGetTime());
                  pendingAfter = gx::Ctx().processor.PixelsPending();
                  std::fill(texels.begin(), texels.end(), uint8_t{0xC0});
                  CopyOutAndWait(xfb);
                  host::gx::SetShadingBesideCpu(false);
              }),
              0);
    gx::SetRasterThreads(0);
    std::vector<uint8_t> lumas;
    for (int y = 0; y < kHeight; ++y) {
        lumas.push_back(xfb[size_t{static_cast<unsigned>(y)} * kWidth * 2]);
    }
    return lumas;
}

TEST(GxShadingBeside, TheCpusTimeReachingTheRunsEndWaitsForItsPixels) {
    bool pendingBefore = false;
    bool pendingAfter = true;
    const std::vector<uint8_t> lumas = RewriteAfterTheRunsEnd(pendingBefore, pendingAfter);
    // The run ended without waiting for its pixels, and they were waited for
    // by the time the CPU's time reached its end.
    EXPECT_TRUE(pendingBefore);
    EXPECT_FALSE(pendingAfter);
    for (int y = 0; y < kHeight; ++y) {
        ASSERT_EQ(lumas[static_cast<size_t>(y)], lumas[0]) << "row " << y;
    }
    // The grey of the texture before the rewrite (0x40 through BT.601).
    EXPECT_LT(lumas[0], 0x60);
}

}  // namespace
