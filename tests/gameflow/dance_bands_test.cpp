// The trial's dance round danced by the scripted dancer, headless, on the
// demo disc, as `encore-tool playergen` writes it: a first run of the
// session up to the song's start gives the time the dancer's script is timed
// to, then one run with the good script and one with the sloppy script each
// write the round's result with `--results`.
//
// The bands: the good dancer (who also flourishes for the star that lets the
// choreography's combo reach the target, charges it and performs it) at
// least 75 %, the sloppy one at least 15 points below the good one. The
// still dancer's band, 0 %, is checked by the trial run test, whose first run
// dances nothing. A result outside its band is a fault in the scorer, the
// classifier or the script, not a reason to move the band.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "demo_disc.h"
#include "game_run.h"

namespace {

namespace fs = std::filesystem;
using gameflow_test::MusicStartMs;
using gameflow_test::ReadText;
using gameflow_test::ResultPercent;

constexpr int kDanceSong = 30;
// Caps on the runs, which stop as soon as what they are for is written: the
// song starts at about 16 s of the session, and the dance round's result is
// published at about 65 s, once the song (48 s of beats from its start) has
// ended.
constexpr int kFirstRunFrames = 1800;
constexpr int kRoundFrames = 4500;
constexpr const char* kChoreography = "030_1_5_00";
constexpr int kGoodPercent = 75;
constexpr int kSloppyGap = 15;

int Exit(int status) {
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DanceBands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDisc.Built());
        mWork = fs::temp_directory_path() / ("encore-dance-bands-" + std::to_string(::getpid()));
        fs::remove_all(mWork);
        fs::create_directories(mWork);
    }
    void TearDown() override { fs::remove_all(mWork); }

    // Runs `encore` with the input script `input` into run folder `name`,
    // for at most `frames`, until `done` answers true of the run folder.
    bool Play(const std::string& name, const fs::path& input, int frames,
              const std::function<bool(const fs::path&)>& done) {
        const fs::path run = mWork / name;
        fs::create_directories(run / "nand");
        return gameflow_test::RunUntil(
                   {ENCORE_BINARY, "--disc", mDisc.Path(), "--nand", (run / "nand").string(),
                    "--input", input.string(), "--frames", std::to_string(frames), "--milestones",
                    (run / "milestones.txt").string(), "--results", (run / "results.txt").string(),
                    // Nothing is drawn: the scores do not depend on pixels.
                    "--draw-before-shots", "0"},
                   run / "stderr.txt", [&] { return done(run); })
            .done;
    }

    // Writes the scripted dancer's session into `out`; returns playergen's
    // exit code.
    int WriteDancer(const fs::path& out, bool sloppy) {
        const std::string command = std::string(ENCORE_TOOL_BINARY) + " playergen --disc " +
                                    mDisc.Path() + " --choreo " + kChoreography + " --recipe " +
                                    POP_RECIPE + " --session " + DANCE_SESSION + " --milestones " +
                                    (mWork / "first" / "milestones.txt").string() + " --out " +
                                    out.string() + (sloppy ? " --sloppy" : "") + " >/dev/null 2>>" +
                                    (mWork / "playergen.txt").string();
        return Exit(std::system(command.c_str()));
    }

    gameflow_test::DemoDisc mDisc;
    fs::path mWork;
};

TEST_F(DanceBands, GoodAndSloppyDancersScoreInTheirBands) {
    ASSERT_TRUE(Play("first", DANCE_SESSION, kFirstRunFrames,
                     [](const fs::path& run) {
                         return MusicStartMs(ReadText(run / "milestones.txt"), kDanceSong) >= 0;
                     }))
        << "song " << kDanceSong << " did not start within " << kFirstRunFrames << " frames; see "
        << (mWork / "first" / "stderr.txt");

    ASSERT_EQ(WriteDancer(mWork / "good.txt", false), 0) << ReadText(mWork / "playergen.txt");
    ASSERT_EQ(WriteDancer(mWork / "sloppy.txt", true), 0) << ReadText(mWork / "playergen.txt");

    int percent[2] = {-1, -1};
    const char* names[2] = {"good", "sloppy"};
    for (int i = 0; i < 2; ++i) {
        const std::string name = names[i];
        Play(name, mWork / (name + ".txt"), kRoundFrames, [](const fs::path& run) {
            return ResultPercent(ReadText(run / "results.txt"), "dance") != -1;
        });
        percent[i] = ResultPercent(ReadText(mWork / name / "results.txt"), "dance");
        ASSERT_NE(percent[i], -1) << "the " << name << " run published no dance result within "
                                  << kRoundFrames << " frames; see "
                                  << (mWork / name / "stderr.txt");
    }
    std::printf(
        "dance result: good %d %% (band: at least %d %%), sloppy %d %% (band: at least %d points "
        "below the good one)\n",
        percent[0], kGoodPercent, percent[1], kSloppyGap);
    RecordProperty("good_percent", percent[0]);
    RecordProperty("sloppy_percent", percent[1]);

    EXPECT_GE(percent[0], kGoodPercent);
    EXPECT_LE(percent[1], percent[0] - kSloppyGap);
}

}  // namespace
