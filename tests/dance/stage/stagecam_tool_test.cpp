// encore-tool's stagecam command: a recipe written to a file and dumped back.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "stagecam_command.h"
#include "support/command_capture.h"
#include "support/temp_folder_test.h"

namespace {

class StageCamToolTest : public support::TempFolderTest {
protected:
    StageCamToolTest() : TempFolderTest("stagecam") {}

    support::CommandResult Run(std::vector<std::string> arguments) {
        return support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
            return stagecam::RunStageCamCommand(arguments, out, err);
        });
    }

    static size_t Count(const std::string& text, const std::string& word) {
        size_t count = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
            ++count;
        }
        return count;
    }
};

TEST_F(StageCamToolTest, WriteThenDump) {
    const std::string recipe = (mFolder / "stage.cam.txt").string();
    const std::string cam = (mFolder / "stage.cam").string();
    std::ofstream(recipe)
        << "intro_duration 3\nintro_camera 1 2 3 4 5 6\nintro_camera 0 0 9 0 0 0\n";
    const support::CommandResult written = Run({"write", recipe, cam});
    ASSERT_EQ(written.code, 0) << written.err;
    EXPECT_NE(written.out.find("15656 bytes"), std::string::npos) << written.out;

    const support::CommandResult dump = Run({"dump", cam});
    ASSERT_EQ(dump.code, 0) << dump.err;
    EXPECT_EQ(Count(dump.out, "single ("), 25u);
    EXPECT_EQ(Count(dump.out, "pair ("), 625u);
    EXPECT_NE(dump.out.find("single (2, 2) pos (0, -600, 300) tgt (0, 0, 0)"), std::string::npos);
    EXPECT_NE(dump.out.find("intro duration 3 s"), std::string::npos);
    EXPECT_NE(dump.out.find("intro cameras 2\n"), std::string::npos);
    EXPECT_NE(dump.out.find("intro 0 pos (1, 2, 3) tgt (4, 5, 6)"), std::string::npos);
}

TEST_F(StageCamToolTest, FailuresSayWhat) {
    const std::string shortFile = (mFolder / "short.cam").string();
    std::ofstream(shortFile) << std::string(100, 'x');
    const std::string badRecipe = (mFolder / "bad.txt").string();
    std::ofstream(badRecipe) << "tilt 3\n";
    const struct {
        std::vector<std::string> arguments;
        int code;
        const char* error;
    } cases[] = {
        {{"dump", shortFile}, 1, "100 bytes is shorter than the camera tables"},
        {{"dump", mFolder.string()}, 1, "is a directory"},
        {{"write", badRecipe, (mFolder / "out.cam").string()}, 1, "line 1"},
        {{"write", badRecipe}, 2, "usage"},
        {{"rotate"}, 2, "usage"},
    };
    for (const auto& c : cases) {
        const support::CommandResult result = Run(c.arguments);
        EXPECT_EQ(result.code, c.code) << c.arguments[0];
        EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
    }
}

}  // namespace
