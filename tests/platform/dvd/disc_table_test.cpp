// The disc's table of its own bytes: the parser's refusals, and the drive
// checking every block a read touches on a small disc written with its table.

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "disc_table_writer.h"
#include "dvd/disc_table.h"
#include "dvd_test_support.h"

namespace {

using dvd_test::Completions;
using dvd_test::DiscMachineTest;
using dvd_test::Open;
using dvd_test::RecordCompletion;
using dvd_test::SleepUntil;
using host::disc::kDiscBlockSize;

constexpr OSTime kMilli = OSMillisecondsToTicks(1);

std::vector<uint8_t> Encode(std::vector<disctable::TableFile> files) {
    std::vector<uint8_t> table;
    std::string error;
    EXPECT_TRUE(disctable::EncodeDiscTable(std::move(files), &table, &error)) << error;
    return table;
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(DiscTable, ParsesWhatTheWriterWritesAndFindsFilesByLowerCasePath) {
    const std::string big = testing_support::PatternBytes(2 * kDiscBlockSize + 5, 7);
    const std::vector<uint8_t> bytes =
        Encode({{"data/Big.bin", Bytes(big)}, {"a", Bytes("x")}, {"data/empty", {}}});
    host::disc::DiscTable table;
    std::string error;
    ASSERT_TRUE(table.Parse(bytes, &error)) << error;
    ASSERT_EQ(table.FileCount(), 3u);
    EXPECT_EQ(table.Find("data/Big.bin"), -1) << "keys are lower case";
    const int32_t found = table.Find("data/big.bin");
    ASSERT_GE(found, 0);
    const host::disc::DiscTableFile& file = table.File(static_cast<size_t>(found));
    EXPECT_EQ(file.path, "data/Big.bin");
    EXPECT_EQ(file.length, big.size());
    ASSERT_EQ(file.blocks, 3u);
    const auto* data = reinterpret_cast<const uint8_t*>(big.data());
    EXPECT_EQ(table.BlockHash(file, 0), host::disc::DiscBlockHash(data, kDiscBlockSize));
    EXPECT_EQ(table.BlockHash(file, 2), host::disc::DiscBlockHash(data + 2 * kDiscBlockSize, 5));
    EXPECT_NE(table.BlockHash(file, 0), table.BlockHash(file, 1));
    EXPECT_EQ(table.File(static_cast<size_t>(table.Find("data/empty"))).blocks, 0u);
    EXPECT_EQ(table.Find("data"), -1);
    // The same files in another order give the same bytes.
    EXPECT_EQ(Encode({{"data/empty", {}}, {"a", Bytes("x")}, {"data/Big.bin", Bytes(big)}}), bytes);
}

TEST(DiscTable, TheWriterRefusesOnePathListedTwice) {
    std::vector<uint8_t> table;
    std::string error;
    EXPECT_FALSE(disctable::EncodeDiscTable({{"A/b", {}}, {"a/B", {}}}, &table, &error));
    EXPECT_NE(error.find("one disc path"), std::string::npos) << error;
}

// Big-endian fields laid by hand, for tables the writer never writes.
struct Fields {
    std::vector<uint8_t> bytes;
    Fields& U(uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
        return *this;
    }
    Fields& Text(const std::string& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    Fields& Header(uint64_t count) { return Text("DTBL").U(1, 4).U(kDiscBlockSize, 4).U(count, 4); }
    Fields& File(const std::string& path, uint32_t length, int hashes) {
        U(path.size(), 2).Text(path).U(length, 4);
        for (int i = 0; i < hashes; ++i) {
            U(0x0123456789abcdefull, 8);
        }
        return *this;
    }
};

TEST(DiscTable, RefusesEveryMalformedTableWithAReason) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"other magic", Fields().Text("DTBX").U(1, 4).U(kDiscBlockSize, 4).U(0, 4).bytes},
        {"version 2", Fields().Text("DTBL").U(2, 4).U(kDiscBlockSize, 4).U(0, 4).bytes},
        {"other block size", Fields().Text("DTBL").U(1, 4).U(2048, 4).U(0, 4).bytes},
        {"header cut", Fields().Text("DTBL").U(1, 4).U(kDiscBlockSize, 4).U(0, 2).bytes},
        {"count beyond the bytes", Fields().Header(0xFFFFFFFF).File("a", 1, 1).bytes},
        {"empty path", Fields().Header(1).File("", 1, 1).bytes},
        {"dot-dot name", Fields().Header(1).File("data/../x", 1, 1).bytes},
        {"empty name", Fields().Header(1).File("data//x", 1, 1).bytes},
        {"backslash", Fields().Header(1).File("data\\x", 1, 1).bytes},
        {"out of order", Fields().Header(2).File("b", 1, 1).File("a", 1, 1).bytes},
        {"listed twice by case", Fields().Header(2).File("a", 1, 1).File("A", 1, 1).bytes},
        {"hashes cut short", Fields().Header(1).File("a", kDiscBlockSize + 1, 1).bytes},
        {"path past the end", Fields().Header(1).U(40, 2).Text("abc").bytes},
        {"bytes after the last file", Fields().Header(1).File("a", 1, 1).U(0, 1).bytes},
    };
    for (const Case& c : cases) {
        host::disc::DiscTable table;
        std::string error;
        EXPECT_FALSE(table.Parse(c.bytes, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(table.FileCount(), 0u) << c.name;
    }
    // The hand-laid fields do make a table when nothing is wrong with them.
    host::disc::DiscTable table;
    std::string error;
    EXPECT_TRUE(table.Parse(Fields().Header(2).File("a", 1, 1).File("b/c", 0, 0).bytes, &error))
        << error;
}

// A disc of files over several blocks, with its table written, then
// damaged where a case needs it.
class CheckedDiscTest : public DiscMachineTest {
protected:
    static constexpr uint32_t kBigLength = 5 * kDiscBlockSize + 100;
    static constexpr uint32_t kCutLength = 3 * kDiscBlockSize + 64;

    void SetUp() override {
        DiscMachineTest::SetUp();
        big_ = testing_support::PatternBytes(kBigLength, 9);
        cut_ = testing_support::PatternBytes(kCutLength, 11);
        disc_.Write("data/big", big_);
        disc_.Write("data/cut", cut_);
        std::string error;
        ASSERT_TRUE(disctable::WriteDiscTable(disc_.Root(), &error)) << error;
        ASSERT_TRUE(host::disc::LoadTable(&error)) << error;
    }

    // Changes one byte of a disc file in place.
    void Damage(const char* path, uint32_t at) {
        std::string bytes = disc_.Read(path);
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        disc_.Write(path, bytes);
    }

    std::string big_;
    std::string cut_;
};

// One read on the running machine, waited for; its result.
int32_t ReadAndWait(DVDFileInfo* info, uint8_t* buffer, int32_t length, int32_t offset) {
    Completions().clear();
    std::memset(buffer, 0xEE, static_cast<size_t>(length));
    EXPECT_EQ(DVDReadAsyncPrio(info, buffer, length, offset, RecordCompletion, DVD_PRIO_MEDIUM),
              TRUE);
    SleepUntil(host::Now() + 20 * kMilli);
    EXPECT_EQ(Completions().size(), 1u);
    return Completions().empty() ? 0 : Completions()[0].result;
}

bool Untouched(const uint8_t* buffer, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (buffer[i] != 0xEE) {
            return false;
        }
    }
    return true;
}

alignas(32) uint8_t gBuffer[3 * kDiscBlockSize];

TEST_F(CheckedDiscTest, AChangedBlockFailsEveryReadOfItAndTheOthersRead) {
    Damage("data/big", 2 * kDiscBlockSize + 777);
    static std::string big;
    big = big_;
    testing::internal::CaptureStderr();
    const int code = Run([] {
        DVDInit();
        DVDFileInfo info{};
        EXPECT_TRUE(Open("data/big", &info));
        EXPECT_EQ(info.length, kBigLength);
        // The blocks before and after the changed one read whole.
        EXPECT_EQ(ReadAndWait(&info, gBuffer, 2 * kDiscBlockSize, 0), int32_t{2 * kDiscBlockSize});
        EXPECT_EQ(std::memcmp(gBuffer, big.data(), 2 * kDiscBlockSize), 0);
        EXPECT_EQ(ReadAndWait(&info, gBuffer, 2 * kDiscBlockSize + 128, 3 * kDiscBlockSize),
                  int32_t{2 * kDiscBlockSize + 128});
        EXPECT_EQ(std::memcmp(gBuffer, big.data() + 3 * kDiscBlockSize, 2 * kDiscBlockSize + 100),
                  0);
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
        const uint64_t checked = host::disc::BlocksChecked();
        EXPECT_EQ(checked, 5u);
        // Reading a block again does not check it again.
        EXPECT_EQ(ReadAndWait(&info, gBuffer, 64, kDiscBlockSize + 32), 64);
        EXPECT_EQ(host::disc::BlocksChecked(), checked);

        // Any read touching the changed block fails, hands over nothing and
        // leaves the drive asking for a retry: a read of 32 bytes inside it,
        // and one across it from the block before, after each recovery.
        EXPECT_EQ(ReadAndWait(&info, gBuffer, 32, 2 * kDiscBlockSize + 1024),
                  DVD_RESULT_FATAL_ERROR);
        EXPECT_TRUE(Untouched(gBuffer, 32));
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_RETRY);
        SleepUntil(host::Now() + 1000 * kMilli);
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_RETRY) << "until the run ends";
        host::disc::ClearStatus();
        SleepUntil(host::Now() + kMilli);
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
        EXPECT_EQ(ReadAndWait(&info, gBuffer, 3 * kDiscBlockSize, kDiscBlockSize),
                  DVD_RESULT_FATAL_ERROR);
        EXPECT_TRUE(Untouched(gBuffer, 3 * kDiscBlockSize));
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_RETRY);
        // The cover opened and closed: the block is still damaged.
        host::disc::ClearStatus();
        host::disc::OpenCover(host::Now());
        host::disc::CloseCover(host::Now() + 10 * kMilli);
        SleepUntil(host::Now() + 40 * kMilli);
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
        EXPECT_EQ(ReadAndWait(&info, gBuffer, 32, 2 * kDiscBlockSize), DVD_RESULT_FATAL_ERROR);
        EXPECT_TRUE(Untouched(gBuffer, 32));
        EXPECT_EQ(host::disc::BlocksChecked(), checked + 1) << "the damaged block hashed once";
        // The other blocks still read once the error is cleared.
        host::disc::ClearStatus();
        EXPECT_EQ(ReadAndWait(&info, gBuffer, 32, 4 * kDiscBlockSize), 32);
        EXPECT_EQ(std::memcmp(gBuffer, big.data() + 4 * kDiscBlockSize, 32), 0);
        return 0;
    });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(said,
              "encore: disc: data/big: block 2 does not match the disc's table; the read fails\n")
        << "one line for the block, however often it is read";
}

TEST_F(CheckedDiscTest, ACutFileReadsUpToItsFirstLostBlockWhichFails) {
    std::filesystem::resize_file(disc_.Path("data/cut"), kDiscBlockSize + 500);
    static std::string cut;
    cut = cut_;
    testing::internal::CaptureStderr();
    const int code = Run([] {
        DVDInit();
        DVDFileInfo info{};
        EXPECT_TRUE(Open("data/cut", &info));
        EXPECT_EQ(info.length, kCutLength) << "the table's length";
        EXPECT_EQ(ReadAndWait(&info, gBuffer, kDiscBlockSize, 0), int32_t{kDiscBlockSize});
        EXPECT_EQ(std::memcmp(gBuffer, cut.data(), kDiscBlockSize), 0);
        // The partly kept block and the wholly lost ones after it fail.
        for (uint32_t block = 1; block <= 3; ++block) {
            EXPECT_EQ(ReadAndWait(&info, gBuffer, 64, block * kDiscBlockSize),
                      DVD_RESULT_FATAL_ERROR)
                << block;
            EXPECT_TRUE(Untouched(gBuffer, 64)) << block;
            EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_RETRY) << block;
            host::disc::ClearStatus();
        }
        return 0;
    });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0);
    EXPECT_NE(said.find("data/cut: block 1 does not match"), std::string::npos) << said;
    EXPECT_NE(said.find("data/cut: block 3 does not match"), std::string::npos) << said;
}

TEST_F(CheckedDiscTest, TheTableIsNoDiscFileAndFilesItDoesNotListReadUnchecked) {
    // Written after the table: the table does not list it.
    disc_.Write("data/late", testing_support::PatternBytes(4096, 13));
    // A file the table lists but the disc lacks is not on the disc.
    std::filesystem::remove(disc_.Path("data/a"));
    const int code = Run([] {
        DVDInit();
        EXPECT_EQ(DVDConvertPathToEntrynum(host::disc::kDiscTableName), -1);
        EXPECT_EQ(DVDConvertPathToEntrynum("data/a"), -1);
        DVDFileInfo info{};
        EXPECT_TRUE(Open("data/late", &info));
        EXPECT_EQ(ReadAndWait(&info, gBuffer, 4096, 0), 4096);
        EXPECT_EQ(host::disc::BlocksChecked(), 0u);
        EXPECT_TRUE(Open("data/b", &info));
        EXPECT_EQ(ReadAndWait(&info, gBuffer, 4096, 0), 4096);
        EXPECT_EQ(host::disc::BlocksChecked(), 1u);
        return 0;
    });
    EXPECT_EQ(code, 0);
}

TEST_F(DiscMachineTest, ADiscWithoutItsTableReadsWhatItsFilesHold) {
    // The fixture's disc has no table: a file changed on it reads as it is.
    disc_.Write("data/a", std::string(4096, 'z'));
    const int code = Run([] {
        DVDInit();
        DVDFileInfo info{};
        EXPECT_TRUE(Open("data/a", &info));
        EXPECT_EQ(ReadAndWait(&info, gBuffer, 4096, 0), 4096);
        EXPECT_EQ(gBuffer[0], 'z');
        EXPECT_EQ(gBuffer[4095], 'z');
        EXPECT_EQ(host::disc::BlocksChecked(), 0u);
        return 0;
    });
    EXPECT_EQ(code, 0);
}

TEST_F(DiscMachineTest, ATableThatDoesNotParseIsRefusedAndStopsTheDrive) {
    disc_.Write(host::disc::kDiscTableName, "DTBL and then nothing a table holds");
    std::string error;
    EXPECT_FALSE(host::disc::LoadTable(&error));
    EXPECT_NE(error.find(".disctable does not parse"), std::string::npos) << error;
    testing::internal::CaptureStderr();
    const int code = Run([] {
        DVDInit();
        ADD_FAILURE() << "the drive started on a disc whose table does not parse";
        return 0;
    });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, host::kExitHostError);
    EXPECT_NE(said.find(".disctable does not parse"), std::string::npos) << said;
}

}  // namespace
