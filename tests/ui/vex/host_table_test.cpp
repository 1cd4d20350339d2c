/*
 * Checks the table of host callbacks the runtime calls through. One test pins slot offsets and
 * null defaults; the other covers calls through empty and filled slots, then the default sized
 * free, for which it edits the global gVexFuncs.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>

#include "support/vex/vex_runtime_fixture.h"
#include "ui/vex/VexUserFunctions.h"

namespace {

int gFreed = 0;

void CountingFree(void* p) {
    ++gFreed;
    std::free(p);
}

TEST(VexUserFunctions, FortyThreeSlotsInTheirOrder) {
    static_assert(offsetof(VexUserFunctions, AllocateMemory) == 0 * sizeof(void*));
    static_assert(offsetof(VexUserFunctions, FreeMemorySized) == 2 * sizeof(void*));
    static_assert(offsetof(VexUserFunctions, LoadAnimationFile) == 8 * sizeof(void*));
    static_assert(offsetof(VexUserFunctions, GetExternVariable) == 16 * sizeof(void*));
    static_assert(offsetof(VexUserFunctions, ShapeHitTest) == 35 * sizeof(void*));
    static_assert(offsetof(VexUserFunctions, GetStageWidth) == 41 * sizeof(void*));
    static_assert(offsetof(VexUserFunctions, Reserved) == 42 * sizeof(void*));

    VexUserFunctions table;
    EXPECT_EQ(table.AllocateMemory, nullptr);
    EXPECT_EQ(table.GetStageWidth, nullptr);
    EXPECT_EQ(table.FreeMemorySized, nullptr);
}

TEST(VexUserFunctions, EmptySlotsAnswerQuietlyAndSizedFreeDefaultsToFree) {
    VexUserFunctions table;
    // The second argument is the fallback for an empty slot and is not passed to the callback: the
    // lambda below gets kind 2 and returns 42.
    EXPECT_EQ(VexHostCall(table.ShapeHitTest, 0, nullptr, 1.0f, 2.0f), 0);
    EXPECT_EQ(VexHostCall(table.GetBytesTotal, 0, "movie", 0), 0);
    EXPECT_EQ(VexHostCall(table.GetExternVariable, static_cast<VexValue*>(nullptr), "x"), nullptr);
    VexHostCall(table.LoadAnimationCompleted, "movie", "_level0");

    table.GetBytesLoaded = [](const char*, int kind) { return kind + 40; };
    EXPECT_EQ(VexHostCall(table.GetBytesLoaded, 0, "movie", 2), 42);

    support::InstallVexTestHost();
    gVexFuncs.FreeMemory = CountingFree;
    VexFillDefaultHostSlots(gVexFuncs);
    ASSERT_EQ(gVexFuncs.FreeMemorySized, _passthruToMemFree);
    gFreed = 0;
    // The default sized free goes through FreeMemory, so gFreed moves from 0 to 1.
    gVexFuncs.FreeMemorySized(std::malloc(8), 8);
    EXPECT_EQ(gFreed, 1);
    // Puts the test host back so CountingFree does not stay in the global table for later tests.
    support::InstallVexTestHost();
}

}  // namespace
