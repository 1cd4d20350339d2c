// A PC's sound output and microphone add a delay the console never had: the
// synthetic singer, on pitch but heard 180 ms late (as a singer in time with
// what they hear is, through such a PC), scores the trial's karaoke round in
// the on-pitch band only when the host takes the delay off (--latency 180),
// and lower without. A first run, stopped when the karaoke song starts, gives
// the time the singer's file is timed to.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo_disc.h"
#include "game_run.h"

namespace {

namespace fs = std::filesystem;
using gameflow_test::MusicStartMs;
using gameflow_test::ReadText;

constexpr int kKaraokeSong = 7;
constexpr int kOnPitchPercent = 75;
constexpr int kLatencyMs = 180;
constexpr int kMaxFrames = 12000;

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

class KaraokeLatency : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDisc.Built());
        mWork =
            fs::temp_directory_path() / ("encore-karaoke-latency-" + std::to_string(::getpid()));
        fs::remove_all(mWork);
        fs::create_directories(mWork);
    }
    void TearDown() override {
        if (!HasFailure()) {
            fs::remove_all(mWork);
        }
    }

    bool Sing(const std::string& name, const std::string& flags) {
        const std::string command =
            std::string(SINGERGEN_BINARY) + " " +
            (fs::path(mDisc.Path()) / "data/audio/Music/007/karaoke.bts").string() + " " +
            (mWork / (name + ".wav")).string() + " " + flags;
        return std::system(command.c_str()) == 0;
    }

    std::vector<std::string> Command(const std::string& run, const std::string& mic) {
        fs::create_directories(mWork / run / "nand");
        return {ENCORE_BINARY, "--disc", mDisc.Path(), "--nand", (mWork / run / "nand").string(),
                "--input", TRIAL_SESSION, "--frames", std::to_string(kMaxFrames), "--milestones",
                (mWork / run / "milestones.txt").string(), "--results",
                (mWork / run / "results.txt").string(), "--mic", (mWork / (mic + ".wav")).string(),
                // No shots: nothing is drawn, as the scores do not depend on
                // pixels.
                "--draw-before-shots", "0"};
    }

    // The karaoke percent of a run stopped at its karaoke result; -1 when it
    // published none.
    int PlayToResult(const std::string& run, std::vector<std::string> argv) {
        const fs::path results = mWork / run / "results.txt";
        gameflow_test::RunUntil(argv, mWork / run / "stderr.txt", [&] {
            return gameflow_test::ResultPercent(ReadText(results), "karaoke") != -1;
        });
        return gameflow_test::ResultPercent(ReadText(results), "karaoke");
    }

    gameflow_test::DemoDisc mDisc;
    fs::path mWork;
};

TEST_F(KaraokeLatency, ALateSingerScoresOnPitchOnlyWithTheDelayTakenOff) {
    const double offset =
        KaraokeOffsetSeconds(ReadText(fs::path(mDisc.Path()) / "data/audio/Music/007/track.inf"));
    char offsetFlag[48];
    std::snprintf(offsetFlag, sizeof offsetFlag, "--karaoke-offset %.3f", offset);

    // When the karaoke song starts: a silent run, stopped there.
    ASSERT_TRUE(Sing("silent", std::string("--silent ") + offsetFlag));
    const fs::path milestones = mWork / "start" / "milestones.txt";
    gameflow_test::RunUntil(Command("start", "silent"), mWork / "start" / "stderr.txt",
                            [&] { return MusicStartMs(ReadText(milestones), kKaraokeSong) >= 0; });
    const int64_t startMs = MusicStartMs(ReadText(milestones), kKaraokeSong);
    ASSERT_GE(startMs, 0) << "song 7 never started; see " << (mWork / "start" / "stderr.txt");

    // The singer on pitch, heard late.
    char startFlag[48];
    std::snprintf(startFlag, sizeof startFlag, "--start %.3f", (startMs + kLatencyMs) / 1000.0);
    ASSERT_TRUE(Sing("late", std::string(startFlag) + " " + offsetFlag));

    std::vector<std::string> compensated = Command("compensated", "late");
    compensated.insert(compensated.end(), {"--latency", std::to_string(kLatencyMs)});
    int withLatency = -1;
    std::thread compensatedRun([&] { withLatency = PlayToResult("compensated", compensated); });
    const int withoutLatency = PlayToResult("uncompensated", Command("uncompensated", "late"));
    compensatedRun.join();

    ASSERT_NE(-1, withLatency) << "see " << (mWork / "compensated" / "stderr.txt");
    ASSERT_NE(-1, withoutLatency) << "see " << (mWork / "uncompensated" / "stderr.txt");
    std::printf(
        "karaoke result of a singer heard %d ms late: %d %% with --latency %d (band: at "
        "least %d %%), %d %% without\n",
        kLatencyMs, withLatency, kLatencyMs, kOnPitchPercent, withoutLatency);
    RecordProperty("compensated_percent", withLatency);
    RecordProperty("uncompensated_percent", withoutLatency);
    EXPECT_GE(withLatency, kOnPitchPercent);
    EXPECT_LT(withoutLatency, withLatency);
}

}  // namespace
