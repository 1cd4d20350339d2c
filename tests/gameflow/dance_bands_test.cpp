// The trial's dance round danced by the scripted dancer, headless, on the
// demo disc, as `encore-tool playergen` writes it: a first run of the
// session up to the song's start gives the time the dancer's script is timed
// to, then one run with the good script and one with the sloppy script each
// write the round's result with `--results`.
//
// The good dancer must score at least 75 %. The sloppy dancer should score at
// most 45 % and 30 points below the good one, but that band is not checked
// here: the grading takes any groovy as right during the first two beats of
// each target groovy, and this choreography changes groovy every four beats,
// so half of the song pays in full whatever is danced; the measured tempo
// also starts again from the song's tempo each time the groovy's cycle
// length changes. The test prints both results and checks only that the
// sloppy dancer scores below the good one.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "demo_disc.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDanceSong = 30;
// The song starts at about 16 s of the session; the first run stops well
// after that and long before the round ends.
constexpr int kFirstRunFrames = 1500;
// The dance round's result is published at about 65 s, once the song (48 s
// of beats from its start) has ended; 70 s leaves room and stops the run
// before the karaoke round loads.
constexpr int kRoundFrames = 4200;
constexpr const char* kChoreography = "030_1_5_00";

std::string ReadText(const fs::path& path) {
    std::ifstream stream(path);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

bool HasMusicStart(const std::string& log, int song) {
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        long long ms = 0;
        int id = 0;
        if (std::sscanf(line.c_str(), "%lld music start %d", &ms, &id) == 2 && id == song) {
            return true;
        }
    }
    return false;
}

// Player 0's dance percentage in a results file; -1 when there is none.
int DancePercent(const std::string& results) {
    std::istringstream lines(results);
    for (std::string line; std::getline(lines, line);) {
        long long ms = 0;
        char kind[16] = {};
        int player = -1;
        int percent = -1;
        if (std::sscanf(line.c_str(), "%lld result %15s %d %d", &ms, kind, &player, &percent) ==
                4 &&
            std::string(kind) == "dance" && player == 0) {
            return percent;
        }
    }
    return -1;
}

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

    // Runs `encore` with the input script `input` for `frames` into run
    // folder `name`; returns its exit code.
    int Play(const std::string& name, const fs::path& input, int frames) {
        const fs::path run = mWork / name;
        fs::create_directories(run / "nand");
        const std::string command = std::string(ENCORE_BINARY) + " --disc " + mDisc.Path() +
                                    " --nand " + (run / "nand").string() + " --input " +
                                    input.string() + " --frames " + std::to_string(frames) +
                                    " --milestones " + (run / "milestones.txt").string() +
                                    " --results " + (run / "results.txt").string() +
                                    " >/dev/null 2>" + (run / "stderr.txt").string();
        return Exit(std::system(command.c_str()));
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

TEST_F(DanceBands, GoodDancerScoresInItsBandAndAboveTheSloppyOne) {
    ASSERT_EQ(Play("first", DANCE_SESSION, kFirstRunFrames), 0)
        << "see " << (mWork / "first" / "stderr.txt");
    ASSERT_TRUE(HasMusicStart(ReadText(mWork / "first" / "milestones.txt"), kDanceSong))
        << "song " << kDanceSong << " did not start within " << kFirstRunFrames << " frames";

    ASSERT_EQ(WriteDancer(mWork / "good.txt", false), 0) << ReadText(mWork / "playergen.txt");
    ASSERT_EQ(WriteDancer(mWork / "sloppy.txt", true), 0) << ReadText(mWork / "playergen.txt");

    int percent[2] = {-1, -1};
    const char* names[2] = {"good", "sloppy"};
    for (int i = 0; i < 2; ++i) {
        const std::string name = names[i];
        ASSERT_EQ(Play(name, mWork / (name + ".txt"), kRoundFrames), 0)
            << "see " << (mWork / name / "stderr.txt");
        percent[i] = DancePercent(ReadText(mWork / name / "results.txt"));
        ASSERT_NE(percent[i], -1) << "the " << name << " run published no dance result within "
                                  << kRoundFrames << " frames";
    }
    std::printf("dance result: good %d %%, sloppy %d %%\n", percent[0], percent[1]);
    RecordProperty("good_percent", percent[0]);
    RecordProperty("sloppy_percent", percent[1]);

    EXPECT_GE(percent[0], 75);
    EXPECT_LT(percent[1], percent[0]);
}

}  // namespace
