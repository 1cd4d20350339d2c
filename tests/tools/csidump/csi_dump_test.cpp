// `encore-tool csi dump`: a system block listed entry by entry as the
// registry reads it, and a block the registry would refuse reported, not
// listed.

#include "csi_dump.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "csi_writer.h"

namespace {

namespace fs = std::filesystem;

// Runs the dump command end to end: a block built in memory goes to a temporary file, the command
// reads it from there, and its exit code and two output streams come back as one value to compare.
// The streams are temporary files that the reading helper also closes, so a stream can be read
// only once and a further run needs a new pair. One test compares a whole listing; the other feeds
// cut blocks, an absent path and an unknown subcommand.
struct Output {
    int code = -1;
    std::string out;
    std::string err;
};

// Rewinds first, because the command leaves the position after what it wrote. Closing also deletes
// a file made by std::tmpfile, so the caller must not use the pointer again.
std::string ReadAll(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[512];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    std::fclose(file);
    return text;
}

Output Dump(const std::vector<uint8_t>& block) {
    const fs::path path =
        fs::temp_directory_path() / ("encore-csi-dump-" + std::to_string(::getpid()) + ".csi");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the command opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Output result;
    result.code = csiwriter::RunCsiCommand({"dump", path.string()}, out, err);
    result.out = ReadAll(out);
    result.err = ReadAll(err);
    fs::remove(path);
    return result;
}

TEST(CsiDump, ListsEveryEntryWithItsIdAndTheVariablesInitialValues) {
    // A variable's last number is its initial value and may be negative, as the -7 in the listing
    // shows.
    const std::vector<uint8_t> block =
        csiwriter::WriteCsi(0x1D11, {{"Stop", 1, 0}}, {{"VFX_singe", 10, 0}, {"fe_single", 40, 0}},
                            {{"music_on", 50, 1}, {"announcer_pitch", 51, -7}});
    const Output dumped = Dump(block);
    EXPECT_EQ(dumped.code, 0) << dumped.err;
    EXPECT_EQ(dumped.out,
              "system 0x1D11: 1 functions, 2 classes, 2 variables\n"
              "function 1 Stop\n"
              "class 10 VFX_singe\n"
              "class 40 fe_single\n"
              "variable 50 music_on = 1\n"
              "variable 51 announcer_pitch = -7\n");
    EXPECT_TRUE(dumped.err.empty());
}

TEST(CsiDump, BlocksTheRegistryRefusesAreReportedNotListed) {
    const std::vector<uint8_t> block =
        csiwriter::WriteCsi(0x1D11, {}, {{"VFX_singe", 10, 0}}, {{"music_on", 50, 1}});
    // Cut inside the entry tables, and cut inside the names (the tables
    // whole, a name leaving the block).
    for (const size_t keep : {size_t{8}, size_t{0x28 + 4}, block.size() - 3}) {
        SCOPED_TRACE(keep);
        const Output dumped = Dump(std::vector<uint8_t>(block.begin(), block.begin() + keep));
        EXPECT_EQ(dumped.code, 1);
        EXPECT_FALSE(dumped.err.empty());
    }
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(csiwriter::RunCsiCommand({"dump", "/nonexistent/none.csi"}, out, err), 1);
    EXPECT_NE(ReadAll(err).find("cannot read"), std::string::npos);
    // Read only to close the stream; its text is not checked.
    ReadAll(out);
    out = std::tmpfile();
    err = std::tmpfile();
    EXPECT_EQ(csiwriter::RunCsiCommand({"list"}, out, err), 2);
    ReadAll(out);
    EXPECT_NE(ReadAll(err).find("usage"), std::string::npos);
}

}  // namespace
