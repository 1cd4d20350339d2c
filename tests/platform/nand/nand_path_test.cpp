#include "nand/nand_path.h"

#include <gtest/gtest.h>

#include "host/nand.h"
#include "rvl/nand.h"

namespace {

using host::nand::ResolvePath;

TEST(NandPath, HomeDirectoryIsAShortAbsoluteStoragePath) {
    const std::string home = host::nand::kHomeDirectory;
    EXPECT_EQ(home.front(), '/');
    EXPECT_LE(home.size(), 40u);
}

TEST(NandPath, MapsPathsIntoTheHomeDirectoryOnly) {
    struct Case {
        const char* path;
        int32_t result;
        std::vector<std::string> names;
    };
    const std::string longPath(NAND_MAX_PATH, 'a');
    const std::string longestPath(NAND_MAX_PATH - 1, 'a');
    const Case cases[] = {
        {"prof.pro", NAND_RESULT_OK, {"prof.pro"}},
        {"/title/00010000/454e4352/data/prof.pro", NAND_RESULT_OK, {"prof.pro"}},
        {"/TITLE/00010000/454E4352/Data\\sub\\prof.pro", NAND_RESULT_OK, {"sub", "prof.pro"}},
        {"\\title\\00010000\\454e4352\\data", NAND_RESULT_OK, {}},
        {"/title/00010000/454e4352/data/", NAND_RESULT_OK, {}},
        {"/title/00010000/00000000/data/prof.pro", NAND_RESULT_ACCESS, {}},
        {"/shared2/sys/SYSCONF", NAND_RESULT_ACCESS, {}},
        {"/", NAND_RESULT_ACCESS, {}},
        {"", NAND_RESULT_INVALID, {}},
        {nullptr, NAND_RESULT_INVALID, {}},
        {longPath.c_str(), NAND_RESULT_INVALID, {}},
        {longestPath.c_str(), NAND_RESULT_OK, {longestPath}},
        {"a/../prof.pro", NAND_RESULT_INVALID, {}},
        {"/title/00010000/454e4352/data/../../x", NAND_RESULT_INVALID, {}},
        {"./prof.pro", NAND_RESULT_INVALID, {}},
        {".encore-prof.pro", NAND_RESULT_INVALID, {}},
    };
    for (const Case& c : cases) {
        const auto resolved = ResolvePath(c.path);
        EXPECT_EQ(resolved.result, c.result) << (c.path ? c.path : "(null)");
        if (c.result == NAND_RESULT_OK) {
            EXPECT_EQ(resolved.names, c.names) << c.path;
        }
    }
}

}  // namespace
