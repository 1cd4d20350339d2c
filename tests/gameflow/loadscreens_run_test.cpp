// The tips bar of the two load screens that ask for A and B, as a French
// console at 16:9 shows them on the demo disc: the trial's description of
// its karaoke round (A10) and the show's line-up before its first challenge
// (B05), each while the continue prompt waits and the load icon turns
// beside it as the stage streams in. Nothing may be cut at the screen's
// edges or covered: the prompt ends left of the icon, the dancer stands
// right of it inside the corner, and the panel above says no "Loading" of
// its own beside the prompt.
//
// A shot that differs stays in the build folder (loadscreens-shots/); after
// checking it, copy it over the golden picture in tests/gameflow/golden/.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo_disc.h"
#include "encore_command.h"
#include "game_run.h"
#include "run_shots.h"

namespace {

namespace fs = std::filesystem;
using gameflow_test::Shot;

// Enough drawn frames before a shot to take in the transition's grab of the
// last frame, so the shot is the one a fully drawn run gives.
constexpr int kDrawnBeforeShots = 120;

struct LoadScreenCase {
    const char* session;
    Shot shot;
};

// The trial's session answers A10's prompt at 76.0 s (frame 4560) and the
// show's answers B05's at 33.0 s (frame 1980); each shot is taken before,
// once the prompt and the icon are both up. A fully drawn run gives the same
// two pictures.
const LoadScreenCase kCases[] = {
    {TRIAL_SESSION, {"a10-tips-bar-fr-wide", 4540}},
    {SHOW_SESSION, {"b05-tips-bar-fr-wide", 1840}},
};

TEST(LoadScreensRun, TheTipsBarIsWholeInFrenchAtSixteenByNine) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path work = gameflow_test::FreshWorkFolder("encore-loadscreens-run");
    for (const LoadScreenCase& test : kCases) {
        const fs::path run = work / test.shot.name;
        ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                             .disc = disc.Path(),
                                             .folder = run,
                                             .input = test.session,
                                             .frames = test.shot.frame + 1,
                                             .shots = {test.shot.frame},
                                             .drawBeforeShots = kDrawnBeforeShots,
                                             .more = {"--lang", "3", "--aspect", "16:9"}}),
                  0)
            << gameflow_test::RunErrors(run);
        EXPECT_EQ(gameflow_test::RunErrors(run), "") << test.shot.name;
        gameflow_test::ExpectShotMatchesGolden(run, test.shot,
                                               {SHOTS_DIR, GOLDEN_DIR, "loadscreens-drawn"});
    }
    if (!::testing::Test::HasFailure()) {
        fs::remove_all(work);
    }
}

}  // namespace
