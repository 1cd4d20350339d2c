// Room, injected results and power cuts of the flash storage.

#include "nand_test_support.h"

namespace {

using host::nand::Operation;
using nand_test::NandMachineTest;
using nand_test::WriteFile;
using testing_support::PatternBytes;

TEST_F(NandMachineTest, CheckAnswersWhatARequestWouldExceed) {
    storage_.Write("prof.pro", std::string(2 * NAND_BLOCK_SIZE, 'p'));  // 2 blocks, 1 entry
    host::nand::Capacity capacity;
    capacity.freeBlocks = 10;
    capacity.freeEntries = 3;
    capacity.homeQuotaBlocks = 8;
    capacity.homeQuotaEntries = 5;
    host::nand::SetCapacity(capacity);
    const int code = Run([] {
        EXPECT_EQ(NANDInit(), NAND_RESULT_OK);
        // Home quota: 6 more blocks, 4 more entries; storage: 10 blocks, 3 entries.
        struct Case {
            uint32_t blocks;
            uint32_t entries;
            uint32_t answer;
        };
        const Case cases[] = {
            {0, 0, 0},
            {6, 3, 0},
            {7, 0, NAND_CHECK_HOME_INSSPACE},
            {11, 0, NAND_CHECK_HOME_INSSPACE | NAND_CHECK_SYS_INSSPACE},
            {0, 4, NAND_CHECK_SYS_INSINODE},
            {0, 5, NAND_CHECK_HOME_INSINODE | NAND_CHECK_SYS_INSINODE},
        };
        for (const Case& c : cases) {
            uint32_t answer = 0xFFFFFFFF;
            EXPECT_EQ(NANDCheck(c.blocks, c.entries, &answer), NAND_RESULT_OK);
            EXPECT_EQ(answer, c.answer) << c.blocks << " blocks, " << c.entries << " entries";
        }
        return 0;
    });
    EXPECT_EQ(code, 0);
}

TEST_F(NandMachineTest, WritesAndCreatesBeyondTheRoomAreRefusedAndChangeNothing) {
    storage_.Write("prof.pro", "old");
    host::nand::Capacity capacity;
    capacity.freeBlocks = 2;
    capacity.freeEntries = 1;
    host::nand::SetCapacity(capacity);
    const int code = Run([] {
        EXPECT_EQ(NANDInit(), NAND_RESULT_OK);
        // The file holds 1 block; 2 more fit, a fourth does not.
        EXPECT_EQ(WriteFile("prof.pro", std::string(4 * NAND_BLOCK_SIZE, 'x')),
                  NAND_RESULT_MAXBLOCKS);
        EXPECT_EQ(NANDCreate("a", 0x34, 0), NAND_RESULT_OK);
        EXPECT_EQ(NANDCreate("b", 0x34, 0), NAND_RESULT_MAXFILES);
        EXPECT_EQ(WriteFile("prof.pro", std::string(3 * NAND_BLOCK_SIZE, 'y')),
                  static_cast<int32_t>(3 * NAND_BLOCK_SIZE));
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(storage_.Read("prof.pro"), std::string(3 * NAND_BLOCK_SIZE, 'y'));
    EXPECT_FALSE(storage_.Exists("b"));
}

// Every result code the game knows, on the second call of an operation: the
// first and third calls go through, the second answers the code and leaves
// the file as it was.
TEST_F(NandMachineTest, EveryInjectedResultOnTheNthWriteLeavesTheFileIntact) {
    const int32_t codes[] = {-1, -2,  -3,  -4,  -5,  -6,  -7,  -8,  -9,  -10,
                             -11, -12, -13, -14, -15, -16, -17, -40, -64, -128};
    for (const int32_t injected : codes) {
        storage_.Write("prof.pro", "0123456789");
        static int32_t code;
        code = injected;
        const int run = Run([] {
            EXPECT_EQ(NANDInit(), NAND_RESULT_OK);
            host::nand::InjectResult(Operation::Write, 2, code);
            NANDFileInfo info{};
            EXPECT_EQ(NANDOpen("prof.pro", &info, NAND_ACCESS_RW), NAND_RESULT_OK);
            EXPECT_EQ(NANDWrite(&info, "ab", 2), 2);
            EXPECT_EQ(NANDWrite(&info, "cd", 2), code);
            EXPECT_EQ(NANDWrite(&info, "ef", 2), 2);
            NANDClose(&info);
            return 0;
        });
        EXPECT_EQ(run, 0) << injected;
        EXPECT_EQ(storage_.Read("prof.pro"), "abef456789") << injected;
    }
}

TEST_F(NandMachineTest, InjectionsReachEveryOperationAndRepeat) {
    storage_.Write("prof.pro", "profile");
    const int code = Run([] {
        host::nand::InjectResult(Operation::Init, 1, NAND_RESULT_FATAL_ERROR);
        EXPECT_EQ(NANDInit(), NAND_RESULT_FATAL_ERROR);
        EXPECT_EQ(NANDInit(), NAND_RESULT_OK);

        using Call = int32_t (*)();
        struct Case {
            Operation operation;
            Call call;
        };
        static NANDFileInfo info;
        const Case cases[] = {
            {Operation::GetHomeDir, [] { char home[NAND_MAX_PATH]; return NANDGetHomeDir(home); }},
            {Operation::GetType, [] { uint8_t type; return NANDGetType("prof.pro", &type); }},
            {Operation::Open, [] { return NANDOpen("prof.pro", &info, NAND_ACCESS_READ); }},
            {Operation::Seek, [] { return NANDSeek(&info, 0, NAND_SEEK_SET); }},
            {Operation::Read,
             [] {
                 char b[4];
                 const int32_t read = NANDRead(&info, b, 4);
                 return read == 4 ? NAND_RESULT_OK : read;
             }},
            {Operation::Close, [] { return NANDClose(&info); }},
            {Operation::Check, [] { uint32_t a; return NANDCheck(1, 1, &a); }},
            {Operation::Create, [] { return NANDCreate("new", 0, 0); }},
            {Operation::Delete, [] { return NANDDelete("new"); }},
        };
        for (const Case& c : cases) {
            // Three busy answers in a row, as a storage that stays busy gives.
            host::nand::InjectResult(c.operation, 1, NAND_RESULT_BUSY, 3);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(c.call(), NAND_RESULT_BUSY) << static_cast<int>(c.operation);
            }
            EXPECT_EQ(c.call(), NAND_RESULT_OK) << static_cast<int>(c.operation);
        }
        // Any operation: the third call from now, whatever it is.
        host::nand::InjectResult(Operation::Any, 3, NAND_RESULT_ECC_CRIT);
        uint8_t type = 0;
        EXPECT_EQ(NANDGetType("prof.pro", &type), NAND_RESULT_OK);
        EXPECT_EQ(NANDOpen("prof.pro", &info, NAND_ACCESS_READ), NAND_RESULT_OK);
        EXPECT_EQ(NANDClose(&info), NAND_RESULT_ECC_CRIT);
        EXPECT_EQ(NANDClose(&info), NAND_RESULT_OK);
        // Cleared injections never fire.
        host::nand::InjectResult(Operation::GetType, 1, NAND_RESULT_CORRUPT);
        host::nand::ClearInjections();
        EXPECT_EQ(NANDGetType("prof.pro", &type), NAND_RESULT_OK);
        return 0;
    });
    EXPECT_EQ(code, 0);
}

TEST_F(NandMachineTest, PowerCutKeepsOnlyPartOfTheWriteAndEndsTheRun) {
    struct Case {
        uint32_t position;
        uint32_t length;
        uint32_t kept;
        size_t expectedSize;
    };
    const Case cases[] = {
        {50, 100, 30, 200},   // inside the file: the rest of the old bytes stay
        {150, 100, 80, 230},  // growing: the file ends after the kept bytes
        {20, 10, 0, 200},     // nothing kept
    };
    const std::string old = PatternBytes(200);
    const std::string incoming = PatternBytes(100, 77);
    for (const Case& c : cases) {
        storage_.Write("chor.bco", old);
        static const Case* current;
        static const std::string* data;
        current = &c;
        data = &incoming;
        const int code = Run([] {
            EXPECT_EQ(NANDInit(), NAND_RESULT_OK);
            NANDFileInfo info{};
            EXPECT_EQ(NANDOpen("chor.bco", &info, NAND_ACCESS_RW), NAND_RESULT_OK);
            host::nand::InjectPowerCut(2, current->kept);
            EXPECT_EQ(NANDWrite(&info, data->data(), 0), 0);  // the first write
            EXPECT_EQ(NANDSeek(&info, static_cast<int32_t>(current->position), NAND_SEEK_SET),
                      static_cast<int32_t>(current->position));
            NANDWrite(&info, data->data(), current->length);
            ADD_FAILURE() << "the power cut returned";
            return 0;
        });
        EXPECT_EQ(code, host::kExitShutdown);
        std::string expected = old;
        expected.resize(c.expectedSize, '\0');
        expected.replace(c.position, c.kept, incoming.substr(0, c.kept));
        const std::string after = storage_.Read("chor.bco");
        EXPECT_EQ(after.size(), c.expectedSize) << c.position;
        EXPECT_EQ(after, expected) << c.position;
    }
    // The next machine finds what the cut left.
    const int code = Run([] {
        EXPECT_EQ(NANDInit(), NAND_RESULT_OK);
        uint8_t type = 0;
        return NANDGetType("chor.bco", &type);
    });
    EXPECT_EQ(code, NAND_RESULT_OK);
}

}  // namespace
