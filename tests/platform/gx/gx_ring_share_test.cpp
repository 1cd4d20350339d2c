// A run of particles in the rows of one raster thread fills the ring while
// the other threads run out of work: the producer and the threads out of
// work share the rows of the thread holding the ring up. Whoever shades
// which half, the frame buffer and the pixel counts are one thread's.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "gx/gx_context.h"
#include "gx/raster_workers.h"
#include "gx_fixture.h"
#include "host/gx.h"

namespace gx {
namespace {

constexpr int kThreads = 4;

using Frame = CountedFrame;

// Twice a ring of wide, low quads in rows 0-7 (the first band of rows,
// thread 0's) with a token now and then (the counts collected while the
// threads still shade), then a few quads over the whole screen.
Frame DrawOneBand(uint32_t seed, bool antiAliased, int threads, std::vector<uint8_t>& fifo) {
    const uint64_t before = InitBlendedDepthPipe(threads, antiAliased, fifo);
    Lcg random{seed};
    const auto vertex = [&](float x, float y, float depth) {
        GXPosition3f32(x, y, depth);
        GXColor1u32(random.Next() << 8 | random.Below(256));
    };
    constexpr int kPrimitives = 20;
    constexpr int kQuads = 220;  // 8,800 triangles: more than two rings
    for (int primitive = 0; primitive < kPrimitives; ++primitive) {
        if (primitive % 7 == 3) {
            GXSetDrawSync(static_cast<uint16_t>(primitive));
        }
        GXBegin(GX_QUADS, GX_VTXFMT0, 4 * kQuads);
        for (int q = 0; q < kQuads; ++q) {
            const float x = random.Between(-10.0f, 620.0f), y = random.Between(0.0f, 2.0f);
            const float width = random.Between(4.0f, 30.0f), height = random.Between(0.5f, 5.5f);
            const float depth = random.Between(-0.9f, -0.1f);
            vertex(x, y, depth);
            vertex(x + width, y, depth);
            vertex(x + width, y + height, depth);
            vertex(x, y + height, depth);
        }
        GXEnd();
    }
    GXBegin(GX_QUADS, GX_VTXFMT0, 4 * 8);
    for (int q = 0; q < 8; ++q) {
        const float x = random.Between(0.0f, 600.0f), y = random.Between(0.0f, 440.0f);
        vertex(x, y, -0.5f);
        vertex(x + 40.0f, y, -0.5f);
        vertex(x + 40.0f, y + 40.0f, -0.5f);
        vertex(x, y + 40.0f, -0.5f);
    }
    GXEnd();
    return FinishBlendedDepthPipe(before);
}

TEST(GxRingShare, SharingAFullRingsRowsChangesNoByteOrCount) {
    std::vector<uint8_t> fifo(1u << 22);
    uint32_t seed = 41;
    for (const bool antiAliased : {false, true}) {
        SCOPED_TRACE(antiAliased ? "anti-aliased" : "plain");
        const Frame one = DrawOneBand(seed, antiAliased, 1, fifo);
        EXPECT_GT(one.pixels, 100000u);
        const uint64_t splitBefore = RasterWorkerWaits().splitJobs;
        for (const bool help : {true, false}) {
            SCOPED_TRACE(help ? "threads out of work help" : "the producer alone shares");
            UseRingHelp(help);
            const Frame many = DrawOneBand(seed, antiAliased, kThreads, fifo);
            UseRingHelp(true);
            EXPECT_EQ(many.pixels, one.pixels);
            EXPECT_TRUE(many.colour == one.colour);
            EXPECT_TRUE(many.depth == one.depth);
        }
        // Thread 0's rows held the ring up, and were shared.
        EXPECT_GT(RasterWorkerWaits().splitJobs, splitBefore);
        ++seed;
    }
}

// Quads over the whole screen, so that every thread has rows of them,
// drawn once the threads have fallen asleep.
Frame DrawOverEveryRow(uint32_t seed, int threads, std::vector<uint8_t>& fifo,
                       const std::function<void()>& beforeDrawing) {
    const uint64_t before = InitBlendedDepthPipe(threads, false, fifo);
    beforeDrawing();
    Lcg random{seed};
    GXBegin(GX_QUADS, GX_VTXFMT0, 4 * 6);
    for (int q = 0; q < 6; ++q) {
        const float depth = random.Between(-0.9f, -0.1f);
        const float x = random.Between(-20.0f, 20.0f), y = random.Between(-20.0f, 20.0f);
        for (const auto& [cx, cy] :
             {std::pair{0.0f, 0.0f}, {640.0f, 0.0f}, {640.0f, 480.0f}, {0.0f, 480.0f}}) {
            GXPosition3f32(cx + x, cy + y, depth);
            GXColor1u32(random.Next() << 8 | random.Below(256));
        }
    }
    GXEnd();
    return FinishBlendedDepthPipe(before);
}

// A thread the producer woke may wait for a core long after (a virtual
// machine resumes an idle core late at times): once its grace to start ran
// out, its rows are taken whole, as a sleeping thread's, and the frame is
// done without it. Shared with it as with a thread awake (the way before),
// the frame waits for its half.
TEST(GxRingShare, AThreadWokenButNotYetRunningHasItsRowsTakenWhole) {
    std::vector<uint8_t> fifo(1u << 20);
    const Frame one = DrawOverEveryRow(7, 1, fifo, [] {});
    EXPECT_GT(one.pixels, 6u * 640 * 400);
    for (const bool shareWithWoken : {false, true}) {
        SCOPED_TRACE(shareWithWoken ? "shared with the woken thread" : "taken whole");
        UseSharingWithWokenThreads(shareWithWoken);
        // However soon after the wake the producer looks.
        SetWokenThreadGrace(0);
        std::atomic<bool> release{false};
        // Long enough for a loaded machine to finish the frame meanwhile;
        // short where the frame is expected to wait for the hold to run out.
        const int limitMs = shareWithWoken ? 300 : 10000;
        const Frame many = DrawOverEveryRow(7, kThreads, fifo, [&] {
            // Long enough for every thread to give up spinning and sleep.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            HoldWokenThread(0, &release, limitMs);
        });
        const HoldState atTheEnd = WokenThreadHold();
        release.store(true);
        for (int wait = 0; wait < 1000 && WokenThreadHold() == HoldState::Held; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        HoldWokenThread(-1, nullptr, 0);
        UseSharingWithWokenThreads(false);
        SetWokenThreadGrace(kWokenThreadGraceNs);
        EXPECT_EQ(atTheEnd, shareWithWoken ? HoldState::TimedOut : HoldState::Held);
        EXPECT_EQ(many.pixels, one.pixels);
        EXPECT_TRUE(many.colour == one.colour);
        EXPECT_TRUE(many.depth == one.depth);
    }
}

}  // namespace
}  // namespace gx
