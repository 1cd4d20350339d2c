// "vex run --natives": a movie's native calls reach the game's own script
// objects, so a script test of the natives has a runner; without the flag
// the same call meets no object and the movie traces "undefined".

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vex_commands.h"
#include "vex_run.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        text.append(buffer, n);
    }
    return text;
}

// Traces Util.FormatVandelScore(12.25) and the kind of that member.
constexpr const char* kSource = R"(movie version 6 period 33 stage 640 480 characters 1
frame
  action {
    Push 12.25, 1, "Util"
    GetVariable
    Push "FormatVandelScore"
    CallMethod
    Trace
    Push "Util"
    GetVariable
    Push "FormatVandelScore"
    GetMember
    TypeOf
    Trace
    Stop
    End
  }
)";

class VexRunNatives : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("encore_vex_run_natives_" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        fs::create_directories(dir);
        std::ofstream(dir / "probe.vexs") << kSource;
        std::string error;
        ASSERT_TRUE(vextool::AssembleFile((dir / "probe.vexs").string(),
                                          (dir / "probe.big").string(), {}, &error))
            << error;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Run(const std::vector<std::string>& extra, int* code) {
        std::vector<std::string> arguments = {(dir / "probe.big").string(), "--frames", "2"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        *code = vextool::RunVexRun(arguments, out, err);
        const std::string text = ReadAll(out) + ReadAll(err);
        std::fclose(out);
        std::fclose(err);
        return text;
    }

    fs::path dir;
};

TEST_F(VexRunNatives, TheGameObjectsAnswerTheMoviesCalls) {
    int code = -1;
    const std::string withNatives = Run({"--natives"}, &code);
    ASSERT_EQ(code, 0) << withNatives;
    EXPECT_NE(withNatives.find("12.3\n"), std::string::npos) << withNatives;
    EXPECT_NE(withNatives.find("function\n"), std::string::npos) << withNatives;

    const std::string without = Run({}, &code);
    ASSERT_EQ(code, 0) << without;
    EXPECT_EQ(without.find("12.3\n"), std::string::npos) << without;
    EXPECT_NE(without.find("undefined\n"), std::string::npos) << without;
}

}  // namespace
