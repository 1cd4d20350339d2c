// The practice as `make practice` plays it on the demo disc, headless: the
// main menu's Practice, the instructor's Side Step lesson on the training
// stage to the looping practice song, the move's help screen over the
// paused game after the missed moves (A closes it), the pause menu's skip,
// and the front end back on the practice's screen, then the main menu. The
// milestones come in that order, the saves are written, and three pictures
// match their goldens: the instructor dancing with the metronome under her,
// the help screen and the pause menu over the frozen game.
//
// A shot that differs stays in the build folder (practice-shots/); after
// checking it, copy it over the golden picture in tests/gameflow/golden/.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_disc.h"
#include "game_run.h"
#include "picture_compare.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 2700;
constexpr int kDrawnBeforeShots = 120;

struct Shot {
    const char* name;
    int frame;
};
// The instructor at about 20.8 s, four beats into her lesson; the help
// screen at about 23.3 s, before A closes it at 27 s; the pause menu at
// about 31.7 s, over the paused game.
constexpr Shot kShots[] = {
    {"practice-instructor", 1250}, {"practice-help", 1400}, {"practice-pause", 1900}};

int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The milestones without their times.
std::vector<std::string> MilestoneOrder(const fs::path& path) {
    std::vector<std::string> order;
    std::ifstream stream(path);
    for (std::string line; std::getline(stream, line);) {
        const size_t space = line.find(' ');
        if (space != std::string::npos) {
            order.push_back(line.substr(space + 1));
        }
    }
    return order;
}

TEST(PracticeRun, TheLessonHelpsAfterMissesAndTheSkipReturnsToTheFrontEnd) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path work =
        fs::temp_directory_path() / ("encore-practice-run-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "nand");
    fs::create_directories(work / "shots");

    std::string shots;
    for (const Shot& shot : kShots) {
        shots += (shots.empty() ? "" : ",") + std::to_string(shot.frame);
    }
    ASSERT_EQ(
        RunCommand(std::string(ENCORE_BINARY) + " --disc " + disc.Path() + " --nand " +
                   (work / "nand").string() + " --input " + PRACTICE_SESSION + " --frames " +
                   std::to_string(kFrames) + " --milestones " + (work / "milestones.txt").string() +
                   " --shot " + shots + " --shot-dir " + (work / "shots").string() +
                   " --draw-before-shots " + std::to_string(kDrawnBeforeShots) + " >/dev/null 2>" +
                   (work / "stderr.txt").string()),
        0)
        << gameflow_test::ReadText(work / "stderr.txt");

    // The practice (its events are reported as dance events) plays song 0
    // from the training stage's intro; the skip ends the game while the
    // song still plays, and the front end comes back.
    const std::vector<std::string> expected = {
        "module cInitLoadScreen", "module cFEModule",     "module cGameLoadScreen",
        "module cGame",           "event dance 2",        "event dance 3",
        "music start 0",          "module cFELoadScreen", "module cFEModule"};
    EXPECT_EQ(MilestoneOrder(work / "milestones.txt"), expected);
    const std::string log = gameflow_test::ReadText(work / "stderr.txt");
    EXPECT_EQ(log.find("trainingd"), std::string::npos) << "the training stage's world loads";
    EXPECT_TRUE(fs::exists(work / "nand" / "prof.pro")) << "the profile made at the title";

    for (const Shot& shot : kShots) {
        char file[32];
        std::snprintf(file, sizeof file, "shot-%06d.png", shot.frame);
        const fs::path kept = fs::path(SHOTS_DIR) / (std::string(shot.name) + ".png");
        fs::create_directories(SHOTS_DIR);
        fs::copy_file(work / "shots" / file, kept, fs::copy_options::overwrite_existing);
        host::video::Picture drawn;
        std::string why;
        ASSERT_TRUE(gxscene_test::ReadPng(kept.string(), drawn, why)) << why;
        EXPECT_EQ(gxscene_test::CheckAgainstGolden(
                      drawn, std::string(GOLDEN_DIR) + "/" + shot.name + ".png", "practice-drawn",
                      shot.name),
                  "");
    }
    fs::remove_all(work);
}

}  // namespace
