// The show as `make show` plays it on the demo disc, headless: a first run
// of content/sessions/show.txt until the imposed song has started, then the
// scripted good dancer (encore-tool playergen) for the song's level-1
// choreography after the session's lines before the music, and the
// session's lines from the music on. The second run goes through the intro
// cut scene, the player's round, the judge's comment, the outro cut scene
// and the tally back to the front end, whose show screen saves the profile.
// The milestones come in that order, the round scores above 0 %, the saved
// profile holds one show completed with its rank and the tokens earned, and
// five pictures match their goldens: the intro's welcome line, the dancer
// in the middle of the round, the judge's comment, the outro with the
// winner in slot 0 and the tally. The round plays on stage 2, the arena,
// the one stage that runs the stage particles: its two emitters' colours
// rise behind the dancer, blues and cyans on the left, purples on the right.
//
// A shot that differs stays in the build folder (show-shots/); after
// checking it, copy it over the golden picture in tests/gameflow/show/golden/.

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
#include "save_dump.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFirstFrames = 2400;
constexpr int kShowFrames = 7200;
constexpr int kDrawnBeforeShots = 120;

// The session's moments: the welcome line of the intro (its answers start
// at 15.5 s), the judge's comment (it shows for six seconds after the
// song), the outro's winner line, and the tally (from about 104 s until A
// at 107 s).
constexpr gameflow_test::Shot kShots[] = {
    {"show-intro-line", 915}, {"show-judge", 5500}, {"show-outro", 5950}, {"show-tally", 6300}};
// The dancer in the round, this long after the song's music start.
constexpr int64_t kArenaAfterMusicMs = 24000;
// Where the two emitters' particles stand in that picture (x0, y0, x1, y1):
// the left one's over the left stands, the right one's over the right.
constexpr int kLeftParticlesBox[4] = {0, 0, 200, 100};
constexpr int kRightParticlesBox[4] = {440, 0, 640, 100};

// The pixels of `picture` inside `box` for which `wanted` holds.
template <typename Wanted>
int CountIn(const host::video::Picture& picture, const int (&box)[4], Wanted wanted) {
    int found = 0;
    for (int y = box[1]; y < box[3]; ++y) {
        for (int x = box[0]; x < box[2]; ++x) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(picture.width) +
                               static_cast<size_t>(x)) *
                              3;
            found += wanted(picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]) ? 1 : 0;
        }
    }
    return found;
}

using gameflow_test::SaveDump;

TEST(ShowRun, TheDancerWinsTheShowAndTheProfileKeepsIt) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path work = gameflow_test::FreshWorkFolder("encore-show-run");

    // The first pass: the session as it stands until the song has started.
    ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                         .disc = disc.Path(),
                                         .folder = work / "first",
                                         .input = SHOW_SESSION,
                                         .frames = kFirstFrames,
                                         .milestones = true,
                                         .drawBeforeShots = kDrawnBeforeShots}),
              0);
    const std::string first = gameflow_test::ReadText(work / "first" / "milestones.txt");
    int song = -1;
    int64_t musicStart = -1;
    for (const int candidate : {30, 7}) {
        const int64_t at = gameflow_test::MusicStartMs(first, candidate);
        if (at >= 0) {
            song = candidate;
            musicStart = at;
        }
    }
    ASSERT_GE(song, 0) << "the first pass never reached the show's song";

    // The session's lines before the music, the dancer, the lines after.
    std::ifstream session(SHOW_SESSION);
    std::ofstream menu(work / "menu.txt");
    std::ostringstream after;
    for (std::string line; std::getline(session, line);) {
        std::istringstream fields(line);
        double seconds = 0.0;
        const bool timed = !line.empty() && line[0] != '#' && (fields >> seconds);
        if (timed && seconds * 1000.0 >= static_cast<double>(musicStart)) {
            after << line << "\n";
        } else {
            menu << line << "\n";
        }
    }
    menu.close();
    char choreography[16];
    std::snprintf(choreography, sizeof choreography, "%03d_1_1_00", song);
    ASSERT_EQ(
        gameflow_test::RunUntil(
            {ENCORE_TOOL_BINARY, "playergen", "--disc", disc.Path(), "--choreo", choreography,
             "--recipe", DANCE_RECIPE, "--session", (work / "menu.txt").string(), "--milestones",
             (work / "first" / "milestones.txt").string(), "--out", (work / "dancer.txt").string()},
            work / "playergen.txt", [] { return false; })
            .exitCode,
        0);
    {
        std::ofstream full(work / "session.txt");
        full << gameflow_test::ReadText(work / "dancer.txt") << after.str();
    }

    const gameflow_test::Shot arena{
        "show-arena", static_cast<int>((musicStart + kArenaAfterMusicMs) * 60 / 1000)};
    std::vector<int> shots = gameflow_test::ShotFrames(kShots);
    shots.push_back(arena.frame);
    ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                         .disc = disc.Path(),
                                         .folder = work,
                                         .input = (work / "session.txt").string(),
                                         .frames = kShowFrames,
                                         .milestones = true,
                                         .results = true,
                                         .shots = shots,
                                         .drawBeforeShots = kDrawnBeforeShots}),
              0);

    // The intro cut scene (game type 32), the player's round, the outro cut
    // scene, then the front end.
    const std::vector<std::string> expected = {"module cInitLoadScreen",
                                               "module cFEModule",
                                               "module cGameLoadScreen",
                                               "module cGame",
                                               "event event 2",
                                               "event event 3",
                                               "event event 4",
                                               "event event 5",
                                               "module cGameLoadScreen",
                                               "module cGame",
                                               "event dance 1",
                                               "event dance 2",
                                               "event dance 3",
                                               "music start " + std::to_string(song),
                                               "music end " + std::to_string(song),
                                               "event dance 4",
                                               "event dance 5",
                                               "module cGameLoadScreen",
                                               "module cGame",
                                               "event event 2",
                                               "event event 3",
                                               "event event 4",
                                               "event event 5",
                                               "module cFELoadScreen",
                                               "module cFEModule"};
    EXPECT_EQ(gameflow_test::MilestoneOrder(work / "milestones.txt"), expected);

    const int percent =
        gameflow_test::ResultPercent(gameflow_test::ReadText(work / "results.txt"), "dance");
    EXPECT_GT(percent, 0) << "the scripted dancer's round";

    // The show's screen saved the profile: one show completed, one rank
    // counted, tokens earned.
    const std::string dump = SaveDump(work / "nand" / "prof.pro");
    int tokens = -1;
    int spent = -1;
    int shows = -1;
    const size_t stats = dump.find("stats: ");
    ASSERT_NE(stats, std::string::npos) << dump;
    ASSERT_EQ(std::sscanf(dump.c_str() + stats, "stats: tokens %d spent %d star shows %d", &tokens,
                          &spent, &shows),
              3)
        << dump;
    EXPECT_EQ(shows, 1);
    EXPECT_GT(tokens, 0);
    const size_t rankings = dump.find("rankings: ", stats);
    ASSERT_NE(rankings, std::string::npos) << dump;
    int counts[4] = {-1, -1, -1, -1};
    ASSERT_EQ(std::sscanf(dump.c_str() + rankings, "rankings: %d %d %d %d", &counts[0], &counts[1],
                          &counts[2], &counts[3]),
              4);
    EXPECT_EQ(counts[0] + counts[1] + counts[2] + counts[3], 1) << "one rank counted";

    for (const gameflow_test::Shot& shot : kShots) {
        ASSERT_NO_FATAL_FAILURE(gameflow_test::ExpectShotMatchesGolden(
            work, shot, {SHOTS_DIR, GOLDEN_DIR, "show-drawn"}));
    }
    host::video::Picture round;
    ASSERT_NO_FATAL_FAILURE(gameflow_test::ExpectShotMatchesGolden(
        work, arena, {SHOTS_DIR, GOLDEN_DIR, "show-drawn"}, &round));
    const auto blue = [](int r, int g, int b) { return b > 150 && b > r + 60 && b > g + 30; };
    const auto purple = [](int r, int g, int b) { return r > 150 && b > 150 && g + 60 < r; };
    EXPECT_GT(CountIn(round, kLeftParticlesBox, blue), 3000) << "the left emitter's blues";
    EXPECT_GT(CountIn(round, kRightParticlesBox, purple), 3000) << "the right emitter's purples";
    fs::remove_all(work);
}

}  // namespace
