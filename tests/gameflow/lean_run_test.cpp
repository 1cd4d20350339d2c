// A headless run that draws only the frames before its shots is the same
// game as one that draws them all: the trial from power-on into the first
// seconds of the dance round, once drawing every frame and once drawing
// only the two seconds before its one shot, writes the same milestones,
// the same mix, the same saves and the same picture. The long end-to-end
// tests rely on this to run at the game's speed rather than the software
// rasteriser's; a game that came to read its pixels back would part the
// two runs here.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo_disc.h"
#include "encore_command.h"
#include "game_run.h"

namespace {

namespace fs = std::filesystem;
using gameflow_test::ReadText;

// Past the first frame of the stage (700) and the dance round's intro.
constexpr int kFrames = 1000;
constexpr int kShot = 1000;

struct RunOutput {
    int exitCode = -1;
    std::string milestones;
    std::string mix;
    std::vector<std::string> saves;
    std::string shot;
};

// Plays the trial into `work`, every frame drawn unless `drawBeforeShots`
// says otherwise.
RunOutput Play(const gameflow_test::DemoDisc& disc, const fs::path& work, int drawBeforeShots) {
    RunOutput run;
    run.exitCode = gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                              .disc = disc.Path(),
                                              .folder = work,
                                              .input = TRIAL_SESSION,
                                              .frames = kFrames,
                                              .milestones = true,
                                              .wav = true,
                                              .shots = {kShot},
                                              .drawBeforeShots = drawBeforeShots});
    run.milestones = ReadText(work / "milestones.txt");
    run.mix = ReadText(work / "audio.wav");
    for (const char* name : {"prof.pro", "chor.bco", "banner.bin"}) {
        run.saves.push_back(ReadText(work / "nand" / name));
    }
    run.shot = ReadText(gameflow_test::ShotFile(work, kShot));
    return run;
}

TEST(LeanRun, DrawingOnlyBeforeTheShotsChangesNothingTheRunWrites) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path work = gameflow_test::FreshWorkFolder("encore-lean");
    const RunOutput drawn = Play(disc, work / "drawn", -1);
    const RunOutput lean = Play(disc, work / "lean", 120);
    ASSERT_EQ(drawn.exitCode, 0) << ReadText(work / "drawn" / "stderr.txt");
    ASSERT_EQ(lean.exitCode, 0) << ReadText(work / "lean" / "stderr.txt");
    EXPECT_NE(drawn.milestones.find("module cGame"), std::string::npos) << drawn.milestones;
    EXPECT_EQ(drawn.milestones, lean.milestones);
    ASSERT_FALSE(drawn.mix.empty());
    EXPECT_TRUE(drawn.mix == lean.mix) << "the two runs' mixes differ";
    for (size_t i = 0; i < drawn.saves.size(); ++i) {
        EXPECT_FALSE(drawn.saves[i].empty()) << i;
        EXPECT_TRUE(drawn.saves[i] == lean.saves[i]) << "save " << i << " differs";
    }
    ASSERT_FALSE(drawn.shot.empty());
    EXPECT_TRUE(drawn.shot == lean.shot) << "the shots differ";
    EXPECT_EQ(ReadText(work / "drawn" / "stderr.txt"), ReadText(work / "lean" / "stderr.txt"));
    if (!::testing::Test::HasFailure()) {
        fs::remove_all(work);
    }
}

}  // namespace
