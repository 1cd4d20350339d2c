// The show as `make show` plays it on the demo disc, headless: a first run
// of content/sessions/show.txt until the imposed song has started, then the
// scripted good dancer (encore-tool playergen) for the song's level-1
// choreography after the session's lines before the music, and the
// session's lines from the music on. The second run goes through the intro
// cut scene, the player's round, the judge's comment, the outro cut scene
// and the tally back to the front end, whose show screen saves the profile.
// The milestones come in that order, the round scores above 0 %, the saved
// profile holds one show completed with its rank and the tokens earned, and
// four pictures match their goldens: the intro's welcome line, the judge's
// comment, the outro with the winner in slot 0 and the tally.
//
// A shot that differs stays in the build folder (show-shots/); after
// checking it, copy it over the golden picture in tests/gameflow/show/golden/.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo_disc.h"
#include "game_run.h"
#include "picture_compare.h"
#include "save_command.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFirstFrames = 2400;
constexpr int kShowFrames = 7200;
constexpr int kDrawnBeforeShots = 120;

struct Shot {
    const char* name;
    int frame;
};
// The session's moments: the welcome line of the intro (its answers start
// at 15.5 s), the judge's comment (it shows for six seconds after the
// song), the outro's winner line, and the tally (from about 104 s until A
// at 107 s).
constexpr Shot kShots[] = {
    {"show-intro-line", 915}, {"show-judge", 5500}, {"show-outro", 5950}, {"show-tally", 6300}};

int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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

std::string SaveDump(const fs::path& file) {
    std::FILE* out = std::tmpfile();
    std::FILE* sink = std::fopen("/dev/null", "w");
    savedump::RunSaveCommand({"dump", file.string()}, out, sink);
    std::fclose(sink);
    std::rewind(out);
    std::string text;
    char line[256];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        text += line;
    }
    std::fclose(out);
    return text;
}

TEST(ShowRun, TheDancerWinsTheShowAndTheProfileKeepsIt) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path work =
        fs::temp_directory_path() / ("encore-show-run-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "first" / "nand");
    fs::create_directories(work / "nand");
    fs::create_directories(work / "shots");

    // The first pass: the session as it stands until the song has started.
    ASSERT_EQ(RunCommand(std::string(ENCORE_BINARY) + " --disc " + disc.Path() + " --nand " +
                         (work / "first" / "nand").string() + " --input " + SHOW_SESSION +
                         " --frames " + std::to_string(kFirstFrames) + " --milestones " +
                         (work / "first" / "milestones.txt").string() + " --draw-before-shots " +
                         std::to_string(kDrawnBeforeShots) + " >/dev/null 2>" +
                         (work / "first" / "stderr.txt").string()),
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
    ASSERT_EQ(RunCommand(std::string(ENCORE_TOOL_BINARY) + " playergen --disc " + disc.Path() +
                         " --choreo " + choreography + " --recipe " + DANCE_RECIPE + " --session " +
                         (work / "menu.txt").string() + " --milestones " +
                         (work / "first" / "milestones.txt").string() + " --out " +
                         (work / "dancer.txt").string() + " >/dev/null 2>" +
                         (work / "playergen.txt").string()),
              0);
    {
        std::ofstream full(work / "session.txt");
        full << gameflow_test::ReadText(work / "dancer.txt") << after.str();
    }

    std::string shots;
    for (const Shot& shot : kShots) {
        shots += (shots.empty() ? "" : ",") + std::to_string(shot.frame);
    }
    ASSERT_EQ(RunCommand(std::string(ENCORE_BINARY) + " --disc " + disc.Path() + " --nand " +
                         (work / "nand").string() + " --input " + (work / "session.txt").string() +
                         " --frames " + std::to_string(kShowFrames) + " --milestones " +
                         (work / "milestones.txt").string() + " --results " +
                         (work / "results.txt").string() + " --shot " + shots + " --shot-dir " +
                         (work / "shots").string() + " --draw-before-shots " +
                         std::to_string(kDrawnBeforeShots) + " >/dev/null 2>" +
                         (work / "stderr.txt").string()),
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
    EXPECT_EQ(MilestoneOrder(work / "milestones.txt"), expected);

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

    for (const Shot& shot : kShots) {
        char file[32];
        std::snprintf(file, sizeof file, "shot-%06d.png", shot.frame);
        const fs::path kept = fs::path(SHOTS_DIR) / (std::string(shot.name) + ".png");
        fs::create_directories(SHOTS_DIR);
        fs::copy_file(work / "shots" / file, kept, fs::copy_options::overwrite_existing);
        host::video::Picture drawn;
        std::string why;
        ASSERT_TRUE(gxscene_test::ReadPng(kept.string(), drawn, why)) << why;
        EXPECT_EQ(
            gxscene_test::CheckAgainstGolden(
                drawn, std::string(GOLDEN_DIR) + "/" + shot.name + ".png", "show-drawn", shot.name),
            "");
    }
    fs::remove_all(work);
}

}  // namespace
