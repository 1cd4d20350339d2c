#include "core/sync/ngc_sync_man.h"

#include <gtest/gtest.h>

#include "fake_gx.h"
#include "host/machine.h"
#include "rvl/os.h"
#include "rvl/vi.h"
#include "support/machine.h"

namespace {

using fake_gx::Gx;

alignas(32) uint8_t gXfb0[64];
alignas(32) uint8_t gXfb1[64];

// Boots the video interface, a fresh scripted graphics processor and the
// synchroniser over two buffers.
template <typename Body>
void WithSync(Body body) {
    const int code = support::RunOnMachine([&] {
        VIInit();
        fake_gx::Reset();
        cNGCSyncMan::GetNGCSyncMan().Init(gXfb0, gXfb1);
        body(cNGCSyncMan::GetNGCSyncMan());
    });
    EXPECT_EQ(code, host::kExitOk);
}

void DrawFrame(cNGCSyncMan& sync) {
    cNGCSyncMan::StartCPUFrame();
    sync.EndCPUFrame();
}

// One retrace's callbacks, in the video interface's order.
void Retrace() {
    cNGCSyncMan::VIPreCallback(0);
    cNGCSyncMan::VIPostCallback(0);
}

TEST(NGCSyncMan, FirstFrameCopiesIntoTheHiddenBufferAndFlipsOnItsToken) {
    WithSync([](cNGCSyncMan& sync) {
        EXPECT_TRUE(cNGCSyncMan::bFirstFrame);
        EXPECT_EQ(cNGCSyncMan::dispXFB, gXfb0);
        DrawFrame(sync);
        EXPECT_FALSE(cNGCSyncMan::bFirstFrame);
        ASSERT_EQ(Gx().copies.size(), 1u);
        EXPECT_EQ(Gx().copies[0], gXfb1);
        EXPECT_EQ(Gx().tokensSet, (std::vector<uint16_t>{1}));
        EXPECT_EQ(cNGCSyncMan::copyXFB, gXfb0);

        Retrace();  // token not back yet: nothing flips
        EXPECT_EQ(cNGCSyncMan::dispXFB, gXfb0);
        EXPECT_EQ(cNGCSyncMan::mNumGPUFrame, 0u);

        fake_gx::ReachBreakPoint();
        fake_gx::CompleteToken(1);
        Retrace();
        EXPECT_EQ(cNGCSyncMan::dispXFB, gXfb1);
        EXPECT_EQ(VIGetNextFrameBuffer(), gXfb1);
        EXPECT_EQ(cNGCSyncMan::mNumGPUFrame, 1u);
        EXPECT_EQ(cNGCSyncMan::mCPUBuffersInUseByGPU, 0);
    });
}

TEST(NGCSyncMan, NeverMoreThanTwoFramesInFlight) {
    WithSync([](cNGCSyncMan& sync) {
        EXPECT_TRUE(cNGCSyncMan::IsRenderReady());
        EXPECT_TRUE(cNGCSyncMan::IsRenderIdle());
        DrawFrame(sync);
        EXPECT_TRUE(cNGCSyncMan::IsRenderReady());
        EXPECT_FALSE(cNGCSyncMan::IsRenderIdle());
        fake_gx::ReachBreakPoint();  // frame 1 passes its breakpoint
        DrawFrame(sync);
        EXPECT_FALSE(cNGCSyncMan::IsRenderReady());
        fake_gx::CompleteToken(1);  // the older frame is done
        EXPECT_TRUE(cNGCSyncMan::IsRenderReady());
        EXPECT_FALSE(cNGCSyncMan::IsRenderIdle());
    });
}

TEST(NGCSyncMan, ACopyAimedAtTheDisplayedBufferWaitsForTheNextFlip) {
    WithSync([](cNGCSyncMan& sync) {
        DrawFrame(sync);  // frame 1 into buffer 1
        void* const firstBreak = Gx().breakPoint;
        ASSERT_NE(firstBreak, nullptr);
        fake_gx::ReachBreakPoint();  // buffer 1 is not shown: goes on
        EXPECT_FALSE(cNGCSyncMan::mBPWait);
        EXPECT_EQ(Gx().breakPoint, nullptr);

        DrawFrame(sync);  // frame 2 into buffer 0, which is still on screen
        ASSERT_NE(Gx().breakPoint, nullptr);
        EXPECT_NE(Gx().breakPoint, firstBreak);
        fake_gx::CompleteToken(1);
        fake_gx::ReachBreakPoint();
        EXPECT_TRUE(cNGCSyncMan::mBPWait);

        cNGCSyncMan::VIPostCallback(0);  // a post-retrace without a flip: still held
        EXPECT_TRUE(cNGCSyncMan::mBPWait);
        EXPECT_NE(Gx().breakPoint, nullptr);

        Retrace();  // flips to buffer 1, then releases the copy into buffer 0
        EXPECT_EQ(cNGCSyncMan::dispXFB, gXfb1);
        EXPECT_FALSE(cNGCSyncMan::mBPWait);
        EXPECT_EQ(Gx().breakPoint, nullptr);
        EXPECT_TRUE(cNGCSyncMan::queue_empty());
    });
}

TEST(NGCSyncMan, AFlipBeforeTheHoldDoesNotReleaseIt) {
    WithSync([](cNGCSyncMan& sync) {
        DrawFrame(sync);  // into buffer 1
        fake_gx::ReachBreakPoint();
        fake_gx::CompleteToken(1);
        Retrace();        // shows buffer 1
        DrawFrame(sync);  // into buffer 0
        fake_gx::ReachBreakPoint();
        fake_gx::CompleteToken(2);
        DrawFrame(sync);  // into buffer 1 again, shown until token 2's flip
        fake_gx::ReachBreakPoint();
        // Frame 3 is held at its breakpoint: buffer 1 is on screen.
        EXPECT_TRUE(cNGCSyncMan::mBPWait);
        cNGCSyncMan::VIPostCallback(0);
        EXPECT_TRUE(cNGCSyncMan::mBPWait);
        Retrace();  // token 2 flips to buffer 0; frame 3 may copy now
        EXPECT_FALSE(cNGCSyncMan::mBPWait);
        EXPECT_EQ(cNGCSyncMan::dispXFB, gXfb0);
    });
}

TEST(NGCSyncMan, MoreThanTwoHundredMissedRetracesResetThePipelineOnce) {
    WithSync([](cNGCSyncMan& sync) {
        // Before the first frame, missed retraces are not counted.
        for (int i = 0; i < 300; ++i) {
            Retrace();
        }
        EXPECT_FALSE(cNGCSyncMan::mRestart);

        DrawFrame(sync);  // its token never comes back: the processor hung
        for (uint32_t i = 0; i < cNGCSyncMan::kMaxMissedRetraces; ++i) {
            Retrace();
        }
        EXPECT_FALSE(cNGCSyncMan::mRestart);
        Retrace();  // the 201st
        EXPECT_TRUE(cNGCSyncMan::mRestart);
        EXPECT_EQ(cNGCSyncMan::missCount, 0u);

        EXPECT_EQ(Gx().resets, 0);
        EXPECT_TRUE(cNGCSyncMan::IsRenderReady());
        EXPECT_EQ(Gx().resets, 1);
        EXPECT_FALSE(cNGCSyncMan::mRestart);
        EXPECT_TRUE(cNGCSyncMan::queue_empty());
        EXPECT_EQ(cNGCSyncMan::mCPUBuffersInUseByGPU, 0);
        EXPECT_EQ(cNGCSyncMan::mNewToken, 1);
        EXPECT_EQ(cNGCSyncMan::dispXFB, gXfb0);
        EXPECT_TRUE(cNGCSyncMan::IsRenderIdle());
        EXPECT_EQ(Gx().resets, 1);
    });
}

TEST(NGCSyncMan, MissedRetracesAreNotCountedWhileCheckingIsOff) {
    WithSync([](cNGCSyncMan& sync) {
        DrawFrame(sync);
        cNGCSyncMan::SetVICheckEnabled(false);
        for (int i = 0; i < 250; ++i) {
            Retrace();
        }
        EXPECT_FALSE(cNGCSyncMan::mRestart);
        cNGCSyncMan::SetVICheckEnabled(true);
    });
}

uint32_t gChainedCalls = 0;

TEST(NGCSyncMan, ThePreviousPostRetraceCallbackStillRunsEachRetrace) {
    const int code = support::RunOnMachine([] {
        VIInit();
        fake_gx::Reset();
        gChainedCalls = 0;
        VISetPostRetraceCallback([](uint32_t) { ++gChainedCalls; });
        cNGCSyncMan::GetNGCSyncMan().Init(gXfb0, gXfb1);
        for (int i = 0; i < 5; ++i) {
            VIWaitForRetrace();
        }
        EXPECT_EQ(gChainedCalls, 5u);
    });
    EXPECT_EQ(code, host::kExitOk);
}

TEST(NGCSyncMan, QueueMisuseIsAFatalStop) {
    struct Case {
        const char* what;
        void (*misuse)();
    };
    const Case cases[] = {
        {"overflow",
         [] {
             for (int i = 0; i < 3; ++i) {
                 cNGCSyncMan::enqueue({nullptr, nullptr, i});
             }
         }},
        {"underflow", [] { cNGCSyncMan::dequeue(); }},
        {"empty front", [] { cNGCSyncMan::queue_front(); }},
    };
    for (const Case& c : cases) {
        const int code = support::RunOnMachine([&] {
            cNGCSyncMan::queue_init();
            c.misuse();
        });
        EXPECT_EQ(code, host::kExitPanic) << c.what;
    }
    // Two items fit, and come out in order.
    const int code = support::RunOnMachine([] {
        cNGCSyncMan::queue_init();
        cNGCSyncMan::enqueue({nullptr, gXfb0, 0});
        cNGCSyncMan::enqueue({nullptr, gXfb1, 1});
        EXPECT_EQ(cNGCSyncMan::dequeue().xfb, gXfb0);
        EXPECT_EQ(cNGCSyncMan::queue_front().xfb, gXfb1);
        EXPECT_EQ(cNGCSyncMan::dequeue().cpuBuffer, 1);
        EXPECT_TRUE(cNGCSyncMan::queue_empty());
    });
    EXPECT_EQ(code, host::kExitOk);
}

}  // namespace
