// encore-tool itemdb: the demo disc's item files print; malformed or missing
// input is refused with a message.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "itemdb_command.h"
#include "support/command_capture.h"

namespace {

namespace fs = std::filesystem;

using Result = support::CommandResult;

// Runs the command with the folder as its one argument and collects the exit code and both output
// streams.
Result RunCommand(const std::string& folder) {
    return support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
        return itemdump::RunItemDbCommand({folder}, out, err);
    });
}

TEST(ItemDbCommand, PrintsTheDemoDiscsRecords) {
    const Result result = RunCommand(ENCORE_CONTENT_DIR);
    EXPECT_EQ(0, result.code) << result.err;
    EXPECT_NE(std::string::npos, result.out.find("songs 4\n"));
    // The ids 3, 0, 2 are not in ascending order, so this also pins that records print in a fixed
    // order and not sorted by id. Searching for the whole block checks the count and the lines
    // together.
    EXPECT_NE(std::string::npos,
              result.out.find("stages 3\n  stage 0: id 3\n  stage 1: id 0\n  stage 2: id 2\n"));
    EXPECT_NE(std::string::npos, result.out.find("displacements 2\n  displacement 0: id 0 level 1\n"
                                                 "  displacement 1: id 1 level 2\n"));
    EXPECT_NE(std::string::npos, result.out.find("  song 0: id "));
    EXPECT_NE(std::string::npos, result.out.find("  svm move 0: svm "));
}

TEST(ItemDbCommand, RefusesMalformedAndMissingInput) {
    const fs::path folder = fs::temp_directory_path() / ("itemdump-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The Songs element is well formed by itself; the stray "< >" after it is what breaks the XML,
    // so a good start must not be enough. The temporary stream closes at the end of the statement,
    // before the command reads the file.
    std::ofstream(folder / "Songs.xml") << "<Songs><Song><G_ID>1</G_ID></Song></Songs>\n< >";
    const Result malformed = RunCommand(folder.string());
    EXPECT_EQ(1, malformed.code);
    EXPECT_NE(std::string::npos, malformed.err.find("Songs.xml is malformed"));

    // This subfolder is not created anywhere in the test.
    const Result missing = RunCommand((folder / "nowhere").string());
    EXPECT_EQ(1, missing.code);
    EXPECT_NE(std::string::npos, missing.err.find("is not a folder"));
    fs::remove_all(folder);
}

}  // namespace
