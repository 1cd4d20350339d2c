// The front-end module's two start-up preloads run once per program run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/system/load_stat.h"
#include "gameflow/modules/cFEModule.h"
#include "support/machine.h"

namespace {

void Record(const char* label, void* user) {
    static_cast<std::vector<std::string>*>(user)->emplace_back(label);
}

void Check() {
    std::vector<std::string> labels;
    tLoadStat::setListener(&Record, &labels);
    // The flags are static and outlive this function, so both are cleared here; a flag left true
    // would make its preload skip its work and the first comparison fail.
    cFEModule::sbFEPreloadAtLegalHasRun = false;
    cFEModule::sbFEPreloadAtStartHasRun = false;

    cFEModule::FEPreloadAtLegal();
    // This has to be a copy: Record goes on appending to labels, and the later checks need the
    // list as the first call left it.
    const std::vector<std::string> first = labels;
    EXPECT_EQ(first, (std::vector<std::string>{"--cFEModule::FEPreloadAtLegal--", "LoadAtFE"}));
    EXPECT_TRUE(cFEModule::sbFEPreloadAtLegalHasRun);
    cFEModule::FEPreloadAtLegal();
    EXPECT_EQ(labels, first) << "a second call does nothing";

    EXPECT_FALSE(cFEModule::sbFEPreloadAtStartHasRun);
    cFEModule::FEPreloadAtStart();
    cFEModule::FEPreloadAtStart();
    EXPECT_TRUE(cFEModule::sbFEPreloadAtStartHasRun);
    EXPECT_EQ(labels, first);
    // The listener holds the address of the local labels, so it is removed before that vector goes
    // away.
    tLoadStat::setListener(nullptr, nullptr);
}

TEST(FEModule, PreloadsRunOncePerRun) {
    support::RunOnMachine([] { Check(); });
}

}  // namespace
