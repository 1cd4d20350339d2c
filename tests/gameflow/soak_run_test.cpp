// A short soak of the joined game: two minutes of virtual play from
// power-on on the demo disc with random but well-formed remote input from
// `encore-tool soakgen` (presses, holds, shakes, pointing, the Home button,
// remotes lost and found again). The run must end by itself: no crash, no
// host error, no hang (the host's watchdog speaks up on stderr). The hour
// under the sanitizer build is the same command with --seconds 3600 (see the
// area's notes).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "demo_disc.h"
#include "game_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSeconds = 120;
constexpr int kSeed = 1;

TEST(SoakRun, TwoMinutesOfRandomRemoteInputFromPowerOn) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path work = fs::temp_directory_path() / ("encore-soak-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "nand");
    const fs::path script = work / "soak.txt";
    const std::string generate = std::string(ENCORE_TOOL_BINARY) + " soakgen --seconds " +
                                 std::to_string(kSeconds) + " --seed " + std::to_string(kSeed) +
                                 " --remotes 2 --out " + script.string() + " >/dev/null";
    ASSERT_EQ(std::system(generate.c_str()), 0);

    const gameflow_test::ChildRun run = gameflow_test::RunUntil(
        {ENCORE_BINARY, "--disc", disc.Path(), "--nand", (work / "nand").string(), "--input",
         script.string(), "--frames", std::to_string(kSeconds * 60)},
        work / "stderr.txt", [] { return false; });
    const std::string errors = gameflow_test::ReadText(work / "stderr.txt");
    // The whole length played: soakgen closes every Home menu it opens, so
    // nothing may leave the game early.
    EXPECT_EQ(run.exitCode, 0) << errors;
    EXPECT_EQ(errors.find("watchdog"), std::string::npos) << errors;
    fs::remove_all(work);
}

}  // namespace
