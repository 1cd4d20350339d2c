// A short soak of the joined game: two minutes of virtual play from
// power-on on the demo disc with random but well-formed remote input from
// `encore-tool soakgen` (presses, holds, shakes, pointing, the Home button,
// remotes lost and found again). The run must end by itself: no crash, no
// host error, no hang (the host's watchdog speaks up on stderr). The hour
// under the sanitizer build is the same command with --seconds 3600 (see the
// area's notes).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo_disc.h"
#include "encore_command.h"
#include "game_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSeconds = 120;
constexpr int kSeed = 1;

TEST(SoakRun, TwoMinutesOfRandomRemoteInputFromPowerOn) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path work = gameflow_test::FreshWorkFolder("encore-soak");
    const fs::path script = work / "soak.txt";
    ASSERT_EQ(gameflow_test::RunUntil(
                  {ENCORE_TOOL_BINARY, "soakgen", "--seconds", std::to_string(kSeconds), "--seed",
                   std::to_string(kSeed), "--remotes", "2", "--out", script.string()},
                  work / "soakgen.txt", [] { return false; })
                  .exitCode,
              0)
        << gameflow_test::ReadText(work / "soakgen.txt");

    const int exitCode = gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                                    .disc = disc.Path(),
                                                    .folder = work,
                                                    .input = script.string(),
                                                    .frames = kSeconds * 60});
    const std::string errors = gameflow_test::RunErrors(work);
    // The whole length played: soakgen closes every Home menu it opens, so
    // nothing may leave the game early.
    EXPECT_EQ(exitCode, 0) << errors;
    EXPECT_EQ(errors.find("watchdog"), std::string::npos) << errors;
    fs::remove_all(work);
}

}  // namespace
