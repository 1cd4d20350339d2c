#pragma once

// The `encore` command line of a test that plays the game as a child
// process, and the folder the run leaves its files in:
//   nand/            the console's flash storage (the saves)
//   shots/           shot-NNNNNN.png, one a shot frame
//   milestones.txt   the game's milestones (--milestones)
//   results.txt      the published results (--results)
//   audio.wav        the mix (--wav)
//   stderr.txt       the program's error output
//   stdout.txt       its standard output, when kept

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace gameflow_test {

// A picture a run shoots: the name of its golden picture and its frame.
struct Shot {
    const char* name;
    int frame;
};

std::vector<int> ShotFrames(std::span<const Shot> shots);

struct EncoreRun {
    // The `encore` program.
    std::string program;
    std::string disc;
    // The run's folder (see above).
    std::filesystem::path folder;
    // The input script's file; none when empty.
    std::string input;
    // Frames to play; until the game ends when 0.
    int frames = 0;
    bool milestones = false;
    bool results = false;
    bool wav = false;
    std::vector<int> shots;
    // Frames drawn before each shot; every frame is drawn when below 0.
    int drawBeforeShots = -1;
    // 1: as after a reset press, the wrist-strap notice (which waits up to
    // 20 s for a remote button) is skipped; the program's default below 0.
    int resetCode = -1;
    // Further options, then `--` and the game's own arguments if any.
    std::vector<std::string> more;
    // Whether standard output goes to stdout.txt rather than nowhere.
    bool keepOutput = false;
};

// The program and its arguments.
std::vector<std::string> EncoreArgv(const EncoreRun& run);

// Plays the run to its end (the run's folder is made, its storage and shots
// folders are left to the program); the exit code, -1 when the program did
// not exit by itself.
int PlayEncore(const EncoreRun& run);

// The file of the shot a run in `folder` took at `frame`.
std::filesystem::path ShotFile(const std::filesystem::path& folder, int frame);

// The run's error output.
std::string RunErrors(const std::filesystem::path& folder);

// An empty folder `name`-<process id>-<test name> for a run, under the
// build tree's kept-runs folder, so that a run a test keeps when it fails
// (its shots, saves and error output) is found beside the build that made
// it.
std::filesystem::path FreshWorkFolder(const std::string& name);

}  // namespace gameflow_test
