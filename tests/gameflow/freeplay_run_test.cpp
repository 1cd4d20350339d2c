// Free play on the demo disc, headless, as `make freeplay` plays it: each
// of the four game types from the main menu's song list (a dance, a karaoke
// song, a dance together on the disco with one pause, a song sung
// together). A first run of the session stops once the song has started;
// the scripted dancers (encore-tool playergen, one a remote for the dance
// together) or the synthetic singer (singergen) are timed from its music
// start, and the second run plays the song, the results splash and the
// song list after it. The milestones come in order, every human scores the
// good player's band, the saved profiles hold the one score of their type
// and the song played once, and the splash and the song list match their
// goldens (with the players' screen, the pause menu over the round, the two
// dancers on the disco and the duet lane). The pause holds the song: the mix
// is silent until the resume and the song ends later by the pause. A
// second singer who sings only the first part scores the first player
// alone. The pause menu's Restart plays the song again to one result and
// its Quit returns to the song list with nothing saved; quitting the
// trial's dance round opens the trial's results, not the karaoke round. A
// players' screen asking for a set-up the game cannot make stays in the
// front end with one line on stderr. A song stream with one chunk's size
// changed on the disc shows the read-error box during the round, with a
// line naming the file, instead of a round whose clock stops for good.
//
// A shot that differs stays in the build folder (freeplay-shots/); after
// checking it, copy it over the golden picture in
// tests/gameflow/freeplay/golden/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo_disc.h"
#include "disc_table_writer.h"
#include "encore_command.h"
#include "error_box.h"
#include "game_run.h"
#include "run_shots.h"
#include "save_dump.h"
#include "support/host_wav.h"

namespace {

namespace fs = std::filesystem;
using gameflow_test::Shot;

constexpr int kDrawnBeforeShots = 120;
constexpr int64_t kRetracesPerSecond = 60;
// The input scripts' virtual ticks (the bus clock over four).
using gameflow_test::kTicksPerSecond;
// The good player's band.
constexpr int kGoodPercent = 75;
// A song's music lasts its 48 s of beats and one second of silence.
constexpr int64_t kSongMs = 49'000;

// A shot this long after the song's music start.
struct Landmark {
    const char* name;
    int64_t afterMusicMs;
};

struct GameCase {
    const char* game;  // content/sessions/freeplay_<game>.txt
    const char* kind;  // the events' and the results' kind
    int song;
    int players;
    int typeIndex;  // the game type's entry in a profile's score record
    // A shot at a fixed frame (none when its name is null), then the shots
    // from the music start, the last one being the song list.
    Shot fixed;
    std::vector<Landmark> landmarks;
};

const GameCase kCases[] = {
    // Kit 24 s into the song with a feedback word over her, clear of the
    // count-down above it.
    {"dance",
     "dance",
     30,
     1,
     0,
     {nullptr, 0},
     {{"freeplay-dance-word", 24'000},
      {"freeplay-dance-splash", 52'500},
      {"freeplay-songlist-30", 58'000}}},
    {"karaoke",
     "karaoke",
     7,
     1,
     2,
     {nullptr, 0},
     {{"freeplay-karaoke-splash", 52'500}, {"freeplay-songlist-7", 58'000}}},
    // The players' screen just before the start: Kit and Juno dancing
    // together on the disco. The pause menu over the paused round, the two
    // dancers on the disco after the resume (the song held 3 s by the pause).
    {"coop_dance",
     "dance",
     30,
     2,
     1,
     {"freeplay-players", 777},
     {{"freeplay-pause", 21'000},
      {"freeplay-coop-dance", 28'000},
      {"freeplay-coop-dance-splash", 56'000},
      {"freeplay-songlist-30", 64'000}}},
    // The duet lane 24 s into the song: both singers' tubes on it.
    {"coop_karaoke",
     "karaoke",
     7,
     2,
     3,
     {nullptr, 0},
     {{"freeplay-duet-lane", 24'000},
      {"freeplay-coop-karaoke-splash", 52'500},
      {"freeplay-songlist-7", 58'000}}},
};

std::string SessionOf(const std::string& game) {
    return std::string(FREEPLAY_SESSIONS) + "/freeplay_" + game + ".txt";
}

using gameflow_test::SaveDump;

// The lines of a profile slot's block in a save dump ("slot N: profile" up
// to the next slot); empty when the slot holds no profile.
std::string SlotBlock(const std::string& dump, int slot) {
    const std::string head = "slot " + std::to_string(slot) + ": profile";
    const size_t from = dump.find(head);
    if (from == std::string::npos) {
        return {};
    }
    const size_t to = dump.find("\nslot ", from + head.size());
    return dump.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// A profile's score record as the dump prints it.
struct ScoreRecord {
    int average = -1;
    int totalPoints = -1;
    int scores = -1;
    int byType[4] = {-1, -1, -1, -1};
    int averageByType[4] = {-1, -1, -1, -1};
    std::string songsPlayed;
};

ScoreRecord ReadScore(const std::string& block) {
    ScoreRecord record;
    const auto at = [&](const char* head) {
        const size_t found = block.find(head);
        return found == std::string::npos ? "" : block.c_str() + found;
    };
    std::sscanf(at("score: "), "score: average %d total points %d scores %d", &record.average,
                &record.totalPoints, &record.scores);
    std::sscanf(at("scores by event type: "), "scores by event type: %d %d %d %d",
                &record.byType[0], &record.byType[1], &record.byType[2], &record.byType[3]);
    std::sscanf(at("averages by event type: "), "averages by event type: %d %d %d %d",
                &record.averageByType[0], &record.averageByType[1], &record.averageByType[2],
                &record.averageByType[3]);
    const size_t played = block.find("songs played: ");
    if (played != std::string::npos) {
        const size_t end = block.find('\n', played);
        record.songsPlayed = block.substr(
            played + 14, end == std::string::npos ? std::string::npos : end - played - 14);
    }
    return record;
}

int CountLines(const std::string& text, const std::string& part) {
    int count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        count += line.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

using gameflow_test::KaraokeOffset;
using gameflow_test::LineTicks;
using gameflow_test::MergeSession;

class FreePlayRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sDisc = new gameflow_test::DemoDisc(); }
    static void TearDownTestSuite() {
        delete sDisc;
        sDisc = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(sDisc->Built());
        mWork = gameflow_test::FreshWorkFolder("encore-freeplay-run");
    }
    void TearDown() override { fs::remove_all(mWork); }

    gameflow_test::EncoreRun Run(const std::string& name, const std::string& session, int frames,
                                 const std::vector<Shot>& shots) const {
        return {.program = ENCORE_BINARY,
                .disc = sDisc->Path(),
                .folder = mWork / name,
                .input = session,
                .frames = frames,
                .milestones = true,
                .results = true,
                .shots = gameflow_test::ShotFrames(shots),
                .drawBeforeShots = kDrawnBeforeShots};
    }

    // Plays `run` until `done` answers true (or the run ends).
    static void PlayUntil(const gameflow_test::EncoreRun& run, const std::function<bool()>& done) {
        fs::create_directories(run.folder);
        gameflow_test::RunUntil(gameflow_test::EncoreArgv(run), run.folder / "stderr.txt", done);
    }

    // Runs a content tool to its end; its exit code.
    int Tool(const std::vector<std::string>& argv, const std::string& log) const {
        return gameflow_test::RunUntil(argv, mWork / log, [] { return false; }).exitCode;
    }

    void ExpectShot(const std::string& run, const Shot& shot) const {
        ASSERT_NO_FATAL_FAILURE(gameflow_test::ExpectShotMatchesGolden(
            mWork / run, shot, {SHOTS_DIR, GOLDEN_DIR, "freeplay-drawn"}));
    }

    static gameflow_test::DemoDisc* sDisc;
    fs::path mWork;
};

gameflow_test::DemoDisc* FreePlayRun::sDisc = nullptr;

TEST_F(FreePlayRun, EachGameTypePlaysFromTheSongListAndSavesItsScores) {
    for (const GameCase& game : kCases) {
        SCOPED_TRACE(game.game);
        const std::string session = SessionOf(game.game);
        const std::string first = std::string("first-") + game.game;

        // The first run: until the song has started.
        PlayUntil(Run(first, session, 3000, {}), [&] {
            return gameflow_test::MusicStartMs(
                       gameflow_test::ReadText(mWork / first / "milestones.txt"), game.song) >= 0;
        });
        const int64_t musicStart = gameflow_test::MusicStartMs(
            gameflow_test::ReadText(mWork / first / "milestones.txt"), game.song);
        ASSERT_GE(musicStart, 0) << "the first run never reached the song";

        // The session's lines before the music start and after it.
        std::ifstream lines(session);
        std::ofstream menu(mWork / "menu.txt");
        std::vector<std::string> after;
        for (std::string line; std::getline(lines, line);) {
            int64_t ticks = 0;
            if (gameflow_test::LineTicks(line, ticks) &&
                ticks * 1000 >= musicStart * gameflow_test::kTicksPerSecond) {
                after.push_back(line);
            } else {
                menu << line << "\n";
            }
        }
        menu.close();

        // The players: the scripted dancers, or the singer on the microphone.
        const std::string milestones = (mWork / first / "milestones.txt").string();
        std::vector<std::string> mic;
        std::string players;
        char folder[8];
        std::snprintf(folder, sizeof folder, "%03d", game.song);
        if (std::string(game.kind) == "dance") {
            std::string from = (mWork / "menu.txt").string();
            for (int remote = 0; remote < game.players; ++remote) {
                char choreography[16];
                std::snprintf(choreography, sizeof choreography, "%s_%d_1_00", folder,
                              game.players);
                const std::string out = (mWork / ("dancer" + std::to_string(remote))).string();
                std::vector<std::string> argv = {ENCORE_TOOL_BINARY,
                                                 "playergen",
                                                 "--disc",
                                                 sDisc->Path(),
                                                 "--choreo",
                                                 choreography,
                                                 "--recipe",
                                                 DANCE_RECIPE,
                                                 "--session",
                                                 from,
                                                 "--milestones",
                                                 milestones,
                                                 "--out",
                                                 out};
                if (game.players == 2) {
                    argv.insert(argv.end(), {"--remote", std::to_string(remote), "--dancer",
                                             std::to_string(remote)});
                }
                ASSERT_EQ(Tool(argv, "playergen.txt"), 0) << "see " << (mWork / "playergen.txt");
                from = out;
            }
            players = gameflow_test::ReadText(from);
        } else {
            const fs::path songFolder = fs::path(sDisc->Path()) / "data/audio/Music" / folder;
            char start[32];
            std::snprintf(start, sizeof start, "%.3f", static_cast<double>(musicStart) / 1000.0);
            ASSERT_EQ(Tool({SINGERGEN_BINARY, (songFolder / "karaoke.bts").string(),
                            (mWork / "mic.wav").string(), "--start", start, "--karaoke-offset",
                            KaraokeOffset(songFolder)},
                           "singergen.txt"),
                      0);
            mic = {"--mic", (mWork / "mic.wav").string()};
            players = gameflow_test::ReadText(mWork / "menu.txt");
        }
        {
            std::ofstream full(mWork / "session.txt");
            full << gameflow_test::MergeSession(players, after);
        }

        // The second run, to the song list after the splash.
        std::vector<Shot> shots;
        if (game.fixed.name != nullptr) {
            shots.push_back(game.fixed);
        }
        for (const Landmark& landmark : game.landmarks) {
            shots.push_back({landmark.name, static_cast<int>((musicStart + landmark.afterMusicMs) *
                                                             kRetracesPerSecond / 1000)});
        }
        gameflow_test::EncoreRun second =
            Run(game.game, (mWork / "session.txt").string(), shots.back().frame + 1, shots);
        second.wav = true;
        second.more = mic;
        ASSERT_EQ(gameflow_test::PlayEncore(second), 0)
            << gameflow_test::RunErrors(mWork / game.game);
        EXPECT_EQ(gameflow_test::RunErrors(mWork / game.game), "");

        // The song's event, its music, its end, the front end again.
        const std::string kind = game.kind;
        const std::string song = std::to_string(game.song);
        const std::vector<std::string> expected = {
            "module cInitLoadScreen", "module cFEModule",     "module cGameLoadScreen",
            "module cGame",           "event " + kind + " 1", "event " + kind + " 2",
            "event " + kind + " 3",   "music start " + song,  "music end " + song,
            "event " + kind + " 4",   "event " + kind + " 5", "module cFELoadScreen",
            "module cFEModule"};
        EXPECT_EQ(gameflow_test::MilestoneOrder(mWork / game.game / "milestones.txt"), expected);

        // Every human in the good player's band; the save holds the score.
        const std::string results = gameflow_test::ReadText(mWork / game.game / "results.txt");
        const std::string dump = SaveDump(mWork / game.game / "nand" / "prof.pro");
        EXPECT_EQ(gameflow_test::ResultPercent(results, kind, game.players), -1)
            << "no result for a player who did not play";
        for (int player = 0; player < game.players; ++player) {
            SCOPED_TRACE("player " + std::to_string(player + 1));
            const int percent = gameflow_test::ResultPercent(results, kind, player);
            std::printf("%s: player %d %d %%\n", game.game, player + 1, percent);
            EXPECT_GE(percent, kGoodPercent);
            const ScoreRecord record = ReadScore(SlotBlock(dump, player));
            EXPECT_EQ(record.scores, 1);
            EXPECT_EQ(record.average, percent);
            EXPECT_EQ(record.totalPoints, percent);
            for (int type = 0; type < 4; ++type) {
                EXPECT_EQ(record.byType[type], type == game.typeIndex ? 1 : 0) << type;
                EXPECT_EQ(record.averageByType[type], type == game.typeIndex ? percent : 0) << type;
            }
            EXPECT_EQ(record.songsPlayed, song + ":1");
        }

        for (const Shot& shot : shots) {
            ExpectShot(game.game, shot);
        }

        // A clean mix, also where two dance and both dancers' cues sound at
        // once, and across the co-op dance's pause and resume.
        host_wav::ExpectACleanMix(host_wav::Read(mWork / game.game / "audio.wav"), game.game);

        if (std::string(game.game) == "coop_dance") {
            // The pause holds the song: nothing is heard from half a second
            // after PLUS until the resume, and the song ends that much later.
            int64_t pauseMs = -1;
            int64_t resumeMs = -1;
            for (const std::string& line : after) {
                int64_t ticks = 0;
                if (!gameflow_test::LineTicks(line, ticks)) {
                    continue;
                }
                if (pauseMs < 0 && line.find("buttons=PLUS") != std::string::npos) {
                    pauseMs = ticks * 1000 / gameflow_test::kTicksPerSecond;
                } else if (pauseMs >= 0 && resumeMs < 0 &&
                           line.find("buttons=A") != std::string::npos) {
                    resumeMs = ticks * 1000 / gameflow_test::kTicksPerSecond;
                }
            }
            ASSERT_GT(resumeMs, pauseMs);
            EXPECT_NEAR(static_cast<double>(pauseMs - musicStart), 20'000.0, 500.0)
                << "the session pauses 20 s into the song";
            const host_wav::Wav wav = host_wav::Read(mWork / game.game / "audio.wav");
            for (int64_t at = pauseMs + 500; at + 250 <= resumeMs; at += 250) {
                EXPECT_LT(host_wav::WindowLevelDb(wav, at, 250), -60.0) << "at " << at << " ms";
            }
            std::vector<std::string> malformed;
            const std::vector<gameflow_test::Milestone> played =
                gameflow_test::ReadMilestones(mWork / game.game / "milestones.txt", &malformed);
            ASSERT_GE(played.size(), 9u);
            EXPECT_NEAR(static_cast<double>(played[8].ms - played[7].ms),
                        static_cast<double>(kSongMs + resumeMs - pauseMs), 500.0);
        }

        if (std::string(game.game) == "coop_karaoke") {
            // A singer of the first part only: the first player sings, the
            // second does not. Stopped once both results are in.
            const fs::path songFolder = fs::path(sDisc->Path()) / "data/audio/Music" / folder;
            char start[32];
            std::snprintf(start, sizeof start, "%.3f", static_cast<double>(musicStart) / 1000.0);
            ASSERT_EQ(Tool({SINGERGEN_BINARY, (songFolder / "karaoke.bts").string(),
                            (mWork / "singer0.wav").string(), "--start", start, "--karaoke-offset",
                            KaraokeOffset(songFolder), "--singer", "0"},
                           "singergen.txt"),
                      0);
            gameflow_test::EncoreRun alone =
                Run("singer0", (mWork / "session.txt").string(), 6000, {});
            alone.more = {"--mic", (mWork / "singer0.wav").string()};
            PlayUntil(alone, [&] {
                return gameflow_test::ResultPercent(
                           gameflow_test::ReadText(mWork / "singer0" / "results.txt"), kind, 1) >=
                       0;
            });
            const std::string sung = gameflow_test::ReadText(mWork / "singer0" / "results.txt");
            const int first = gameflow_test::ResultPercent(sung, kind, 0);
            const int second = gameflow_test::ResultPercent(sung, kind, 1);
            std::printf("singer 0 alone: player 1 %d %%, player 2 %d %%\n", first, second);
            EXPECT_GE(first, kGoodPercent);
            EXPECT_GE(second, 0);
            EXPECT_LT(second, 25);
        }
    }
}

// The dance alone from the song list, PLUS 20 s into the song (38.5 s).
std::string PausedDanceSession(const std::string& answers) {
    std::ifstream lines(SessionOf("dance"));
    std::string session;
    for (std::string line; std::getline(lines, line);) {
        int64_t ticks = 0;
        if (!gameflow_test::LineTicks(line, ticks) || ticks < 30 * gameflow_test::kTicksPerSecond) {
            session += line + "\n";
        }
    }
    return session + "38.5   0 state buttons=PLUS\n38.6   0 state buttons=none\n" + answers;
}

TEST_F(FreePlayRun, PauseMenuRestartPlaysTheSongAgainToOneResult) {
    {
        std::ofstream out(mWork / "restart.txt");
        out << PausedDanceSession(
            "39.5   0 state buttons=DOWN\n39.6   0 state buttons=none\n"
            "40.0   0 state buttons=A\n40.1   0 state buttons=none\n");
    }
    PlayUntil(Run("restart", (mWork / "restart.txt").string(), 7000, {}), [&] {
        return gameflow_test::ResultPercent(
                   gameflow_test::ReadText(mWork / "restart" / "results.txt"), "dance") >= 0;
    });
    const std::vector<std::string> order =
        gameflow_test::MilestoneOrder(mWork / "restart" / "milestones.txt");
    EXPECT_EQ(std::count(order.begin(), order.end(), "music start 30"), 2);
    EXPECT_EQ(std::count(order.begin(), order.end(), "event dance 1"), 2)
        << "the restart plays the round from its entrance again";
    EXPECT_EQ(std::count(order.begin(), order.end(), "module cGameLoadScreen"), 1)
        << "within the same game";
    EXPECT_EQ(CountLines(gameflow_test::ReadText(mWork / "restart" / "results.txt"), " result "),
              1);
}

TEST_F(FreePlayRun, PauseMenuQuitReturnsToTheSongListWithNoScore) {
    {
        std::ofstream out(mWork / "quit.txt");
        out << PausedDanceSession(
            "39.5   0 state buttons=DOWN\n39.6   0 state buttons=none\n"
            "39.9   0 state buttons=DOWN\n40.0   0 state buttons=none\n"
            "40.3   0 state buttons=A\n40.4   0 state buttons=none\n"
            "40.8   0 state buttons=UP\n40.9   0 state buttons=none\n"
            "41.2   0 state buttons=A\n41.3   0 state buttons=none\n");
    }
    // The song list after the main menu has saved the profile, shot as the
    // background glows on a beat of the menus' music (the rounds' song
    // lists are shot between two glows).
    const Shot list{"freeplay-songlist-30-quit", 2940};
    ASSERT_EQ(gameflow_test::PlayEncore(
                  Run("quit", (mWork / "quit.txt").string(), list.frame + 1, {list})),
              0);
    const std::vector<std::string> order =
        gameflow_test::MilestoneOrder(mWork / "quit" / "milestones.txt");
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[order.size() - 2], "module cFELoadScreen");
    EXPECT_EQ(order.back(), "module cFEModule");
    EXPECT_EQ(std::count(order.begin(), order.end(), "music end 30"), 0);
    EXPECT_EQ(gameflow_test::ReadText(mWork / "quit" / "results.txt"), "");
    const ScoreRecord record =
        ReadScore(SlotBlock(SaveDump(mWork / "quit" / "nand" / "prof.pro"), 0));
    EXPECT_EQ(record.scores, 0);
    EXPECT_EQ(record.songsPlayed, "none");
    ExpectShot("quit", list);
}

TEST_F(FreePlayRun, QuittingTheTrialsDanceRoundOpensTheTrialsResults) {
    {
        std::ifstream lines(TRIAL_SESSION);
        std::ofstream out(mWork / "trial.txt");
        for (std::string line; std::getline(lines, line);) {
            int64_t ticks = 0;
            if (!gameflow_test::LineTicks(line, ticks) ||
                ticks < 20 * gameflow_test::kTicksPerSecond) {
                out << line << "\n";
            }
        }
        out << "25.0   0 state buttons=PLUS\n25.1   0 state buttons=none\n"
               "26.0   0 state buttons=DOWN\n26.1   0 state buttons=none\n"
               "26.4   0 state buttons=DOWN\n26.5   0 state buttons=none\n"
               "26.8   0 state buttons=A\n26.9   0 state buttons=none\n"
               "27.3   0 state buttons=UP\n27.4   0 state buttons=none\n"
               "27.7   0 state buttons=A\n27.8   0 state buttons=none\n";
    }
    // The trial's results screen as at the trial's end with nobody dancing
    // or singing (its own golden: the profile's dancer on it is another
    // moment of her idle than at the trial's end).
    const Shot results{"trial-quit-results", 2100};
    ASSERT_EQ(gameflow_test::PlayEncore(
                  Run("trial", (mWork / "trial.txt").string(), results.frame + 1, {results})),
              0);
    const std::vector<std::string> expected = {
        "module cInitLoadScreen", "module cFEModule", "module cGameLoadScreen", "module cGame",
        "event dance 1",          "event dance 2",    "event dance 3",          "music start 30",
        "module cFELoadScreen",   "module cFEModule"};
    EXPECT_EQ(gameflow_test::MilestoneOrder(mWork / "trial" / "milestones.txt"), expected)
        << "no karaoke round after the quit";
    ASSERT_NO_FATAL_FAILURE(gameflow_test::ExpectShotMatchesGolden(
        mWork / "trial", results, {SHOTS_DIR, GOLDEN_DIR, "freeplay-drawn"}));
}

// A players' screen that asks for what the game cannot make: the disc's
// screen with its game type replaced.
struct RefusedCase {
    const char* name;
    const char* gameType;  // what SetGameMode is given
};

TEST_F(FreePlayRun, StartGameRefusedStaysInTheFrontEnd) {
    const RefusedCase cases[] = {{"type 3", "3"}, {"dance together alone", "5"}};
    const std::string source = gameflow_test::ReadText(CHARACTER_SELECT_SOURCE);
    const std::string setMode = "Push 0, 0, 0, 0, 0, 0, \"gameType\"\n      GetVariable\n";
    ASSERT_NE(source.find(setMode), std::string::npos);
    for (const RefusedCase& refused : cases) {
        SCOPED_TRACE(refused.name);
        const fs::path disc = mWork / "disc";
        fs::remove_all(disc);
        fs::copy(sDisc->Path(), disc, fs::copy_options::recursive);
        std::string changed = source;
        changed.replace(changed.find(setMode), setMode.size(),
                        std::string("Push 0, 0, 0, 0, 0, 0, ") + refused.gameType + "\n");
        {
            std::ofstream out(mWork / "characterselect.vexs");
            out << changed;
        }
        ASSERT_EQ(
            Tool({ENCORE_TOOL_BINARY, "vex", "asm", (mWork / "characterselect.vexs").string(), "-o",
                  (disc / "data/fe/flash/qox/screens/s_characterselection/characterselect.big")
                      .string(),
                  "-I", UI_LIBRARY_DIR},
                 "vex.txt"),
            0)
            << gameflow_test::ReadText(mWork / "vex.txt");
        // The rebuilt screen is part of this disc: its table says so.
        std::string tableError;
        ASSERT_TRUE(disctable::WriteDiscTable(disc, &tableError)) << tableError;
        gameflow_test::EncoreRun run = Run("refused", SessionOf("dance"), 900, {});
        run.disc = disc.string();
        ASSERT_EQ(gameflow_test::PlayEncore(run), 0);
        const std::string errors = gameflow_test::RunErrors(mWork / "refused");
        EXPECT_EQ(CountLines(errors, ""), 1) << errors;
        EXPECT_EQ(errors.rfind("encore: Game.StartGame: ", 0), 0u) << errors;
        EXPECT_NE(errors.find("the front end stays"), std::string::npos) << errors;
        const std::vector<std::string> order =
            gameflow_test::MilestoneOrder(mWork / "refused" / "milestones.txt");
        const std::vector<std::string> frontEnd = {"module cInitLoadScreen", "module cFEModule"};
        EXPECT_EQ(order, frontEnd) << "nothing was loaded";
        fs::remove_all(mWork / "refused");
    }
}

// The dance song's stream with the size of one chunk, past the middle of
// the file, set past the music buffer (256 KiB): the drive refuses the block
// it lies in, so the round stops under the read-error box, and one line
// names the file and the block. The song list's preview (from 8 s, with the
// buffer's read-ahead) stays short of that chunk; the round's stream reaches
// it about 12 s after the music starts (at 18.5 s), and the box stands from
// then on.
TEST_F(FreePlayRun, ADamagedSongStreamShowsTheReadErrorBoxDuringTheRound) {
    constexpr uint32_t kDiscBlock = 32 * 1024;
    constexpr uint32_t kPastTheMusicBuffer = 256 * 1024 + 8;
    constexpr Shot kBox{"freeplay-damaged-stream", 1900};
    const fs::path disc = mWork / "disc";
    fs::copy(sDisc->Path(), disc, fs::copy_options::recursive);
    const fs::path stream = disc / "data/audio/Music/030/track.sns";
    std::string bytes = gameflow_test::ReadText(stream);
    ASSERT_GT(bytes.size(), size_t{8 * kDiscBlock});
    // The stream's chunks: 'D' and a 24-bit size, each size counting its
    // four header bytes.
    size_t chunk = 0;
    while (chunk < bytes.size() * 11 / 20) {
        ASSERT_EQ(bytes[chunk], 'D') << "a data chunk at " << chunk;
        const size_t size = (size_t{static_cast<uint8_t>(bytes[chunk + 1])} << 16) |
                            (size_t{static_cast<uint8_t>(bytes[chunk + 2])} << 8) |
                            static_cast<uint8_t>(bytes[chunk + 3]);
        ASSERT_GT(size, 4u);
        chunk += size;
    }
    ASSERT_LT(chunk + 4, bytes.size());
    bytes[chunk + 1] = static_cast<char>(kPastTheMusicBuffer >> 16);
    bytes[chunk + 2] = static_cast<char>(kPastTheMusicBuffer >> 8);
    bytes[chunk + 3] = static_cast<char>(kPastTheMusicBuffer);
    {
        std::ofstream out(stream, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    gameflow_test::EncoreRun run = Run("damaged", SessionOf("dance"), kBox.frame + 1, {kBox});
    run.disc = disc.string();
    run.results = false;
    run.drawBeforeShots = 2;
    ASSERT_EQ(gameflow_test::PlayEncore(run), 0) << gameflow_test::RunErrors(mWork / "damaged");

    const std::vector<std::string> order =
        gameflow_test::MilestoneOrder(mWork / "damaged" / "milestones.txt");
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), "music start 30") << "the shot is in the round";
    const gameflow_test::RgbPicture shot =
        gameflow_test::ReadRgbPng(gameflow_test::ShotFile(mWork / "damaged", kBox.frame));
    ASSERT_FALSE(shot.rgb.empty());
    EXPECT_GT(gameflow_test::ErrorBoxPanelPixels(shot), 30'000);
    EXPECT_GT(gameflow_test::ErrorBoxTextPixels(shot), 200);

    const std::string errors = gameflow_test::RunErrors(mWork / "damaged");
    EXPECT_EQ(CountLines(errors, "encore: disc: "), 1) << errors;
    EXPECT_EQ(CountLines(errors, "encore: disc: data/audio/Music/030/track.sns: block " +
                                     std::to_string(chunk / kDiscBlock) +
                                     " does not match the disc's table"),
              1)
        << errors;
    EXPECT_EQ(CountLines(errors, "disc error on screen: the disc cannot be read"), 1) << errors;
}

}  // namespace
