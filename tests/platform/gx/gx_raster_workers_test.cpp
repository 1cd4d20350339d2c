// How the raster threads share the frame: which thread's bands meet a
// triangle's rows, and how many threads a run gets by default.

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>

#include "gx/raster_workers.h"

namespace gx {
namespace {

// The band test against walking the rows one by one, as the shader does.
TEST(GxRasterWorkers, BandMeetsRowsAgreesWithTheRowWalk) {
    for (int shift : {0, 3}) {
        for (int count : {1, 2, 3, 4, 7}) {
            for (int top = -20; top < 70; ++top) {
                for (int bottom = top - 1; bottom < top + 45; ++bottom) {
                    for (int band = 0; band < count; ++band) {
                        bool walked = false;
                        for (int y = top; y <= bottom && !walked; ++y) {
                            // Rows above the screen are left to the shader.
                            walked = y < 0 || ((y >> shift) % count) == band;
                        }
                        ASSERT_EQ(BandMeetsRows(top, bottom, shift, count, band), walked)
                            << "rows " << top << ".." << bottom << " shift " << shift << " of "
                            << count << " band " << band;
                    }
                }
            }
        }
    }
}

// A run pinned to fewer cores than the machine has gets as many threads.
TEST(GxRasterWorkers, DefaultFollowsTheCoresTheProcessMayUse) {
    cpu_set_t before;
    CPU_ZERO(&before);
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    int first = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE && first < 0; ++cpu) {
        if (CPU_ISSET(cpu, &before)) {
            first = cpu;
        }
    }
    ASSERT_GE(first, 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    SetRasterThreads(0);
    const int pinned = RasterThreads();
    const int usable = UsableCores();
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(usable, 1);
    EXPECT_EQ(pinned, 1);
    EXPECT_EQ(UsableCores(), CPU_COUNT(&before));
    EXPECT_EQ(RasterThreads(), std::min(CPU_COUNT(&before), kMaxDefaultRasterThreads));
}

}  // namespace
}  // namespace gx
