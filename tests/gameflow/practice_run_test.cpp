// The practice as `make practice` plays it on the demo disc, headless: the
// main menu's Practice, the instructor's Side Step lesson on the training
// stage to the looping practice song, the move's help screen over the
// paused game after the missed moves (A closes it), the pause menu's skip,
// and the front end back on the practice's screen, then the main menu. The
// milestones come in that order, the saves are written, and four pictures
// match their goldens: the instructor dancing with the metronome under her,
// the help screen and the pause menu over the frozen game, and the main
// menu back on the practice's entry.
//
// A shot that differs stays in the build folder (practice-shots/); after
// checking it, copy it over the golden picture in tests/gameflow/golden/.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo_disc.h"
#include "encore_command.h"
#include "game_run.h"
#include "run_shots.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 2700;
constexpr int kDrawnBeforeShots = 120;

// The instructor at about 20.8 s, four beats into her lesson; the help
// screen at about 23.3 s, before A closes it at 27 s; the pause menu at
// about 31.7 s, over the paused game; the main menu, which B on the
// practice's screen opens at 42 s, at 44.8 s.
constexpr gameflow_test::Shot kShots[] = {{"practice-instructor", 1250},
                                          {"practice-help", 1400},
                                          {"practice-pause", 1900},
                                          {"practice-menu", 2690}};

TEST(PracticeRun, TheLessonHelpsAfterMissesAndTheSkipReturnsToTheFrontEnd) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path work = gameflow_test::FreshWorkFolder("encore-practice-run");
    ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                         .disc = disc.Path(),
                                         .folder = work,
                                         .input = PRACTICE_SESSION,
                                         .frames = kFrames,
                                         .milestones = true,
                                         .shots = gameflow_test::ShotFrames(kShots),
                                         .drawBeforeShots = kDrawnBeforeShots}),
              0)
        << gameflow_test::RunErrors(work);

    // The practice (its events are reported as dance events) plays song 0
    // from the training stage's intro; the skip ends the game while the
    // song still plays, and the front end comes back.
    const std::vector<std::string> expected = {
        "module cInitLoadScreen", "module cFEModule",     "module cGameLoadScreen",
        "module cGame",           "event dance 2",        "event dance 3",
        "music start 0",          "module cFELoadScreen", "module cFEModule"};
    EXPECT_EQ(gameflow_test::MilestoneOrder(work / "milestones.txt"), expected);
    const std::string log = gameflow_test::RunErrors(work);
    EXPECT_EQ(log.find("trainingd"), std::string::npos) << "the training stage's world loads";
    EXPECT_TRUE(fs::exists(work / "nand" / "prof.pro")) << "the profile made at the title";

    for (const gameflow_test::Shot& shot : kShots) {
        ASSERT_NO_FATAL_FAILURE(gameflow_test::ExpectShotMatchesGolden(
            work, shot, {SHOTS_DIR, GOLDEN_DIR, "practice-drawn"}));
    }
    fs::remove_all(work);
}

}  // namespace
