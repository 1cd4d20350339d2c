/*
 * Turns an EncoreRun description into a command line, runs the program with it and finds what the
 * run left behind. A run keeps its files under its own folder: EncoreArgv names the paths there,
 * PlayEncore starts the program, and ShotFile and RunErrors rebuild the same paths afterwards, so
 * the names must agree between them. FreshWorkFolder gives a test an empty place for such folders.
 */
#include "encore_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "game_run.h"

namespace gameflow_test {

namespace fs = std::filesystem;

std::vector<int> ShotFrames(std::span<const Shot> shots) {
    std::vector<int> frames;
    for (const Shot& shot : shots) {
        frames.push_back(shot.frame);
    }
    return frames;
}

// Builds the arguments only and creates no folder, so a caller that passes them to RunUntil itself
// makes run.folder first.
std::vector<std::string> EncoreArgv(const EncoreRun& run) {
    std::vector<std::string> argv = {run.program, "--disc", run.disc, "--nand",
                                     (run.folder / "nand").string()};
    // Zero is a code that can be passed; only a negative value leaves the switch out.
    if (run.resetCode >= 0) {
        argv.insert(argv.end(), {"--reset-code", std::to_string(run.resetCode)});
    }
    if (!run.input.empty()) {
        argv.insert(argv.end(), {"--input", run.input});
    }
    if (run.frames > 0) {
        argv.insert(argv.end(), {"--frames", std::to_string(run.frames)});
    }
    if (run.milestones) {
        argv.insert(argv.end(), {"--milestones", (run.folder / "milestones.txt").string()});
    }
    if (run.results) {
        argv.insert(argv.end(), {"--results", (run.folder / "results.txt").string()});
    }
    if (run.wav) {
        argv.insert(argv.end(), {"--wav", (run.folder / "audio.wav").string()});
    }
    // The frames become one comma-separated argument: {700, 820} gives "700,820".
    if (!run.shots.empty()) {
        std::string frames;
        for (const int frame : run.shots) {
            frames += (frames.empty() ? "" : ",") + std::to_string(frame);
        }
        argv.insert(argv.end(), {"--shot", frames, "--shot-dir", (run.folder / "shots").string()});
    }
    if (run.drawBeforeShots >= 0) {
        argv.insert(argv.end(), {"--draw-before-shots", std::to_string(run.drawBeforeShots)});
    }
    argv.insert(argv.end(), run.more.begin(), run.more.end());
    return argv;
}

// The stop condition is constantly false, so the run is never ended early on a milestone or
// result.
int PlayEncore(const EncoreRun& run) {
    std::error_code error;
    fs::create_directories(run.folder, error);
    return RunUntil(
               EncoreArgv(run), run.folder / "stderr.txt", [] { return false; },
               run.keepOutput ? run.folder / "stdout.txt" : fs::path())
        .exitCode;
}

// The number is padded to six digits: frame 700 is shots/shot-000700.png.
fs::path ShotFile(const fs::path& folder, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "shot-%06d.png", frame);
    return folder / "shots" / name;
}

std::string RunErrors(const fs::path& folder) {
    return ReadText(folder / "stderr.txt");
}

fs::path FreshWorkFolder(const std::string& name) {
    // In the build tree rather than the machine's shared temporary folder:
    // a run that a failing test keeps stays beside the build that made it.
    // The test's name keeps a later case of the same fixture from emptying
    // the folder an earlier one kept.
    std::string test;
    // Null while no test is running, as in SetUpTestSuite; the name then ends at the process id.
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
        test = std::string("-") + info->name();
        // Parameterised tests have '/' in their names, which would otherwise nest folders.
        std::replace(test.begin(), test.end(), '/', '_');
    }
    const fs::path folder =
        fs::path(ENCORE_KEPT_RUNS_DIR) / (name + "-" + std::to_string(::getpid()) + test);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

}  // namespace gameflow_test
