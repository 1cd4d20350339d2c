#include "core/startup/system_init.h"

#include <gtest/gtest.h>

#include "core/files/VKFileSystem.h"
#include "core/hash/Random.h"
#include "core/memory/MemorySystem.h"
#include "core/system/sync_task.h"
#include "core/system/system_thread.h"
#include "core/system/system_timer.h"
#include "host/machine.h"
#include "host/video.h"
#include "rvl/os.h"
#include "rvl/vi.h"
#include "support/machine.h"

namespace {

TEST(SystemInit, LeavesTheArenasToTheMemorySystemAndTheTimerRunning) {
    support::RunOnMachine([] {
        void* const mem1High = OSGetMEM1ArenaHi();
        systemInit();
        EXPECT_EQ(OSGetMEM1ArenaLo(), OSGetMEM1ArenaHi());
        EXPECT_EQ(OSGetMEM2ArenaLo(), OSGetMEM2ArenaHi());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(OSGetMEM1ArenaHi()) % 32, 0u);
        EXPECT_LE(OSGetMEM1ArenaHi(), mem1High);
        EXPECT_EQ(TIMER_getfrequency(), 60);
        EXPECT_TRUE(THREAD_iscurrent(nullptr));
        // The engine heaps serve allocations now.
        void* block = operator new(1000, 0);
        EXPECT_NE(block, nullptr);
        EXPECT_TRUE(Memory::isEngineBlock(block));
        vkSlowDelete(block);
        // Two retraces have passed, and the screen is black.
        EXPECT_GE(VIGetRetraceCount(), 2u);
        const host::video::Picture picture = host::video::CapturePicture();
        bool black = true;
        for (uint8_t value : picture.rgb) {
            black = black && value == 0;
        }
        EXPECT_TRUE(black);
        cVKFileSystem::CloseFileSystem();
    });
}

TEST(SystemInit, BothRandomGeneratorsStartFromTheSameSeed) {
    support::RunOnMachine([] {
        systemInit();
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(VKrand(), _AIrand()) << i;
        }
        cVKFileSystem::CloseFileSystem();
    });
}

TEST(SystemInit, ArenaBoundsAlignInward) {
    struct Case {
        uintptr_t low, high, alignedLow, alignedHigh;
    };
    const Case cases[] = {
        {0, 64, 0, 64},
        {1, 63, 32, 32},
        {31, 97, 32, 96},
        {32, 96, 32, 96},
    };
    alignas(32) static uint8_t arena[256];
    for (const Case& c : cases) {
        void* low = arena + c.low;
        void* high = arena + c.high;
        AlignArenaBounds(low, high);
        EXPECT_EQ(static_cast<uint8_t*>(low) - arena, static_cast<ptrdiff_t>(c.alignedLow));
        EXPECT_EQ(static_cast<uint8_t*>(high) - arena, static_cast<ptrdiff_t>(c.alignedHigh));
    }
}

}  // namespace
