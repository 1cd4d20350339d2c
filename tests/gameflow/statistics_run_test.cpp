// A profile's statistics on the demo disc, headless, as
// content/sessions/statistics.txt plays them: two free-play rounds on the
// first profile (a karaoke sung on pitch by singergen, timed from a first
// run's music start, then a dance nobody dances), then the profiles' A on
// the profile's row opens its statistics. The rounds, averages and points
// the screen shows are the saved ones: the save holds one round of each
// type, the karaoke's average its published result, the dance's its own,
// the total points their sum, both songs played once and the karaoke's
// song the favourite (the first of two songs played as often). The screen
// matches its golden, which shows those values, and so does the same
// screen in French after a restart on the kept storage.
//
// A shot that differs stays in the build folder (statistics-shots/); after
// checking it, copy it over the golden picture in tests/gameflow/golden/.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_disc.h"
#include "encore_command.h"
#include "game_run.h"
#include "run_shots.h"
#include "save_dump.h"

namespace {

namespace fs = std::filesystem;
using gameflow_test::Shot;

constexpr int kKaraokeSong = 7;
constexpr int kDanceSong = 30;
// The statistics are shown by 146 s; the screen stands still from then on,
// so a shot after a short drawn stretch is the fully drawn one.
constexpr Shot kStatistics = {"statistics", 8790};
constexpr int kDrawnBeforeShots = 60;
// After a restart: the main menu (8 s), DOWN six times and A open the
// profiles (9 s), A on the profile's row its statistics (10.5 s).
constexpr const char* kToStatistics =
    "8.3 0 state buttons=DOWN\n8.35 0 state buttons=none\n"
    "8.4 0 state buttons=DOWN\n8.45 0 state buttons=none\n"
    "8.5 0 state buttons=DOWN\n8.55 0 state buttons=none\n"
    "8.6 0 state buttons=DOWN\n8.65 0 state buttons=none\n"
    "8.7 0 state buttons=DOWN\n8.75 0 state buttons=none\n"
    "8.8 0 state buttons=DOWN\n8.85 0 state buttons=none\n"
    "9.0 0 state buttons=A\n9.05 0 state buttons=none\n"
    "10.5 0 state buttons=A\n10.55 0 state buttons=none\n";
constexpr Shot kStatisticsFrench = {"statistics-fr", 720};

// The number after `head` on the save dump's line that starts with it.
int DumpNumber(const std::string& dump, const std::string& head, int which = 0) {
    size_t at = dump.find(head);
    if (at == std::string::npos) {
        return -1;
    }
    at += head.size();
    int value = -1;
    for (int i = 0; i <= which; ++i) {
        int read = 0;
        if (std::sscanf(dump.c_str() + at, "%d%n", &value, &read) != 1) {
            return -1;
        }
        at += static_cast<size_t>(read);
    }
    return value;
}

class StatisticsRun : public ::testing::Test {
protected:
    void SetUp() override { mWork = gameflow_test::FreshWorkFolder("encore-statistics-run"); }
    void TearDown() override {
        if (!HasFailure()) {
            fs::remove_all(mWork);
        }
    }

    fs::path mWork;
};

TEST_F(StatisticsRun, TwoRoundsShowTheirSavedScoresOnTheProfilesStatistics) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());

    // The first run: until the karaoke's music has started, drawing nothing.
    const gameflow_test::EncoreRun first = {.program = ENCORE_BINARY,
                                            .disc = disc.Path(),
                                            .folder = mWork / "first",
                                            .input = STATISTICS_SESSION,
                                            .frames = 1500,
                                            .milestones = true,
                                            .drawBeforeShots = 0};
    fs::create_directories(first.folder);
    gameflow_test::RunUntil(gameflow_test::EncoreArgv(first), first.folder / "stderr.txt", [&] {
        return gameflow_test::MusicStartMs(gameflow_test::ReadText(first.folder / "milestones.txt"),
                                           kKaraokeSong) >= 0;
    });
    const int64_t musicStart = gameflow_test::MusicStartMs(
        gameflow_test::ReadText(first.folder / "milestones.txt"), kKaraokeSong);
    ASSERT_GE(musicStart, 0) << "the first run never reached the karaoke";

    // The singer on pitch from that music start.
    const fs::path songFolder = fs::path(disc.Path()) / "data/audio/Music/007";
    char start[32];
    std::snprintf(start, sizeof start, "%.3f", static_cast<double>(musicStart) / 1000.0);
    const fs::path mic = mWork / "mic.wav";
    ASSERT_EQ(gameflow_test::RunUntil(
                  {SINGERGEN_BINARY, (songFolder / "karaoke.bts").string(), mic.string(), "--start",
                   start, "--karaoke-offset", gameflow_test::KaraokeOffset(songFolder)},
                  mWork / "singergen.txt", [] { return false; })
                  .exitCode,
              0);

    const gameflow_test::EncoreRun played = {.program = ENCORE_BINARY,
                                             .disc = disc.Path(),
                                             .folder = mWork / "played",
                                             .input = STATISTICS_SESSION,
                                             .frames = kStatistics.frame + 1,
                                             .milestones = true,
                                             .results = true,
                                             .shots = {kStatistics.frame},
                                             .drawBeforeShots = kDrawnBeforeShots,
                                             .more = {"--mic", mic.string()}};
    ASSERT_EQ(gameflow_test::PlayEncore(played), 0) << gameflow_test::RunErrors(played.folder);
    EXPECT_EQ(gameflow_test::RunErrors(played.folder), "");
    const std::string milestones = gameflow_test::ReadText(played.folder / "milestones.txt");
    ASSERT_GE(gameflow_test::MusicStartMs(milestones, kDanceSong), 0) << milestones;

    // The saved records of the profile (slot 0) against the rounds' results.
    const std::string results = gameflow_test::ReadText(played.folder / "results.txt");
    const int sung = gameflow_test::ResultPercent(results, "karaoke");
    const int danced = gameflow_test::ResultPercent(results, "dance");
    ASSERT_GT(sung, 0) << results;
    ASSERT_GE(danced, 0) << results;
    const std::string dump = gameflow_test::SaveDump(played.folder / "nand" / "prof.pro");
    // Per type: dance, dance together, karaoke, sing together.
    const int rounds[] = {1, 0, 1, 0};
    const int averages[] = {danced, 0, sung, 0};
    for (int type = 0; type < 4; ++type) {
        SCOPED_TRACE(type);
        EXPECT_EQ(DumpNumber(dump, "scores by event type: ", type), rounds[type]) << dump;
        EXPECT_EQ(DumpNumber(dump, "averages by event type: ", type), averages[type]) << dump;
    }
    EXPECT_EQ(DumpNumber(dump, "total points "), sung + danced) << dump;
    EXPECT_EQ(DumpNumber(dump, "favourite song "), kKaraokeSong) << dump;
    EXPECT_NE(dump.find("songs played: 7:1 30:1\n"), std::string::npos) << dump;
    // The screen shows those: Dance 1 round of 0, Karaoke 1 of 98, 98
    // points, 2 songs, "Northern Lights" (song 7), the style levels at 1.
    gameflow_test::ExpectShotMatchesGolden(played.folder, kStatistics,
                                           {SHOTS_DIR, GOLDEN_DIR, "statistics-drawn"});

    // The same screen in French after a restart on the kept storage.
    const fs::path restarted = mWork / "french";
    fs::create_directories(restarted);
    fs::copy(played.folder / "nand", restarted / "nand", fs::copy_options::recursive);
    const fs::path session = mWork / "to-statistics.txt";
    std::ofstream(session) << gameflow_test::kBootToMenuSession << kToStatistics;
    ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                         .disc = disc.Path(),
                                         .folder = restarted,
                                         .input = session.string(),
                                         .frames = kStatisticsFrench.frame + 1,
                                         .shots = {kStatisticsFrench.frame},
                                         .drawBeforeShots = kDrawnBeforeShots,
                                         .more = {"--lang", "3"}}),
              0)
        << gameflow_test::RunErrors(restarted);
    EXPECT_EQ(gameflow_test::RunErrors(restarted), "");
    gameflow_test::ExpectShotMatchesGolden(restarted, kStatisticsFrench,
                                           {SHOTS_DIR, GOLDEN_DIR, "statistics-drawn"});
    // Looking changes nothing: the save is as the rounds left it.
    EXPECT_EQ(gameflow_test::ReadText(restarted / "nand" / "prof.pro"),
              gameflow_test::ReadText(played.folder / "nand" / "prof.pro"));
}

}  // namespace
