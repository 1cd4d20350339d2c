// The karaoke round of the trial sung by the synthetic singer, headless, on
// the demo disc: a singer on pitch must score at least 75 %, one singing
// every other tube a semitone flat at least 5 points below the one on pitch,
// and a silent one 0 %. The silent run comes first: its milestones give the
// time the karaoke song starts, which the sung microphone files are timed
// to, and the sung runs (on pitch and flat, side by side) start as soon as
// that time is known. Each run stops once the game has written the karaoke
// result to its results file (`encore --results`). The on-pitch run also
// takes two screenshots of the lane during the song, compared with golden
// pictures in tests/gameflow/golden/ (a picture that differs is kept in the
// temporary folder's karaoke-bands-drawn/; after checking it, copy it over
// the golden one). A result outside its band is a fault in the scorer, the
// pitch analyser or the singer, not a reason to move the band.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "demo_disc.h"
#include "game_run.h"
#include "picture_compare.h"

namespace {

namespace fs = std::filesystem;
using gameflow_test::MusicStartMs;
using gameflow_test::ReadText;

constexpr int kKaraokeSong = 7;
constexpr int kOnPitchPercent = 75;
constexpr int kFlatGap = 5;
// A cap well past the trial's end (about 140 s): the run normally stops at
// the karaoke result, whatever the rounds' loading takes.
constexpr int kMaxFrames = 12000;

// Screenshots of the sung run, taken this long after the song starts: the
// lane over the stage with the sung tubes in their score colours, the tubes
// ahead, the lyrics with the hyphen of "in-side", the pitch marker on the
// tube being sung and a page marker (at "turn", then at the second "in"; the
// stage's camera is close on the dancer behind the lane in the first and
// further back in the second).
struct Shot {
    const char* name;
    int64_t afterStartMs;
};
constexpr Shot kLaneShots[] = {{"karaoke_lane", 9300}, {"karaoke_lane_wide", 23500}};
constexpr int64_t kRetracesPerSecond = 60;
// The runs draw only the frames leading up to their shots (none for the runs
// without): the scores do not depend on pixels.
constexpr int kDrawnBeforeShots = 120;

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

int KaraokePercent(const std::string& results) {
    return gameflow_test::ResultPercent(results, "karaoke");
}

struct RunResult {
    int exitCode = -1;        // -1 when stopped at the result or killed
    int karaokePercent = -1;  // -1: no karaoke result was published
};

// Runs `argv` (which writes its results to `results`) and stops it as soon as
// the karaoke result of player 0 is in that file; the result is read from
// the file once the run is over. stdout is dropped, stderr goes to `errors`.
RunResult RunUntilKaraokeResult(const std::vector<std::string>& argv, const fs::path& results,
                                const fs::path& errors) {
    RunResult result;
    result.exitCode = gameflow_test::RunUntil(argv, errors, [&] {
                          return KaraokePercent(ReadText(results)) != -1;
                      }).exitCode;
    result.karaokePercent = KaraokePercent(ReadText(results));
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

    // `shots`: "--shot"'s retrace list, or empty for none.
    RunResult Play(const std::string& name, const std::string& shots = "") {
        const fs::path run = mWork / name;
        fs::create_directories(run / "nand");
        std::vector<std::string> argv = {ENCORE_BINARY,
                                         "--disc",
                                         mDisc.Path(),
                                         "--nand",
                                         (run / "nand").string(),
                                         "--input",
                                         TRIAL_SESSION,
                                         "--frames",
                                         std::to_string(kMaxFrames),
                                         "--milestones",
                                         (run / "milestones.txt").string(),
                                         "--results",
                                         (run / "results.txt").string(),
                                         "--mic",
                                         (mWork / (name + ".wav")).string(),
                                         "--draw-before-shots",
                                         std::to_string(kDrawnBeforeShots)};
        if (!shots.empty()) {
            argv.insert(argv.end(), {"--shot", shots, "--shot-dir", (run / "shots").string()});
        }
        return RunUntilKaraokeResult(argv, run / "results.txt", run / "stderr.txt");
    }

    // The run's screenshot of `retrace` against its golden picture.
    void ExpectShot(const std::string& run, int64_t retrace, const char* name) {
        char file[32];
        std::snprintf(file, sizeof file, "shot-%06lld.png", static_cast<long long>(retrace));
        host::video::Picture drawn;
        std::string why;
        ASSERT_TRUE(gxscene_test::ReadPng((mWork / run / "shots" / file).string(), drawn, why))
            << why;
        EXPECT_EQ(
            gxscene_test::CheckAgainstGolden(drawn, std::string(GOLDEN_DIR) + "/" + name + ".png",
                                             "karaoke-bands-drawn", name),
            "");
    }

    gameflow_test::DemoDisc mDisc;
    fs::path mWork;
};

TEST_F(KaraokeBands, OnPitchFlatAndSilentSingersScoreInTheirBands) {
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

    // The shots follow the song's start, so that they show the same moment
    // of the song if the rounds before it change their length.
    std::vector<int64_t> shotRetraces;
    std::string shots;
    for (const Shot& shot : kLaneShots) {
        shotRetraces.push_back((startMs + shot.afterStartMs) * kRetracesPerSecond / 1000);
        shots += (shots.empty() ? "" : ",") + std::to_string(shotRetraces.back());
    }
    RunResult sung;
    RunResult flat;
    const bool timed = startMs >= 0 && Sing("sung", "", startMs / 1000.0, offset) &&
                       Sing("flat", "--flat-every-other", startMs / 1000.0, offset);
    if (timed) {
        std::thread flatRun([&] { flat = Play("flat"); });
        sung = Play("sung", shots);
        flatRun.join();
    }
    silentRun.join();
    ASSERT_GE(startMs, 0) << "song 7 never started; see " << (mWork / "silent" / "stderr.txt");
    ASSERT_TRUE(timed) << "singergen failed";

    for (const auto& [name, run] : {std::pair<const char*, const RunResult*>{"silent", &silent},
                                    {"sung", &sung},
                                    {"flat", &flat}}) {
        ASSERT_NE(run->karaokePercent, -1)
            << "the " << name << " run published no karaoke result (exit " << run->exitCode
            << "; see " << (mWork / name / "stderr.txt") << ")";
    }
    // The sung run reaches the song at the same time as the silent one: its
    // microphone file was timed to it.
    for (const char* name : {"sung", "flat"}) {
        EXPECT_EQ(MusicStartMs(ReadText(mWork / name / "milestones.txt"), kKaraokeSong), startMs)
            << name;
    }

    std::printf(
        "karaoke result: on pitch %d %% (band: at least %d %%), flat every other %d %% (band: at "
        "least %d points below on pitch), silent %d %% (band: 0 %%)\n",
        sung.karaokePercent, kOnPitchPercent, flat.karaokePercent, kFlatGap, silent.karaokePercent);
    RecordProperty("on_pitch_percent", sung.karaokePercent);
    RecordProperty("flat_percent", flat.karaokePercent);
    RecordProperty("silent_percent", silent.karaokePercent);

    EXPECT_EQ(silent.karaokePercent, 0);
    EXPECT_GE(sung.karaokePercent, kOnPitchPercent);
    EXPECT_LE(flat.karaokePercent, sung.karaokePercent - kFlatGap);

    for (size_t i = 0; i < std::size(kLaneShots); ++i) {
        ExpectShot("sung", shotRetraces[i], kLaneShots[i].name);
    }
}

}  // namespace
