#pragma once

// Shared pieces of the disc tests that run on a machine: a disc of known
// files, a simple timing, and a record of read completions.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "host/disc.h"
#include "host/machine.h"
#include "platform/dvd/temp_tree.h"
#include "rvl/dvd.h"

namespace dvd_test {

struct Completion {
    int32_t result;
    DVDFileInfo* fileInfo;
    OSTime at;
    bool inInterrupt;
};

inline std::vector<Completion>& Completions() {
    static std::vector<Completion> completions;
    return completions;
}

inline void RecordCompletion(int32_t result, DVDFileInfo* fileInfo) {
    Completions().push_back(Completion{result, fileInfo, host::Now(), host::InInterrupt()});
}

// Sleeps the calling thread until virtual time `at`.
inline void SleepUntil(OSTime at) {
    const OSTime now = host::Now();
    if (at > now) {
        OSSleepTicks(at - now);
    }
}

// One tick per byte and a seek of 1,000 ticks: times in the tests are plain sums.
inline host::disc::Timing SimpleTiming() {
    host::disc::Timing timing;
    timing.seekTicks = 1000;
    timing.bytesPerSecond = OS_TIMER_CLOCK;
    timing.coverOpenTicks = OSMillisecondsToTicks(5);
    timing.spinUpTicks = OSMillisecondsToTicks(20);
    return timing;
}

class DiscMachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        disc_.Write("data/blob", testing_support::PatternBytes(100));
        disc_.Write("data/a", testing_support::PatternBytes(4096, 1));
        disc_.Write("data/b", testing_support::PatternBytes(4096, 2));
        disc_.Write("data/c", testing_support::PatternBytes(4096, 3));
        disc_.Write("data/d", testing_support::PatternBytes(4096, 4));
        disc_.Write("data/e", testing_support::PatternBytes(4096, 5));
        host::disc::ResetHostSettings();
        host::disc::SetRoot(disc_.Root().string());
        host::disc::SetTiming(SimpleTiming());
        Completions().clear();
    }
    void TearDown() override { host::disc::ResetHostSettings(); }

    int Run(std::function<int()> body) {
        return host::Run(host::MachineConfig{}, std::move(body));
    }

    testing_support::TempTree disc_;
};

// Opens a disc file by path; false when it is absent.
inline bool Open(const char* path, DVDFileInfo* info) {
    const int32_t entry = DVDConvertPathToEntrynum(path);
    return entry >= 0 && DVDFastOpen(entry, info) == TRUE;
}

}  // namespace dvd_test
