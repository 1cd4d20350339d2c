// The tutorial as `make tutorial` plays it on the demo disc, headless, in
// two runs: the first plays the session (the main menu's Tutorial) until the
// tutorial's music starts; playergen --tutorial writes the scripted player
// from there, and the second run plays it. The player answers every
// explanation with A once its prompt is up and dances each groovy test from
// the stage's start; stage 8's first try is missed on purpose (the Roller
// goes on into the Criss Cross test), so its help screen shows over the
// paused game until A, and the second try passes. The milestones give every
// stage and phase in that order, at the times playergen expected, and two
// pictures match their goldens: the Criss Cross help over the paused game
// and the passed second try with its four success icons lit.
//
// The Point test, stage 10, is passed after the tutorial's song has wrapped
// round (the song loops; its audio is 64 s long): its beats go on. The run
// stops at the explanation after it (stage 11): from the Swing test on the
// game comes a beat later than playergen expects (the Swing, danced straight
// after the Criss Cross, takes a beat longer to be recognised), so its
// answers to the later prompts come too early.
//
// A shot that differs stays in the build folder (tutorial-shots/); after
// checking it, copy it over the golden picture in tests/gameflow/golden/.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo_disc.h"
#include "encore_command.h"
#include "game_run.h"
#include "run_shots.h"

namespace {

namespace fs = std::filesystem;

// The tutorial's music starts at about 16.9 s.
constexpr int kFirstFrames = 1100;
// Stage 11 starts at about 90.9 s.
constexpr int kFrames = 5500;
// A beat of the tutorial's song.
constexpr double kBeatMs = 500.0;
constexpr int kDrawnBeforeShots = 120;

// The help at about 65.8 s (the miss's timeout at 63.9 s, A at 66.9 s); the
// second try passed, its icons lit, at 76 s.
constexpr gameflow_test::Shot kShots[] = {{"tutorial-help", 3950}, {"tutorial-groovy", 4560}};

// The "tutorial STAGE PHASE" lines of a milestone log with their times.
std::vector<gameflow_test::Milestone> TutorialLines(const fs::path& log) {
    std::vector<std::string> malformed;
    std::vector<gameflow_test::Milestone> lines;
    for (const gameflow_test::Milestone& m : gameflow_test::ReadMilestones(log, &malformed)) {
        if (m.what.rfind("tutorial ", 0) == 0) {
            lines.push_back(m);
        }
    }
    return lines;
}

TEST(TutorialRun, TheScriptedPlayerMissesOnceSeesTheHelpAndPassesTheSecondTry) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path work = gameflow_test::FreshWorkFolder("encore-tutorial-run");

    ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                         .disc = disc.Path(),
                                         .folder = work / "first",
                                         .input = TUTORIAL_SESSION,
                                         .frames = kFirstFrames,
                                         .milestones = true,
                                         .drawBeforeShots = kDrawnBeforeShots}),
              0)
        << gameflow_test::RunErrors(work / "first");
    const fs::path firstMilestones = work / "first" / "milestones.txt";
    const int64_t musicStart =
        gameflow_test::MusicStartMs(gameflow_test::ReadText(firstMilestones), 0);
    ASSERT_GT(musicStart, 0) << "the first run never reached the tutorial's music";

    // The session's lines before the music start; the player from there.
    std::ifstream session(TUTORIAL_SESSION);
    std::ofstream menu(work / "menu.txt");
    for (std::string line; std::getline(session, line);) {
        int64_t ticks = 0;
        if (!gameflow_test::LineTicks(line, ticks) ||
            ticks * 1000 < musicStart * gameflow_test::kTicksPerSecond) {
            menu << line << "\n";
        }
    }
    menu.close();
    ASSERT_EQ(gameflow_test::RunUntil(
                  {ENCORE_TOOL_BINARY, "playergen", "--tutorial", "--disc", disc.Path(), "--recipe",
                   TUTORIAL_RECIPE, "--session", (work / "menu.txt").string(), "--milestones",
                   firstMilestones.string(), "--out", (work / "session.txt").string()},
                  work / "playergen.txt", [] { return false; }, work / "plan.txt")
                  .exitCode,
              0)
        << gameflow_test::ReadText(work / "playergen.txt");

    ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                         .disc = disc.Path(),
                                         .folder = work,
                                         .input = (work / "session.txt").string(),
                                         .frames = kFrames,
                                         .milestones = true,
                                         .shots = gameflow_test::ShotFrames(kShots),
                                         .drawBeforeShots = kDrawnBeforeShots}),
              0)
        << gameflow_test::RunErrors(work);
    EXPECT_EQ(gameflow_test::RunErrors(work), "") << "the run prints nothing on stderr";

    // Stages 0-7 in order, each explanation (phase 4) answered and the
    // Roller test passed at its first try (phase 0); stage 8's first try,
    // its failure explained with the help (phase 1), its second try (2);
    // then the Swing and Point tests passed at their first tries and the
    // explanation after them.
    std::vector<std::string> expected;
    for (int stage = 0; stage <= 6; ++stage) {
        expected.push_back("tutorial " + std::to_string(stage) + " 4");
    }
    for (const char* line : {"tutorial 7 0", "tutorial 8 0", "tutorial 8 1", "tutorial 8 2",
                             "tutorial 9 0", "tutorial 10 0", "tutorial 11 4"}) {
        expected.emplace_back(line);
    }
    const std::vector<gameflow_test::Milestone> lines = TutorialLines(work / "milestones.txt");
    std::vector<std::string> seen;
    for (const gameflow_test::Milestone& m : lines) {
        seen.push_back(m.what);
    }
    ASSERT_EQ(seen, expected);

    // Each line up to the Swing test comes within a frame or two of where
    // playergen expected it ("playergen: expected tutorial S P at MS ms"):
    // the plan and the game agree on the prompts, the passes, the timeout
    // and the help's pause. The lines after it come a beat later.
    std::istringstream plan(gameflow_test::ReadText(work / "plan.txt"));
    size_t next = 0;
    for (std::string line; std::getline(plan, line) && next < lines.size();) {
        int stage = 0, phase = 0;
        long long ms = 0;
        if (std::sscanf(line.c_str(), "playergen: expected tutorial %d %d at %lld ms", &stage,
                        &phase, &ms) != 3) {
            continue;
        }
        const std::string what = "tutorial " + std::to_string(stage) + " " + std::to_string(phase);
        ASSERT_EQ(what, lines[next].what);
        const double late = stage > 9 ? kBeatMs : 0.0;
        EXPECT_NEAR(static_cast<double>(lines[next].ms), static_cast<double>(ms) + late, 40.0)
            << what;
        ++next;
    }
    EXPECT_EQ(next, lines.size()) << "playergen expected every stage the run reached";

    for (const gameflow_test::Shot& shot : kShots) {
        ASSERT_NO_FATAL_FAILURE(gameflow_test::ExpectShotMatchesGolden(
            work, shot, {SHOTS_DIR, GOLDEN_DIR, "tutorial-drawn"}));
    }
    fs::remove_all(work);
}

}  // namespace
