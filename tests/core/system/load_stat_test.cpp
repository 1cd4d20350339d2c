#include "core/system/load_stat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rvl/os.h"
#include "support/machine.h"

namespace {

TEST(LoadStat, CheckpointsAccumulateTimeAndReachTheListenerInOrder) {
    support::RunOnMachine([] {
        std::vector<std::string> labels;
        tLoadStat::setListener(
            [](const char* label, void* user) {
                static_cast<std::vector<std::string>*>(user)->push_back(label);
            },
            &labels);
        tLoadStat::reset();
        EXPECT_EQ(tLoadStat::totalTime, 0);
        OSSleepTicks(1000);
        tLoadStat::printLoadStat("first");
        const int64_t afterFirst = tLoadStat::totalTime;
        EXPECT_GE(afterFirst, 1000);
        OSSleepTicks(500);
        tLoadStat::printLoadStat("");
        tLoadStat::printTotalTime();
        EXPECT_GE(tLoadStat::totalTime, afterFirst + 500);
        EXPECT_EQ(labels, (std::vector<std::string>{"first", ""}));
        tLoadStat::setListener(nullptr, nullptr);
    });
}

}  // namespace
