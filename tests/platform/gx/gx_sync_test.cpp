// Draw-sync tokens, breakpoints holding the processor, and the stall hook.

#include "gx_fixture.h"

namespace {

using GxSyncTest = GxTest;

uint16_t gLastToken = 0;
int gBreakPoints = 0;

TEST_F(GxSyncTest, TokensArriveInOrderAndCallBack) {
    gLastToken = 0;
    GXSetDrawSyncCallback([](uint16_t token) { gLastToken = token; });
    GXSetDrawSync(7);
    EXPECT_EQ(GXReadDrawSync(), 0);  // not consumed before the flush
    GXFlush();
    EXPECT_EQ(GXReadDrawSync(), 7);
    EXPECT_EQ(gLastToken, 7);
}

TEST_F(GxSyncTest, BreakPointHoldsTheProcessorUntilReleased) {
    gBreakPoints = 0;
    GXSetBreakPtCallback([] { ++gBreakPoints; });
    UseColourPipeline();
    GXFlush();
    void* read = nullptr;
    void* write = nullptr;
    GXGetFifoPtrs(GXGetCPUFifo(), &read, &write);
    GXEnableBreakPt(write);
    GXSetDrawSync(1);
    DrawColourQuad(0, 0, 8, 8, GXColor{255, 255, 255, 255});
    GXFlush();
    EXPECT_EQ(gBreakPoints, 1);
    EXPECT_EQ(GXReadDrawSync(), 0);
    EXPECT_EQ(Pixel(4, 4).r, 0);
    GXDisableBreakPt();
    EXPECT_EQ(GXReadDrawSync(), 1);
    EXPECT_EQ(Pixel(4, 4).r, 255);
}

TEST_F(GxSyncTest, StalledProcessorMakesNoProgress) {
    host::gx::SetGpuStalled(true);
    GXSetDrawSync(3);
    GXFlush();
    EXPECT_EQ(GXReadDrawSync(), 0);
    host::gx::SetGpuStalled(false);
    EXPECT_EQ(GXReadDrawSync(), 3);
}

TEST_F(GxSyncTest, WorkCostsModelledTime) {
    UseColourPipeline();
    GXFlush();
    int64_t before = host::gx::Stats().busyUntil;
    DrawColourQuad(0, 0, 64, 64, GXColor{1, 2, 3, 255});
    GXFlush();
    host::gx::GpuStats after = host::gx::Stats();
    // 4096 pixels at one cycle each, four cycles per tick, plus the commands.
    EXPECT_GE(after.busyUntil - before, 4096 / 4);
}

}  // namespace
