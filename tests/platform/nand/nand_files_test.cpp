// File operations of the flash storage on a running machine.

#include <sys/stat.h>

#include <cstring>

#include "nand_test_support.h"

namespace {

using nand_test::HomePath;
using nand_test::NandMachineTest;
using nand_test::WriteFile;
using testing_support::PatternBytes;

TEST_F(NandMachineTest, CreateWriteSeekReadDeleteKeepExactBytes) {
    static const std::string bytes = PatternBytes(32768);
    const int code = Run([] {
        EXPECT_EQ(NANDInit(), NAND_RESULT_OK);
        const std::string path = HomePath("prof.pro");
        EXPECT_EQ(NANDCreate("prof.pro", 0x34, 0), NAND_RESULT_OK);  // relative to home
        uint8_t type = 0;
        EXPECT_EQ(NANDGetType(path.c_str(), &type), NAND_RESULT_OK);
        EXPECT_EQ(type, NAND_TYPE_FILE);

        NANDFileInfo info{};
        EXPECT_EQ(NANDOpen(path.c_str(), &info, NAND_ACCESS_RW), NAND_RESULT_OK);
        EXPECT_EQ(NANDWrite(&info, bytes.data(), 32768), 32768);
        EXPECT_EQ(NANDSeek(&info, 4, NAND_SEEK_SET), 4);
        alignas(32) uint8_t read[64] = {};
        EXPECT_EQ(NANDRead(&info, read, 10), 10);
        EXPECT_EQ(std::memcmp(read, bytes.data() + 4, 10), 0);
        EXPECT_EQ(NANDSeek(&info, 6, NAND_SEEK_CUR), 20);
        EXPECT_EQ(NANDSeek(&info, -8, NAND_SEEK_END), 32760);
        EXPECT_EQ(NANDRead(&info, read, 64), 8);  // short at the end
        EXPECT_EQ(NANDRead(&info, read, 64), 0);
        EXPECT_EQ(NANDSeek(&info, 1, NAND_SEEK_END), NAND_RESULT_INVALID);
        EXPECT_EQ(NANDSeek(&info, -1, NAND_SEEK_SET), NAND_RESULT_INVALID);
        EXPECT_EQ(NANDSeek(&info, 0, 7), NAND_RESULT_INVALID);
        // Overwriting the middle keeps the size.
        EXPECT_EQ(NANDSeek(&info, 100, NAND_SEEK_SET), 100);
        EXPECT_EQ(NANDWrite(&info, "ABCD", 4), 4);
        EXPECT_EQ(NANDClose(&info), NAND_RESULT_OK);
        EXPECT_EQ(NANDClose(&info), NAND_RESULT_INVALID);
        return 0;
    });
    EXPECT_EQ(code, 0);
    std::string expected = bytes;
    expected.replace(100, 4, "ABCD");
    EXPECT_EQ(storage_.Read("prof.pro"), expected);
}

TEST_F(NandMachineTest, ResultCodesOfRefusedOperations) {
    storage_.Write("prof.pro", "profile");
    storage_.MakeDirectory("sub");
    const int code = Run([] {
        EXPECT_EQ(NANDInit(), NAND_RESULT_OK);
        NANDFileInfo open{};
        EXPECT_EQ(NANDOpen("prof.pro", &open, NAND_ACCESS_READ), NAND_RESULT_OK);
        NANDFileInfo writeOnly{};
        EXPECT_EQ(NANDOpen("prof.pro", &writeOnly, NAND_ACCESS_WRITE), NAND_RESULT_OK);
        uint8_t type = 0;
        NANDFileInfo info{};
        char buffer[16];
        struct Case {
            const char* what;
            int32_t result;
            int32_t expected;
        };
        const Case cases[] = {
            {"create existing", NANDCreate("prof.pro", 0x34, 0), NAND_RESULT_EXISTS},
            {"create existing in other case", NANDCreate("PROF.PRO", 0x34, 0), NAND_RESULT_EXISTS},
            {"create a directory's name", NANDCreate("sub", 0x34, 0), NAND_RESULT_EXISTS},
            {"create in a missing directory", NANDCreate("none/x", 0x34, 0), NAND_RESULT_NOEXISTS},
            {"create outside home", NANDCreate("/tmp/x", 0x34, 0), NAND_RESULT_ACCESS},
            {"type of missing", NANDGetType("chor.bco", &type), NAND_RESULT_NOEXISTS},
            {"type of the home directory", NANDGetType("/title/00010000/454e4352/data", &type),
             NAND_RESULT_OK},
            {"open missing", NANDOpen("chor.bco", &info, NAND_ACCESS_READ), NAND_RESULT_NOEXISTS},
            {"open a directory", NANDOpen("sub", &info, NAND_ACCESS_READ), NAND_RESULT_ACCESS},
            {"open with no access", NANDOpen("prof.pro", &info, 0), NAND_RESULT_INVALID},
            {"open climbing", NANDOpen("../prof.pro", &info, 1), NAND_RESULT_INVALID},
            {"read a write-only file", NANDRead(&writeOnly, buffer, 4), NAND_RESULT_ACCESS},
            {"write a read-only file", NANDWrite(&open, "x", 1), NAND_RESULT_ACCESS},
            {"delete an open file", NANDDelete("prof.pro"), NAND_RESULT_OPENFD},
            {"delete missing", NANDDelete("chor.bco"), NAND_RESULT_NOEXISTS},
            {"delete the home directory", NANDDelete("/title/00010000/454e4352/data"),
             NAND_RESULT_ACCESS},
            {"check with no answer", NANDCheck(1, 1, nullptr), NAND_RESULT_INVALID},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(c.result, c.expected) << c.what;
        }
        EXPECT_EQ(NANDGetType("sub", &type), NAND_RESULT_OK);
        EXPECT_EQ(type, NAND_TYPE_DIR);
        info.fd = 99;
        EXPECT_EQ(NANDRead(&info, buffer, 1), NAND_RESULT_INVALID);
        info.fd = -1;
        EXPECT_EQ(NANDClose(&info), NAND_RESULT_INVALID);
        NANDClose(&open);
        NANDClose(&writeOnly);
        EXPECT_EQ(NANDDelete("PROF.pro"), NAND_RESULT_OK);
        EXPECT_EQ(NANDDelete("sub"), NAND_RESULT_OK);
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(storage_.Exists("prof.pro"));
    EXPECT_FALSE(storage_.Exists("sub"));
}

TEST_F(NandMachineTest, TooManyOpenFilesAndANonEmptyDirectory) {
    storage_.Write("prof.pro", "p");
    storage_.Write("sub/inner", "i");
    const int code = Run([] {
        EXPECT_EQ(NANDInit(), NAND_RESULT_OK);
        NANDFileInfo files[17];
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(NANDOpen("prof.pro", &files[i], NAND_ACCESS_READ), NAND_RESULT_OK) << i;
        }
        EXPECT_EQ(NANDOpen("prof.pro", &files[16], NAND_ACCESS_READ), NAND_RESULT_MAXFD);
        EXPECT_EQ(NANDClose(&files[3]), NAND_RESULT_OK);
        EXPECT_EQ(NANDOpen("prof.pro", &files[16], NAND_ACCESS_READ), NAND_RESULT_OK);
        EXPECT_EQ(NANDDelete("sub"), NAND_RESULT_NOTEMPTY);
        return 0;
    });
    EXPECT_EQ(code, 0);
}

TEST_F(NandMachineTest, NamesMatchWithoutCaseAndKeepTheHostSpelling) {
    storage_.Write("Prof.Pro", "old!");
    const int code = Run([] {
        EXPECT_EQ(NANDInit(), NAND_RESULT_OK);
        EXPECT_EQ(WriteFile(HomePath("prof.pro").c_str(), "new!"), 4);
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(storage_.Read("Prof.Pro"), "new!");
    EXPECT_FALSE(storage_.Exists("prof.pro"));
}

TEST_F(NandMachineTest, LinksOutOfTheStorageAreNeitherReadNorReplaced) {
    testing_support::TempTree outside;
    outside.Write("secret", "host data");
    std::filesystem::create_symlink(outside.Path("secret"), storage_.Path("evil"));
    const int code = Run([] {
        EXPECT_EQ(NANDInit(), NAND_RESULT_OK);
        uint8_t type = 0;
        NANDFileInfo info{};
        EXPECT_EQ(NANDGetType("evil", &type), NAND_RESULT_NOEXISTS);
        EXPECT_EQ(NANDOpen("evil", &info, NAND_ACCESS_RW), NAND_RESULT_NOEXISTS);
        EXPECT_EQ(NANDCreate("evil", 0x34, 0), NAND_RESULT_ACCESS);
        EXPECT_EQ(NANDDelete("evil"), NAND_RESULT_NOEXISTS);
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(outside.Read("secret"), "host data");
    EXPECT_TRUE(storage_.Exists("evil"));
}

TEST_F(NandMachineTest, InitCreatesTheDirectoryAndClearsLeftoverTemporaryFiles) {
    host::nand::SetRoot(storage_.Path("deep/nand").string());
    storage_.Write("deep/nand/.encore-prof.pro", "half-written");
    const int code = Run([] {
        EXPECT_EQ(NANDInit(), NAND_RESULT_OK);
        uint8_t type = 0;
        EXPECT_EQ(NANDGetType(".encore-prof.pro", &type), NAND_RESULT_INVALID);
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(storage_.Exists("deep/nand/.encore-prof.pro"));
}

TEST_F(NandMachineTest, UnusableDirectoryFailsInitAndLaterCallsAreMisuse) {
    storage_.Write("not-a-directory", "x");
    host::nand::SetRoot(storage_.Path("not-a-directory").string());
    EXPECT_EQ(Run([] { return NANDInit() == NAND_RESULT_FATAL_ERROR ? 0 : 1; }), 0);
    EXPECT_EQ(Run([] {
                  NANDInit();
                  uint8_t type = 0;
                  return NANDGetType("prof.pro", &type);
              }),
              host::kExitHostError);
}

}  // namespace
