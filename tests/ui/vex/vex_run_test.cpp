// "vex run" over the minimal movie: the whole host log of a short session
// (placement, frame actions, an extension call, a button pressed through
// input words, drawing) compared line by line with a committed trace.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/golden_text.h"
#include "support/vex/vex_movies.h"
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

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Compares a run's log with a committed trace (ENCORE_UPDATE_GOLDEN=1
// rewrites it).
void ExpectGolden(const char* name, const std::string& out) {
    support::ExpectGoldenText(fs::path(ENCORE_VEX_GOLDEN_DIR) / name, out);
}

class VexRunTool : public ::testing::Test {
protected:
    void SetUp() override {
        dir =
            fs::temp_directory_path() /
            ("encore_vex_run_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    int Run(const std::vector<std::string>& arguments, std::string& out, std::string& err) {
        std::FILE* o = std::tmpfile();
        std::FILE* e = std::tmpfile();
        const int code = vextool::RunVexRun(arguments, o, e);
        out = ReadAll(o);
        err = ReadAll(e);
        std::fclose(o);
        std::fclose(e);
        return code;
    }

    fs::path dir;
};

TEST_F(VexRunTool, MinimalMovieMatchesItsGoldenTrace) {
    const vexmovie::Images images = support::WriteMovie(support::MinimalMovie());
    WriteFile(dir / "minimal.vex", images.vex);
    WriteFile(dir / "minimal.const", images.constants);
    std::ofstream(dir / "input.txt") << "# pointer onto the button, then press and release\n"
                                        "1 pointer 50 20 0\n"
                                        "2 button 0 0 2\n"
                                        "2 button 0 1 2\n";
    std::string out;
    std::string err;
    ASSERT_EQ(Run({(dir / "minimal.vex").string(), "--frames", "4", "--extension", "Game",
                   "--input", (dir / "input.txt").string(), "--call", "_level0.spinner.stop()@3"},
                  out, err),
              0)
        << err;
    ExpectGolden("minimal_run.txt", out);
}

// The order of clip events through the tool: the spinner's initialise and
// construct actions run as it is placed, before frame 0's actions (the
// extension call, logged with its argument); its onLoad comes on its first
// tick and onEnterFrame only from its second. The level root's handlers are
// set by frame 0's actions, after that tick's load event has gone by, so the
// root answers only onEnterFrame, from the next tick on.
TEST_F(VexRunTool, ClipEventOrderMatchesItsGoldenTrace) {
    vexmovie::Movie movie = support::MinimalMovie();
    std::vector<vexmovie::Control>& frame0 = movie.characters[0].frames[0].controls;
    for (vexmovie::Control& control : frame0) {
        if (control.type == kVexControlPlaceObject && control.place.name == "spinner") {
            control.place.flags |= kVexPlaceHasClipActions;
            auto trace = [](const char* text) {
                return std::string("Push \"") + text + "\"\nTrace\nEnd";
            };
            control.place.clipActions.push_back({0x200, 0, trace("spinner initialize")});
            control.place.clipActions.push_back({0x40000, 0, trace("spinner construct")});
            control.place.clipActions.push_back({0x1, 0, trace("spinner onLoad")});
            control.place.clipActions.push_back({0x2, 0, trace("spinner onEnterFrame")});
        }
    }
    frame0.push_back(
        {kVexControlAction,
         "Push \"this\"\nGetVariable\nPush \"onLoad\"\n"
         "DefineFunction \"\" () loadEnd\nPush \"root onLoad\"\nTrace\nloadEnd:\n"
         "SetMember\n"
         "Push \"this\"\nGetVariable\nPush \"onEnterFrame\"\n"
         "DefineFunction \"\" () enterEnd\nPush \"root onEnterFrame\"\nTrace\nenterEnd:\n"
         "SetMember\nEnd",
         "",
         {},
         0});
    const vexmovie::Images images = support::WriteMovie(movie);
    WriteFile(dir / "clips.vex", images.vex);
    WriteFile(dir / "clips.const", images.constants);
    std::string out;
    std::string err;
    ASSERT_EQ(Run({(dir / "clips.vex").string(), "--frames", "3", "--extension", "Game"}, out, err),
              0)
        << err;
    ExpectGolden("clip_events_run.txt", out);
}

TEST_F(VexRunTool, RefusesBadArgumentsAndInput) {
    std::string out;
    std::string err;
    EXPECT_EQ(Run({}, out, err), 2);
    EXPECT_EQ(Run({"m", "--call", "noParentheses@1"}, out, err), 2);
    EXPECT_EQ(Run({(dir / "absent.vex").string()}, out, err), 1);
    EXPECT_NE(err.find("no movie absent"), std::string::npos) << err;
    std::ofstream(dir / "bad.txt") << "1 wiggle 3 4 5\n";
    EXPECT_EQ(Run({(dir / "absent.vex").string(), "--input", (dir / "bad.txt").string()}, out, err),
              1);
    EXPECT_NE(err.find("bad.txt:1: not an input line"), std::string::npos) << err;
}

}  // namespace
