// Reads on a running machine: data, alignment rules, priorities and timing.

#include <cstring>

#include "dvd_test_support.h"

namespace {

using dvd_test::Completions;
using dvd_test::DiscMachineTest;
using dvd_test::Open;
using dvd_test::RecordCompletion;
using dvd_test::SleepUntil;

TEST_F(DiscMachineTest, OpensByPathAndRefusesDirectoriesAndMissingFiles) {
    const int code = Run([] {
        DVDInit();
        DVDFileInfo info{};
        EXPECT_FALSE(Open("data/../data/blob", &info));
        EXPECT_TRUE(Open("\\DATA\\Blob", &info));
        EXPECT_EQ(info.length, 100u);
        EXPECT_EQ(DVDConvertPathToEntrynum("data/nothing"), -1);
        EXPECT_EQ(DVDConvertPathToEntrynum(nullptr), -1);
        EXPECT_EQ(DVDFastOpen(DVDConvertPathToEntrynum("/data"), &info), FALSE);
        EXPECT_EQ(DVDFastOpen(-1, &info), FALSE);
        EXPECT_EQ(DVDFastOpen(100000, &info), FALSE);
        return 0;
    });
    EXPECT_EQ(code, 0);
}

TEST_F(DiscMachineTest, ReadDeliversBytesAndZeroesPastTheEndInInterruptContext) {
    const int code = Run([] {
        DVDInit();
        DVDFileInfo info{};
        EXPECT_TRUE(Open("data/blob", &info));
        alignas(32) static uint8_t whole[128];
        alignas(32) static uint8_t tail[32];
        std::memset(whole, 0xEE, sizeof(whole));
        std::memset(tail, 0xEE, sizeof(tail));
        EXPECT_EQ(DVDReadAsyncPrio(&info, whole, 128, 0, RecordCompletion, DVD_PRIO_MEDIUM), TRUE);
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_BUSY);
        SleepUntil(host::Now() + 100000);
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
        EXPECT_EQ(DVDReadAsyncPrio(&info, tail, 32, 96, RecordCompletion, DVD_PRIO_MEDIUM), TRUE);
        SleepUntil(host::Now() + 100000);

        const std::string pattern = testing_support::PatternBytes(100);
        EXPECT_EQ(std::memcmp(whole, pattern.data(), 100), 0);
        for (int i = 100; i < 128; ++i) {
            EXPECT_EQ(whole[i], 0) << i;
        }
        EXPECT_EQ(std::memcmp(tail, pattern.data() + 96, 4), 0);
        for (int i = 4; i < 32; ++i) {
            EXPECT_EQ(tail[i], 0) << i;
        }
        return 0;
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(Completions().size(), 2u);
    EXPECT_EQ(Completions()[0].result, 128);
    EXPECT_EQ(Completions()[1].result, 32);
    EXPECT_TRUE(Completions()[0].inInterrupt);
}

TEST_F(DiscMachineTest, MisusedReadsEndTheRunLoudly) {
    struct Case {
        const char* what;
        size_t addressOffset;
        int32_t length;
        int32_t offset;
    };
    const Case cases[] = {
        {"unaligned address", 16, 32, 0},
        {"unaligned length", 0, 48, 0},
        {"unaligned offset", 0, 32, 16},
        {"negative length", 0, -32, 0},
        {"negative offset", 0, 32, -32},
        {"past the padded end", 0, 160, 0},
        {"starting at the padded end", 0, 32, 128},
    };
    for (const Case& c : cases) {
        const int code = Run([&c] {
            DVDInit();
            DVDFileInfo info{};
            EXPECT_TRUE(Open("data/blob", &info));
            alignas(32) static uint8_t buffer[512];
            DVDReadAsyncPrio(&info, buffer + c.addressOffset, c.length, c.offset,
                             RecordCompletion, DVD_PRIO_MEDIUM);
            return 0;
        });
        EXPECT_EQ(code, host::kExitHostError) << c.what;
    }
}

TEST_F(DiscMachineTest, MisusedDriveEndsTheRunLoudly) {
    const std::function<int()> bodies[] = {
        [] {  // no DVDInit
            return DVDConvertPathToEntrynum("data/blob");
        },
        [] {  // a file that was closed
            DVDInit();
            DVDFileInfo info{};
            Open("data/blob", &info);
            DVDClose(&info);
            alignas(32) static uint8_t buffer[32];
            DVDReadAsyncPrio(&info, buffer, 32, 0, nullptr, DVD_PRIO_MEDIUM);
            return 0;
        },
        [] {  // a second read on a file whose first has not completed
            DVDInit();
            DVDFileInfo info{};
            Open("data/blob", &info);
            alignas(32) static uint8_t buffer[64];
            DVDReadAsyncPrio(&info, buffer, 32, 0, nullptr, DVD_PRIO_MEDIUM);
            DVDReadAsyncPrio(&info, buffer + 32, 32, 32, nullptr, DVD_PRIO_MEDIUM);
            return 0;
        },
    };
    for (const auto& body : bodies) {
        EXPECT_EQ(Run(body), host::kExitHostError);
    }
}

TEST_F(DiscMachineTest, QueuedReadsCompleteMostUrgentFirstThenInIssueOrder) {
    static DVDFileInfo files[5];
    const int code = Run([] {
        DVDInit();
        const char* paths[] = {"data/a", "data/b", "data/c", "data/d", "data/e"};
        const int32_t priorities[] = {DVD_PRIO_LOW, DVD_PRIO_MEDIUM, DVD_PRIO_HIGHEST,
                                      DVD_PRIO_MEDIUM, DVD_PRIO_HIGH};
        alignas(32) static uint8_t buffers[5][64];
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(Open(paths[i], &files[i]));
        }
        // The first read starts at once on the idle drive; the others queue.
        for (int i = 0; i < 5; ++i) {
            DVDReadAsyncPrio(&files[i], buffers[i], 64, 0, RecordCompletion, priorities[i]);
        }
        SleepUntil(host::Now() + 100000);
        return 0;
    });
    EXPECT_EQ(code, 0);
    const int expectedOrder[] = {0, 2, 4, 1, 3};
    ASSERT_EQ(Completions().size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Completions()[i].fileInfo, &files[expectedOrder[i]]) << i;
        EXPECT_EQ(Completions()[i].result, 64);
    }
    for (int i = 1; i < 5; ++i) {
        EXPECT_GT(Completions()[i].at, Completions()[i - 1].at);
    }
}

TEST_F(DiscMachineTest, ReadTimeIsASeekUnlessContiguousPlusTheTransfer) {
    static OSTime issued[3];
    const int code = Run([] {
        DVDInit();
        DVDFileInfo info{};
        EXPECT_TRUE(Open("data/a", &info));
        alignas(32) static uint8_t buffer[4096];
        DVDReadAsyncPrio(&info, buffer, 64, 0, RecordCompletion, DVD_PRIO_MEDIUM);
        issued[0] = host::Now();
        SleepUntil(host::Now() + 10000);
        DVDReadAsyncPrio(&info, buffer, 256, 64, RecordCompletion, DVD_PRIO_MEDIUM);
        issued[1] = host::Now();
        SleepUntil(host::Now() + 10000);
        DVDReadAsyncPrio(&info, buffer, 32, 1024, RecordCompletion, DVD_PRIO_MEDIUM);
        issued[2] = host::Now();
        SleepUntil(host::Now() + 10000);
        return 0;
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(Completions().size(), 3u);
    EXPECT_EQ(Completions()[0].at, issued[0] + 1000 + 64);  // first read seeks
    EXPECT_EQ(Completions()[1].at, issued[1] + 256);        // continues where it ended
    EXPECT_EQ(Completions()[2].at, issued[2] + 1000 + 32);  // jumps ahead
}

TEST_F(DiscMachineTest, CloseDropsTheReadInFlightWithoutItsCallback) {
    const int code = Run([] {
        DVDInit();
        DVDFileInfo first{};
        DVDFileInfo second{};
        EXPECT_TRUE(Open("data/a", &first));
        EXPECT_TRUE(Open("data/b", &second));
        alignas(32) static uint8_t buffers[2][4096];
        std::memset(buffers, 0xEE, sizeof(buffers));
        DVDReadAsyncPrio(&first, buffers[0], 4096, 0, RecordCompletion, DVD_PRIO_MEDIUM);
        DVDReadAsyncPrio(&second, buffers[1], 4096, 0, RecordCompletion, DVD_PRIO_MEDIUM);
        EXPECT_EQ(DVDClose(&first), TRUE);
        SleepUntil(host::Now() + 100000);
        EXPECT_EQ(buffers[0][0], 0xEE);  // nothing was written for the closed file
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
        return 0;
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(Completions().size(), 1u);
    EXPECT_EQ(Completions()[0].result, 4096);
}

}  // namespace
