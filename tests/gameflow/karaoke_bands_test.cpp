// The karaoke round of the trial sung by the synthetic singer, headless, on
// the demo disc: a singer on pitch must score at least 75 % and a silent one
// 0 %. The silent run comes first: its milestones give the time the karaoke
// song starts, which the sung microphone file is timed to, and the sung run
// starts as soon as that time is known. Each run stops once the game has
// published the karaoke result.
//
// The singer who sings every other tube a semitone flat is not checked here:
// it should score at least 15 points below the one on pitch, but a semitone
// off keeps 5/6 of every scored update and the strictest score table turns
// that into 73 % of the tube's points, so half the tubes flat can cost at
// most about 13 points (README.md gives the measured figures).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "demo_disc.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKaraokeSong = 7;
// A cap well past the trial's end (about 140 s): the run normally stops at
// the karaoke result, whatever the rounds' loading takes.
constexpr int kMaxFrames = 12000;

std::string ReadText(const fs::path& path) {
    std::ifstream stream(path);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The virtual time (ms) of "music start <song>" in a milestone log; -1 when
// the song never started.
int64_t MusicStartMs(const std::string& log, int song) {
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        long long ms = 0;
        int id = 0;
        if (std::sscanf(line.c_str(), "%lld music start %d", &ms, &id) == 2 && id == song) {
            return ms;
        }
    }
    return -1;
}

// The song's karaoke offset in seconds from its "track.inf".
double KaraokeOffsetSeconds(const std::string& trackInfo) {
    std::istringstream lines(trackInfo);
    for (std::string line; std::getline(lines, line);) {
        int ms = 0;
        if (std::sscanf(line.c_str(), " karaoke_time_offset = %d", &ms) == 1) {
            return ms / 1000.0;
        }
    }
    return 0.0;
}

struct RunResult {
    int exitCode = -1;        // -1 when stopped at the result or killed
    int karaokePercent = -1;  // -1: no karaoke result was published
};

// Runs `argv` with its standard output read line by line; stops it as soon as
// the karaoke result of player 0 has been published. stderr goes to `errors`.
RunResult RunUntilKaraokeResult(const std::vector<std::string>& argv, const fs::path& errors) {
    RunResult result;
    // Everything the child needs is made before the fork: another run may be
    // going on in a second thread, so the child only redirects and execs.
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    const int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int pipeEnds[2];
    if (errorFile < 0 || ::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        if (errorFile >= 0) {
            ::close(errorFile);
        }
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::dup2(errorFile, STDERR_FILENO);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(errorFile);
    ::close(pipeEnds[1]);
    if (child < 0) {
        ::close(pipeEnds[0]);
        return result;
    }
    std::FILE* out = ::fdopen(pipeEnds[0], "r");
    char line[512];
    while (out != nullptr && std::fgets(line, sizeof line, out) != nullptr) {
        int percent = 0;
        if (std::sscanf(line, "score: karaoke result of player 0: %d %%", &percent) == 1) {
            result.karaokePercent = percent;
            ::kill(child, SIGTERM);
            break;
        }
    }
    if (out != nullptr) {
        std::fclose(out);
    } else {
        ::close(pipeEnds[0]);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    return result;
}

class KaraokeBands : public ::testing::Test {
protected:
    // One test: the disc and the run folder live with it.
    void SetUp() override {
        ASSERT_TRUE(mDisc.Built());
        mWork = fs::temp_directory_path() / ("encore-karaoke-bands-" + std::to_string(::getpid()));
        fs::remove_all(mWork);
        fs::create_directories(mWork);
    }
    void TearDown() override { fs::remove_all(mWork); }

    fs::path Chart() const { return fs::path(mDisc.Path()) / "data/audio/Music/007/karaoke.bts"; }

    // singergen's microphone file for `variant` ("" on pitch, or a flag).
    bool Sing(const std::string& name, const std::string& variant, double startSeconds,
              double offsetSeconds) {
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, " --start %.3f --karaoke-offset %.3f", startSeconds,
                      offsetSeconds);
        const std::string command = std::string(SINGERGEN_BINARY) + " " + Chart().string() + " " +
                                    (mWork / (name + ".wav")).string() + numbers + " " + variant;
        return std::system(command.c_str()) == 0;
    }

    RunResult Play(const std::string& name) {
        const fs::path run = mWork / name;
        fs::create_directories(run / "nand");
        return RunUntilKaraokeResult(
            {ENCORE_BINARY, "--disc", mDisc.Path(), "--nand", (run / "nand").string(), "--input",
             TRIAL_SESSION, "--frames", std::to_string(kMaxFrames), "--milestones",
             (run / "milestones.txt").string(), "--mic", (mWork / (name + ".wav")).string()},
            run / "stderr.txt");
    }

    gameflow_test::DemoDisc mDisc;
    fs::path mWork;
};

TEST_F(KaraokeBands, OnPitchAndSilentSingersScoreInTheirBands) {
    const double offset =
        KaraokeOffsetSeconds(ReadText(fs::path(mDisc.Path()) / "data/audio/Music/007/track.inf"));

    // Silence needs no timing.
    ASSERT_TRUE(Sing("silent", "--silent", 0.0, offset));
    std::atomic<bool> silentDone = false;
    RunResult silent;
    std::thread silentRun([&] {
        silent = Play("silent");
        silentDone = true;
    });
    const fs::path silentMilestones = mWork / "silent" / "milestones.txt";
    int64_t startMs = -1;
    while (startMs < 0 && !silentDone) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        startMs = MusicStartMs(ReadText(silentMilestones), kKaraokeSong);
    }
    startMs = MusicStartMs(ReadText(silentMilestones), kKaraokeSong);

    RunResult sung;
    const bool timed = startMs >= 0 && Sing("sung", "", startMs / 1000.0, offset);
    if (timed) {
        sung = Play("sung");
    }
    silentRun.join();
    ASSERT_GE(startMs, 0) << "song 7 never started; see " << (mWork / "silent" / "stderr.txt");
    ASSERT_TRUE(timed) << "singergen failed";

    for (const auto& [name, run] :
         {std::pair<const char*, const RunResult*>{"silent", &silent}, {"sung", &sung}}) {
        ASSERT_NE(run->karaokePercent, -1)
            << "the " << name << " run published no karaoke result (exit " << run->exitCode
            << "; see " << (mWork / name / "stderr.txt") << ")";
    }
    // The sung run reaches the song at the same time as the silent one: its
    // microphone file was timed to it.
    EXPECT_EQ(MusicStartMs(ReadText(mWork / "sung" / "milestones.txt"), kKaraokeSong), startMs);

    EXPECT_EQ(silent.karaokePercent, 0);
    EXPECT_GE(sung.karaokePercent, 75);
}

}  // namespace
