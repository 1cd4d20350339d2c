// The tutorial as `make tutorial` plays it on the demo disc, headless: the
// first run plays the session (the main menu's Tutorial) until the
// tutorial's music starts, which waits for the dancer's entrance and no
// more; playergen --tutorial writes the scripted player from there, and
// the runs after it play that player. The player answers every
// explanation with A once its prompt is up, dances each groovy test from
// the stage's start, misses stage 8's first try on purpose (the Roller
// goes on into the Criss Cross test), so its help screen shows over the
// paused game until A and the second try passes, and passes the flourish,
// charge, combo and spotlight tests. When the classifier names a groovy is
// known only from a run, so each run's stage lines re-time the plan
// (playergen --observed) until a run shows every stage where its plan
// expects it; a run is stopped as soon as a stage line comes elsewhere.
// The last run gives every stage 0-19 and phase in order, the outro and the
// front end's main menu, and five pictures match their goldens: the Criss
// Cross help over the paused game, the passed second try with its four
// success icons lit, the flourish stage passed, the tutorial's last line,
// and the main menu back on the tutorial's entry.
//
// A shot that differs stays in the build folder (tutorial-shots/); after
// checking it, copy it over the golden picture in tests/gameflow/golden/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo_disc.h"
#include "encore_command.h"
#include "game_run.h"
#include "run_shots.h"
#include "support/host_wav.h"

namespace {

namespace fs = std::filesystem;

// The tutorial's music starts at about 16.9 s.
constexpr int kFirstFrames = 1100;
// The outro ends at about 142.7 s and the main menu is up at 144.2 s.
constexpr int kFrames = 8740;
constexpr int kDrawnBeforeShots = 120;
// The dancer's entrance before the song: the hip-hop walk (4 s) and its
// turn into the idle (2 s), from the event's start, since the tutorial puts
// no intro overlay of its own first; the song starts within a few frames
// of the entrance's end.
constexpr int64_t kEntranceMs = 6000;
constexpr int64_t kEntranceSlackMs = 120;
// Runs of the plan before it must stand.
constexpr int kPasses = 8;
// How far a stage line may come from where the plan expects it: a frame
// or two.
constexpr int64_t kLineSlackMs = 40;

// The help at about 65.8 s (the miss's timeout at 63.9 s, A at 66.9 s); the
// second try passed, its icons lit, at 76 s; the flourish passed at 96.5 s
// (stage 12 from 93.7 s); the last line (stage 19) with its prompt at 139.7 s;
// the main menu at 145.5 s, once its load screen has faded.
constexpr gameflow_test::Shot kShots[] = {{"tutorial-help", 3950},
                                          {"tutorial-groovy", 4560},
                                          {"tutorial-flourish", 5790},
                                          {"tutorial-end", 8380},
                                          {"tutorial-menu", 8730}};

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

// The stage lines a plan expects ("playergen: expected tutorial S P at MS
// ms"), as milestones.
std::vector<gameflow_test::Milestone> ExpectedLines(const fs::path& plan) {
    std::vector<gameflow_test::Milestone> lines;
    std::istringstream text(gameflow_test::ReadText(plan));
    for (std::string line; std::getline(text, line);) {
        int stage = 0, phase = 0;
        long long ms = 0;
        if (std::sscanf(line.c_str(), "playergen: expected tutorial %d %d at %lld ms", &stage,
                        &phase, &ms) == 3) {
            lines.push_back(
                {ms, "tutorial " + std::to_string(stage) + " " + std::to_string(phase)});
        }
    }
    return lines;
}

// Whether the stage lines seen so far all came where the plan expects them.
bool FollowsPlan(const std::vector<gameflow_test::Milestone>& seen,
                 const std::vector<gameflow_test::Milestone>& expected) {
    for (size_t i = 0; i < seen.size(); ++i) {
        if (i >= expected.size() || seen[i].what != expected[i].what ||
            std::llabs(seen[i].ms - expected[i].ms) > kLineSlackMs) {
            return false;
        }
    }
    return true;
}

TEST(TutorialRun, TheScriptedPlayerPlaysEveryStageToTheMainMenu) {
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
    // The silence before the song is the dancer's entrance, neither cut
    // short nor drawn out.
    int64_t eventStart = -1;
    std::vector<std::string> malformed;
    for (const gameflow_test::Milestone& m :
         gameflow_test::ReadMilestones(firstMilestones, &malformed)) {
        if (m.what == "event dance 2" && eventStart < 0) {
            eventStart = m.ms;
        }
    }
    ASSERT_GE(eventStart, 0) << "the tutorial's event never started";
    EXPECT_GE(musicStart - eventStart, kEntranceMs) << "the song came before the entrance ended";
    EXPECT_LE(musicStart - eventStart, kEntranceMs + kEntranceSlackMs)
        << "the song waited past the entrance";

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

    // Plan, play, re-time from the run's stage lines, until the plan stands.
    const fs::path run = work / "run";
    std::string played;
    bool stands = false;
    for (int pass = 0; pass < kPasses && !stands; ++pass) {
        std::vector<std::string> argv = {ENCORE_TOOL_BINARY,
                                         "playergen",
                                         "--tutorial",
                                         "--disc",
                                         disc.Path(),
                                         "--recipe",
                                         TUTORIAL_RECIPE,
                                         "--session",
                                         (work / "menu.txt").string(),
                                         "--milestones",
                                         firstMilestones.string(),
                                         "--out",
                                         (work / "session.txt").string()};
        if (pass > 0) {
            argv.push_back("--observed");
            argv.push_back((run / "milestones.txt").string());
        }
        ASSERT_EQ(gameflow_test::RunUntil(
                      argv, work / "playergen.txt", [] { return false; }, work / "plan.txt")
                      .exitCode,
                  0)
            << gameflow_test::ReadText(work / "playergen.txt");
        const std::string planned = gameflow_test::ReadText(work / "session.txt");
        if (planned == played) {
            stands = true;
            break;
        }
        played = planned;
        const std::vector<gameflow_test::Milestone> expected = ExpectedLines(work / "plan.txt");
        fs::remove_all(run);
        fs::create_directories(run);
        const gameflow_test::EncoreRun encore{.program = ENCORE_BINARY,
                                              .disc = disc.Path(),
                                              .folder = run,
                                              .input = (work / "session.txt").string(),
                                              .frames = kFrames,
                                              .milestones = true,
                                              .wav = true,
                                              .shots = gameflow_test::ShotFrames(kShots),
                                              .drawBeforeShots = kDrawnBeforeShots};
        // A run whose stage lines leave the plan has shown what re-times it.
        const gameflow_test::ChildRun child = gameflow_test::RunUntil(
            gameflow_test::EncoreArgv(encore), run / "stderr.txt",
            [&] { return !FollowsPlan(TutorialLines(run / "milestones.txt"), expected); });
        ASSERT_TRUE(child.done || child.exitCode == 0) << gameflow_test::RunErrors(run);
    }
    ASSERT_TRUE(stands) << "the plan still changes after " << kPasses << " runs";
    EXPECT_EQ(gameflow_test::RunErrors(run), "") << "the run prints nothing on stderr";

    // Stages 0-7 in order, each explanation (phase 4) answered and the
    // Roller test passed at its first try (phase 0); stage 8's first try,
    // its failure explained with the help (phase 1), its second try (2);
    // then every later stage at its first try, to the last line.
    std::vector<std::string> expected;
    for (int stage = 0; stage <= 19; ++stage) {
        const bool test =
            (stage >= 7 && stage <= 10) || stage == 12 || stage == 14 || stage == 16 || stage == 18;
        expected.push_back("tutorial " + std::to_string(stage) + (test ? " 0" : " 4"));
        if (stage == 8) {
            expected.emplace_back("tutorial 8 1");
            expected.emplace_back("tutorial 8 2");
        }
    }
    const std::vector<gameflow_test::Milestone> lines = TutorialLines(run / "milestones.txt");
    std::vector<std::string> seen;
    for (const gameflow_test::Milestone& m : lines) {
        seen.push_back(m.what);
    }
    ASSERT_EQ(seen, expected);
    // The last run came where the plan, re-timed from the run before it,
    // expects every line, and so does every run of the same session.
    EXPECT_TRUE(FollowsPlan(lines, ExpectedLines(work / "plan.txt")));

    // After the last line: the outro (state 4), the event's end (5) and the
    // front end's main menu.
    const std::vector<std::string> order = gameflow_test::MilestoneOrder(run / "milestones.txt");
    const auto last = std::find(order.begin(), order.end(), "tutorial 19 4");
    ASSERT_NE(last, order.end());
    const std::vector<std::string> after(last + 1, order.end());
    const std::vector<std::string> ending = {"event dance 4", "event dance 5",
                                             "module cFELoadScreen", "module cFEModule"};
    ASSERT_GE(after.size(), ending.size());
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 4), ending);

    // A clean mix across the help's pause and resume and the tutorial's end:
    // no sample at full scale, a true peak of at most -1 dBTP, no step to
    // silence. The help's pause is the Pause plug-in's 64-sample fade, which
    // here runs over a kick's onset (the music rises inside it): it starts
    // within a tenth of a second of the miss's milestone (phase 1).
    std::vector<host_wav::PauseFade> pauses;
    for (const gameflow_test::Milestone& m : lines) {
        if (m.what == "tutorial 8 1") {
            pauses.push_back({m.ms / 1000.0, m.ms / 1000.0 + 0.1});
        }
    }
    ASSERT_EQ(pauses.size(), 1u);
    host_wav::ExpectACleanMix(host_wav::Read(run / "audio.wav"), "the tutorial's mix", pauses);

    for (const gameflow_test::Shot& shot : kShots) {
        ASSERT_NO_FATAL_FAILURE(gameflow_test::ExpectShotMatchesGolden(
            run, shot, {SHOTS_DIR, GOLDEN_DIR, "tutorial-drawn"}));
    }
    fs::remove_all(work);
}

}  // namespace
