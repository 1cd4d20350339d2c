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

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo_disc.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDanceSong = 30;
// Caps on the runs, which stop as soon as what they are for is written: the
// song starts at about 16 s of the session, and the dance round's result is
// published at about 65 s, once the song (48 s of beats from its start) has
// ended.
constexpr int kFirstRunFrames = 1800;
constexpr int kRoundFrames = 4500;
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

// Runs `argv` with stdout dropped and stderr into `errors`, checking `done`
// every 100 ms: once it answers true the run has served its purpose and is
// stopped. Returns true when `done` was met, by then or when the run ended.
bool RunUntil(const std::vector<std::string>& argv, const fs::path& errors,
              const std::function<bool()>& done) {
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t child = quiet >= 0 && errorFile >= 0 ? ::fork() : -1;
    if (child == 0) {
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(errorFile, STDERR_FILENO);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    for (int file : {quiet, errorFile}) {
        if (file >= 0) {
            ::close(file);
        }
    }
    if (child < 0) {
        return false;
    }
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (done()) {
            ::kill(child, SIGTERM);
            ::waitpid(child, &status, 0);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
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
        return RunUntil(
            {ENCORE_BINARY, "--disc", mDisc.Path(), "--nand", (run / "nand").string(), "--input",
             input.string(), "--frames", std::to_string(frames), "--milestones",
             (run / "milestones.txt").string(), "--results", (run / "results.txt").string()},
            run / "stderr.txt", [&] { return done(run); });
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
    ASSERT_TRUE(Play("first", DANCE_SESSION, kFirstRunFrames,
                     [](const fs::path& run) {
                         return HasMusicStart(ReadText(run / "milestones.txt"), kDanceSong);
                     }))
        << "song " << kDanceSong << " did not start within " << kFirstRunFrames << " frames; see "
        << (mWork / "first" / "stderr.txt");

    ASSERT_EQ(WriteDancer(mWork / "good.txt", false), 0) << ReadText(mWork / "playergen.txt");
    ASSERT_EQ(WriteDancer(mWork / "sloppy.txt", true), 0) << ReadText(mWork / "playergen.txt");

    int percent[2] = {-1, -1};
    const char* names[2] = {"good", "sloppy"};
    for (int i = 0; i < 2; ++i) {
        const std::string name = names[i];
        Play(name, mWork / (name + ".txt"), kRoundFrames,
             [](const fs::path& run) { return DancePercent(ReadText(run / "results.txt")) != -1; });
        percent[i] = DancePercent(ReadText(mWork / name / "results.txt"));
        ASSERT_NE(percent[i], -1) << "the " << name << " run published no dance result within "
                                  << kRoundFrames << " frames; see "
                                  << (mWork / name / "stderr.txt");
    }
    std::printf("dance result: good %d %%, sloppy %d %%\n", percent[0], percent[1]);
    RecordProperty("good_percent", percent[0]);
    RecordProperty("sloppy_percent", percent[1]);

    EXPECT_GE(percent[0], 75);
    EXPECT_LT(percent[1], percent[0]);
}

}  // namespace
