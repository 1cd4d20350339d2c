// The disc driver's transfers: every platform read aligned, unaligned heads
// and tails through the bounce buffer, failed reads retried once after the
// drive recovers.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/files/filesys/Handle.h"
#include "core/files/filesys/Manager.h"
#include "core/files/filesys/WiiDvdFileDeviceDriver.h"
#include "files_fixture.h"
#include "host/disc.h"
#include "rvl/os.h"

namespace {

using qz::core::filesys::WiiDvdFileDeviceDriver;
using Transfer = WiiDvdFileDeviceDriver::Transfer;

struct Recorded {
    uint32_t length;
    uint32_t offset;
    bool bounced;
    bool operator==(const Recorded&) const = default;
};

void Record(const Transfer& transfer, void* user) {
    static_cast<std::vector<Recorded>*>(user)->push_back(
        {transfer.mLength, transfer.mOffset, transfer.mBounced});
}

struct ReadCase {
    const char* what;
    uint32_t offset;
    uint32_t count;
    uint32_t addressMod32;  // the destination's address modulo 32
    std::vector<Recorded> transfers;
};

TEST(DiscDriver, TransfersAreAlignedAndUnalignedPartsBounce) {
    const std::vector<ReadCase> cases = {
        {"10 bytes at 40", 40, 10, 0, {{32, 32, true}}},
        {"100 bytes at 20", 20, 100, 0, {{32, 0, true}, {96, 32, true}}},
        {"65,536 aligned", 0, 65536, 0, {{65536, 0, false}}},
        {"40,000 into an address of 16 mod 32",
         0,
         40000,
         16,
         {{16384, 0, true}, {16384, 16384, true}, {7232, 32768, true}}},
        {"head, aligned middle and tail",
         8,
         1000,
         8,
         {{32, 0, true}, {960, 32, false}, {32, 992, true}}},
        {"past the end is cut to the end", 99990, 100, 0, {{32, 99968, true}}},
    };
    const std::vector<uint8_t> content = filestest::Pattern(100000, 3);
    filestest::DiscDirectory disc;
    disc.Write("data/file.bin", content);
    filestest::CountingAllocator allocator;
    filestest::RunWithFileSystem(disc, allocator, [&] {
        WiiDvdFileDeviceDriver& driver = qz::core::filesys::gDeviceDriverImpl;
        driver.Init();
        void* file = driver.Open("dvd:/data/file.bin", 0, nullptr);
        ASSERT_NE(file, nullptr);
        for (const ReadCase& test : cases) {
            SCOPED_TRACE(test.what);
            std::vector<uint8_t> storage(test.count + 64, 0xEE);
            uint8_t* aligned = reinterpret_cast<uint8_t*>(
                (reinterpret_cast<uintptr_t>(storage.data()) + 31) & ~uintptr_t{31});
            uint8_t* destination = aligned + test.addressMod32;
            std::vector<Recorded> seen;
            WiiDvdFileDeviceDriver::SetTransferObserver(&Record, &seen);
            driver.Seek(file, test.offset, 0, nullptr, nullptr);
            const unsigned read = driver.Read(file, destination, test.count, nullptr, nullptr);
            WiiDvdFileDeviceDriver::SetTransferObserver(nullptr, nullptr);
            const uint32_t expected = std::min<uint32_t>(test.count, 100000 - test.offset);
            EXPECT_EQ(read, expected);
            EXPECT_EQ(seen, test.transfers);
            EXPECT_EQ(std::memcmp(destination, content.data() + test.offset, expected), 0);
            EXPECT_EQ(destination[expected], 0xEE) << "nothing written past the request";
        }
        driver.Seek(file, 100000, 0, nullptr, nullptr);
        uint8_t byte = 0;
        EXPECT_EQ(driver.Read(file, &byte, 1, nullptr, nullptr), 0u) << "at the end";
        driver.Close(file);
    });
    EXPECT_EQ(allocator.Live(), 0);
}

TEST(DiscDriver, PathsWithOrWithoutTheDevicePrefixReachTheSameFile) {
    filestest::DiscDirectory disc;
    disc.Write("data/x.txt", "x");
    filestest::CountingAllocator allocator;
    filestest::RunWithFileSystem(disc, allocator, [&] {
        WiiDvdFileDeviceDriver& driver = qz::core::filesys::gDeviceDriverImpl;
        driver.Init();
        for (const char* path :
             {"dvd:/data/x.txt", "/data/x.txt", "DVD:\\data\\X.TXT", "data/x.txt"}) {
            SCOPED_TRACE(path);
            void* file = driver.Open(path, 0, nullptr);
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(driver.GetSize(file), 1u);
            driver.Close(file);
        }
        EXPECT_EQ(driver.Open("dvd:/data/missing.txt", 0, nullptr), nullptr);
        const std::string longPath = "dvd:/" + std::string(300, 'a');
        EXPECT_EQ(driver.Open(longPath.c_str(), 0, nullptr), nullptr) << "over-long path refused";
    });
}

TEST(DiscDriver, AFailedReadIsRetriedAfterRecoveryAndAPersistentOneReportsAShortCount) {
    const std::vector<uint8_t> content = filestest::Pattern(70000, 9);
    filestest::DiscDirectory disc;
    disc.Write("f.bin", content);
    filestest::CountingAllocator allocator;
    filestest::RunWithFileSystem(disc, allocator, [&] {
        WiiDvdFileDeviceDriver& driver = qz::core::filesys::gDeviceDriverImpl;
        driver.Init();
        void* file = driver.Open("f.bin", 0, nullptr);
        ASSERT_NE(file, nullptr);
        alignas(32) static uint8_t buffer[70016];

        // One failure, the drive in "retry" for 300 ms: the read is issued again.
        host::disc::InjectReadFailure(
            {OSGetTime(), "", DVD_STATE_RETRY, OSMillisecondsToTicks(300)});
        std::vector<Recorded> seen;
        WiiDvdFileDeviceDriver::SetTransferObserver(&Record, &seen);
        const OSTime start = OSGetTime();
        EXPECT_EQ(driver.Read(file, buffer, 65536, nullptr, nullptr), 65536u);
        EXPECT_GE(OSGetTime() - start, OSMillisecondsToTicks(300)) << "waited for the drive";
        EXPECT_EQ(seen.size(), 2u);
        EXPECT_EQ(std::memcmp(buffer, content.data(), 65536), 0);

        // The head succeeds, then the middle fails twice: only the head counts.
        seen.clear();
        driver.Seek(file, 16, 0, nullptr, nullptr);
        host::disc::InjectReadFailure({OSGetTime() + OSMillisecondsToTicks(1), "", DVD_STATE_RETRY,
                                       OSMillisecondsToTicks(100)});
        host::disc::InjectReadFailure({OSGetTime() + OSMillisecondsToTicks(1), "", DVD_STATE_RETRY,
                                       OSMillisecondsToTicks(100)});
        const unsigned read = driver.Read(file, buffer, 4000, nullptr, nullptr);
        WiiDvdFileDeviceDriver::SetTransferObserver(nullptr, nullptr);
        EXPECT_EQ(read, 16u) << "the head was delivered before the failures";
        EXPECT_EQ(std::memcmp(buffer, content.data() + 16, read), 0);
        driver.Close(file);
    });
}

}  // namespace
