// A PC's sound output and microphone add a delay the console never had: the
// synthetic singer, on pitch but heard 180 ms late (as a singer in time with
// what they hear is, through such a PC), scores the trial's karaoke round in
// the on-pitch band only when the game judges the microphone 180 ms back in
// the song (the host's delay of 180 ms), and lower without. So it does from
// each source: the singer's file through the program (--mic FILE, --latency
// 180), and a live capture device, here a test device that the virtual
// timeline feeds with the singer's samples block by block as they arrive, as
// SDL's capture feeds a real one (a game run in this process). A first run,
// stopped when the karaoke song starts, gives the time the singer's file is
// timed to.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo_disc.h"
#include "encore_command.h"
#include "game_run.h"
#include "gameflow/events/milestones.h"
#include "host/machine.h"
#include "host/mic_latency.h"
#include "host/microphone.h"
#include "host_game_run.h"
#include "mic/capture_device.h"
#include "mic/mic_source.h"
#include "rvl/mic.h"
#include "rvl/os.h"

namespace {

namespace fs = std::filesystem;
using gameflow_test::MusicStartMs;
using gameflow_test::ReadText;

constexpr int kKaraokeSong = 7;
constexpr int kOnPitchPercent = 75;
constexpr int kLatencyMs = 180;
constexpr int kMaxFrames = 12000;
// SDL's capture hands its samples over in blocks of this many.
constexpr size_t kCaptureBlock = 512;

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

// ---------------------------------------------------------------------------
// The capture device's run, in a child process: a game runs once a process.

struct DeviceFeed {
    std::shared_ptr<host::microphone::CaptureDevice> device;
    std::shared_ptr<const std::vector<int16_t>> singer;
    size_t fed = 0;  // samples handed to the device so far
    bool started = false;
    int64_t songStartMs = -1;
    int percent = -1;
};

DeviceFeed gFeed;

OSTime SampleTime(size_t sample) {
    // The first tick at or after the sample's time on the timeline.
    return static_cast<OSTime>(
        (static_cast<__int128>(sample) * OS_TIMER_CLOCK + MIC_SAMPLE_RATE - 1) / MIC_SAMPLE_RATE);
}

// Hands over every whole block the timeline has reached, then waits for the
// next one's end.
void FeedArrivedBlocks() {
    const std::vector<int16_t>& singer = *gFeed.singer;
    while (SampleTime(gFeed.fed + kCaptureBlock) <= host::Now()) {
        int16_t block[kCaptureBlock] = {};
        for (size_t i = 0; i < kCaptureBlock; ++i) {
            const size_t n = gFeed.fed + i;
            block[i] = n < singer.size() ? singer[n] : int16_t{0};
        }
        gFeed.device->Receive(block, kCaptureBlock);
        gFeed.fed += kCaptureBlock;
    }
    host::ScheduleEvent(SampleTime(gFeed.fed + kCaptureBlock), FeedArrivedBlocks,
                        "test capture block");
}

void StartFeedOnFirstLoad(const char*, void*) {
    if (!gFeed.started) {
        gFeed.started = true;
        FeedArrivedBlocks();
    }
}

class ResultListener final : public iMilestoneListener {
public:
    void MusicStarted(int32_t song) override {
        if (song == kKaraokeSong && gFeed.songStartMs < 0) {
            gFeed.songStartMs = static_cast<int64_t>(OSTicksToMilliseconds(OSGetTime()));
        }
    }
    void EventResult(const char* kind, int32_t player, int32_t percent) override {
        if (std::string(kind) == "karaoke" && player == 0 && gFeed.percent < 0) {
            gFeed.percent = percent;
        }
    }
};

// Ends the run once the karaoke result is out (on the game's thread).
void StopAtTheResult(void*, int) {
    if (gFeed.percent >= 0) {
        host::EndRun(host::kExitOk);
    }
}

// The child's run: the trial with the test device as the microphone, the host
// delay `latencyMs`. Writes "<music start ms> <percent>" to `out`, and what
// the game says to `out` with ".stdout.txt" and ".stderr.txt" added.
[[noreturn]] void RunWithCaptureDevice(const std::string& disc, const fs::path& singer,
                                       int latencyMs, const fs::path& out) {
    if (!std::freopen((out.string() + ".stdout.txt").c_str(), "w", stdout) ||
        !std::freopen((out.string() + ".stderr.txt").c_str(), "w", stderr)) {
        _exit(1);
    }
    std::string error;
    int code = 1;
    if (host::microphone::SetSource(singer.string(), &error)) {
        gFeed.singer = host::microphone::ConfiguredSource().samples;
        gFeed.device = host::microphone::CaptureDevice::Unopened();
        host::microphone::Source device;
        device.kind = host::microphone::SourceKind::Device;
        device.device = gFeed.device;
        host::microphone::ConfiguredSource() = device;
        host::microphone::SetLatencyMilliseconds(latencyMs);
        ResultListener listener;
        gameflow_test::HostGameRun run;
        run.disc = disc;
        run.inputFile = TRIAL_SESSION;
        run.draw = false;  // the scores do not depend on pixels
        run.endRetrace = kMaxFrames;
        run.loadListener = &StartFeedOnFirstLoad;
        run.milestones = &listener;
        run.everyFrame = &StopAtTheResult;
        const gameflow_test::HostGameEnd end = gameflow_test::RunHostGame(run);
        error = end.error;
        code = end.code;
    }
    if (FILE* file = std::fopen(out.c_str(), "w")) {
        std::fprintf(file, "%lld %d %d %s\n", static_cast<long long>(gFeed.songStartMs),
                     gFeed.percent, code, error.c_str());
        std::fclose(file);
    }
    std::fflush(nullptr);
    _exit(0);
}

struct DeviceOutcome {
    int64_t songStartMs = -1;
    int percent = -1;
    std::string said;  // the child's whole line, for failures
    fs::path errors;   // what the game said on stderr
};

DeviceOutcome ReadDeviceOutcome(const fs::path& out) {
    DeviceOutcome outcome;
    outcome.said = ReadText(out);
    outcome.errors = out.string() + ".stderr.txt";
    long long start = -1;
    int percent = -1;
    if (std::sscanf(outcome.said.c_str(), "%lld %d", &start, &percent) == 2) {
        outcome.songStartMs = start;
        outcome.percent = percent;
    }
    return outcome;
}

// ---------------------------------------------------------------------------

class KaraokeLatency : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDisc.Built());
        mWork = gameflow_test::FreshWorkFolder("encore-karaoke-latency");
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

    // The karaoke percent of a program run stopped at its karaoke result; -1
    // when it published none.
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

    enum class Source { File, Device };
    struct Case {
        const char* name;
        const char* key;  // of the recorded properties
        Source source;
    };
    const Case cases[] = {
        {"the singer's file (--mic FILE)", "file", Source::File},
        {"a capture device fed as it hears", "device", Source::Device},
    };
    for (const Case& c : cases) {
        int withLatency = -1;
        int withoutLatency = -1;
        if (c.source == Source::File) {
            std::vector<std::string> compensated = Command("compensated", "late");
            compensated.insert(compensated.end(), {"--latency", std::to_string(kLatencyMs)});
            std::thread compensatedRun(
                [&] { withLatency = PlayToResult("compensated", compensated); });
            withoutLatency = PlayToResult("uncompensated", Command("uncompensated", "late"));
            compensatedRun.join();
            ASSERT_NE(-1, withLatency) << "see " << (mWork / "compensated" / "stderr.txt");
            ASSERT_NE(-1, withoutLatency) << "see " << (mWork / "uncompensated" / "stderr.txt");
        } else {
            // The two runs side by side, each a child of this process (no
            // other thread runs here now).
            std::vector<pid_t> children;
            for (const int latency : {kLatencyMs, 0}) {
                const fs::path out = mWork / ("device-" + std::to_string(latency) + ".txt");
                std::fflush(nullptr);
                const pid_t child = ::fork();
                if (child == 0) {
                    RunWithCaptureDevice(mDisc.Path(), mWork / "late.wav", latency, out);
                }
                children.push_back(child);
            }
            for (const pid_t child : children) {
                int status = 0;
                EXPECT_TRUE(child > 0 && ::waitpid(child, &status, 0) == child &&
                            WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    << c.name << ": a run did not finish";
            }
            const DeviceOutcome compensated =
                ReadDeviceOutcome(mWork / ("device-" + std::to_string(kLatencyMs) + ".txt"));
            const DeviceOutcome uncompensated = ReadDeviceOutcome(mWork / "device-0.txt");
            for (const DeviceOutcome* outcome : {&compensated, &uncompensated}) {
                ASSERT_NE(-1, outcome->percent)
                    << c.name << ": " << outcome->said << "; see " << outcome->errors;
                // The singer's file is timed to the program's run: the run
                // here must reach the song at the same moment.
                EXPECT_EQ(startMs, outcome->songStartMs) << c.name << ": " << outcome->said;
            }
            withLatency = compensated.percent;
            withoutLatency = uncompensated.percent;
        }
        std::printf(
            "karaoke result of a singer heard %d ms late from %s: %d %% with a delay of %d ms "
            "(band: at least %d %%), %d %% without\n",
            kLatencyMs, c.name, withLatency, kLatencyMs, kOnPitchPercent, withoutLatency);
        RecordProperty(std::string(c.key) + "_compensated_percent", withLatency);
        RecordProperty(std::string(c.key) + "_uncompensated_percent", withoutLatency);
        EXPECT_GE(withLatency, kOnPitchPercent) << c.name;
        EXPECT_LT(withoutLatency, withLatency) << c.name;
    }
}

}  // namespace
