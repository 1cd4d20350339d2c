// The choreography editor on the demo disc, headless, as `make editor`
// plays it (content/sessions/editor.txt): from the main menu's entry the
// editor's set-up, an edit of song 30 at level 2 danced by the scripted
// dancer (encore-tool playergen dancing the song's level-1 choreography
// from the first run's music start), the editor's end over the game, the
// name entry's grid (its C chosen with the remote's pointer) and the save
// of "MYDANCE", Watch (the computer's dancer replays the recording) and
// Quit back to the set-up, which lists it (the edit's load screen, the
// tips, shows over the set-up while the stage loads and waits for A and
// B, with the load screens' bed heard until they are held); on the next boot the set-up
// deletes it, and the storage keeps the deletion.
// On another boot the song list's players' screen offers "MYDANCE" after
// the song's levels, and the good scripted dancer (playergen reading the
// saved record out of "chor.bco") dances it at the good band; with ten of
// the song saved the set-up asks for a deletion before a new edit. With too
// little room on the storage at boot, continued without saving (by the
// remote or by the script's answer), the set-up says saving is off, so does
// the editor's end after an edit (offering no Save), and no file is written.
// A critical error injected into the save's write (--nand-inject) brings
// the damaged-file dialog up over the editor's end: deleting keeps the
// choreography being saved, continuing writes nothing and Watch still
// replays the recording.
// The milestones come in order, the storage holds the one choreography with
// its song, player count, slot, level, name and creator, its record the
// song's dance style and groovies 4 beats or more before the next move, the
// profiles' file is the one the first run saved, the banner the one the
// boot wrote, and the shots of each screen match their goldens.
//
// A shot that differs stays in the build folder (editor-shots/); after
// checking it, copy it over the golden picture in tests/gameflow/editor/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo_disc.h"
#include "encore_command.h"
#include "game_run.h"
#include "load_screen_bed.h"
#include "run_shots.h"
#include "save_dump.h"
#include "support/host_wav.h"

namespace {

namespace fs = std::filesystem;
using gameflow_test::Shot;

constexpr int kDrawnBeforeShots = 60;
// The input scripts' virtual ticks (the bus clock over four).
constexpr int kSong = 30;
// The good player's band.
constexpr int kGoodPercent = 75;

// The screens a player meets, at the session's times (virtual, so the same
// on every machine).
const Shot kShots[] = {
    {"editor-setup", 700},  // the set-up: song 30 at level 2
    // Its load screen, the tips, over the dimmed set-up (13.67 s; the
    // drawn stretch before it takes in the set-up's last frame, which the
    // load screen's background grabs).
    {"editor-tips", 820},
    {"editor-round", 2500},        // Kit improvising on the training stage
    {"editor-end", 4500},          // the end over the game, Save chosen
    {"editor-name", 5250},         // the name entry's grid, "MYDANC" and the E
    {"editor-replay", 7600},       // the computer's dancer replays it
    {"editor-setup-listed", 9899}  // back in the set-up, "MYDANCE" listed
};

// The session holds A and B for the load screen's tips bar at 13.6 s.
constexpr int64_t kTipsContinueMs = 13'600;

// The song list's players' screen with the player's own choreography
// chosen on the level row, and the frames of that free-play run (the song
// ends at about 67 s).
const Shot kFreePlayChoice = {"editor-freeplay-choice", 650};
constexpr int kFreePlayFrames = 4300;

class EditorRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sDisc = new gameflow_test::DemoDisc(); }
    static void TearDownTestSuite() {
        delete sDisc;
        sDisc = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(sDisc->Built());
        mWork = gameflow_test::FreshWorkFolder("encore-editor-run");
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

    void ExpectShot(const std::string& run, const Shot& shot) const {
        ASSERT_NO_FATAL_FAILURE(gameflow_test::ExpectShotMatchesGolden(
            mWork / run, shot, {SHOTS_DIR, GOLDEN_DIR, "editor-drawn"}));
    }

    // On another boot on `saved`, the song list's players' screen lists
    // "MYDANCE" after song 30's levels; chosen, it is read from the storage
    // and danced, and the good scripted dancer, who reads the saved record,
    // dances it at the good band. The first run stops once the song has
    // started, the second once the result is written.
    void ExpectFreePlayDancesTheSavedChoreography(const fs::path& saved) const {
        // content/sessions/editor_freeplay.txt: the song list, song 30, the
        // level row's last choice (the player's own) and the start.
        const std::string menu = EDITOR_FREEPLAY_SESSION;
        const gameflow_test::EncoreRun first = Run("freeplay-first", menu, 1500, {});
        fs::create_directories(first.folder);
        fs::copy(saved, first.folder / "nand", fs::copy_options::recursive);
        gameflow_test::RunUntil(gameflow_test::EncoreArgv(first), first.folder / "stderr.txt", [&] {
            return gameflow_test::MusicStartMs(
                       gameflow_test::ReadText(first.folder / "milestones.txt"), kSong) >= 0;
        });
        ASSERT_GE(gameflow_test::MusicStartMs(
                      gameflow_test::ReadText(first.folder / "milestones.txt"), kSong),
                  0)
            << "free play never reached the song\n"
            << gameflow_test::RunErrors(first.folder);

        const fs::path dancer = mWork / "freeplay-dancer.txt";
        // The saved record: song 30, one player, slot 0.
        const std::vector<std::string> playergen = {ENCORE_TOOL_BINARY,
                                                    "playergen",
                                                    "--disc",
                                                    sDisc->Path(),
                                                    "--chor",
                                                    (saved / "chor.bco").string(),
                                                    "--song",
                                                    std::to_string(kSong),
                                                    "--players",
                                                    "1",
                                                    "--slot",
                                                    "0",
                                                    "--recipe",
                                                    DANCE_RECIPE,
                                                    "--session",
                                                    menu,
                                                    "--milestones",
                                                    (first.folder / "milestones.txt").string(),
                                                    "--out",
                                                    dancer.string()};
        const int generated =
            gameflow_test::RunUntil(playergen, mWork / "freeplay-playergen.txt", [] {
                return false;
            }).exitCode;
        ASSERT_EQ(generated, 0) << gameflow_test::ReadText(mWork / "freeplay-playergen.txt");

        const Shot choice = kFreePlayChoice;
        const gameflow_test::EncoreRun dance =
            Run("freeplay", dancer.string(), kFreePlayFrames, {choice});
        fs::create_directories(dance.folder);
        fs::copy(saved, dance.folder / "nand", fs::copy_options::recursive);
        gameflow_test::RunUntil(gameflow_test::EncoreArgv(dance), dance.folder / "stderr.txt", [&] {
            return gameflow_test::ResultPercent(
                       gameflow_test::ReadText(dance.folder / "results.txt"), "dance") >= 0;
        });
        EXPECT_EQ(gameflow_test::RunErrors(dance.folder), "")
            << "the choice was refused or not danced";
        const std::vector<std::string> order =
            gameflow_test::MilestoneOrder(dance.folder / "milestones.txt");
        EXPECT_NE(std::find(order.begin(), order.end(), "music end " + std::to_string(kSong)),
                  order.end());
        const std::string results = gameflow_test::ReadText(dance.folder / "results.txt");
        EXPECT_GE(gameflow_test::ResultPercent(results, "dance"), kGoodPercent) << results;
        ExpectShot("freeplay", choice);
    }

    // With `saved`'s choreography copied into the song's nine other slots,
    // the set-up on song 30 says ten are there already, and Start asks for
    // a deletion instead of loading an edit: the game never loads and the
    // choreography file is left byte for byte as it was.
    void ExpectTenSavedRefuseANewEdit(const fs::path& saved) const {
        const fs::path folder = mWork / "ten";
        fs::create_directories(folder);
        fs::copy(saved, folder / "nand", fs::copy_options::recursive);
        const fs::path file = folder / "nand" / "chor.bco";
        std::string bytes = gameflow_test::ReadText(file);
        ASSERT_EQ(bytes.size(), 1'507'328u);
        // Song 30's one-player headers are numbers 600-609: 50 bytes each
        // after the version word (slot at 2, a UTF-16 name at 6), records
        // of 996 bytes from 72,032.
        constexpr size_t kFirst = 600;
        for (size_t slot = 1; slot < 10; ++slot) {
            const size_t header = 4 + (kFirst + slot) * 50;
            bytes.replace(header, 50, bytes, 4 + kFirst * 50, 50);
            bytes[header + 2] = static_cast<char>(slot);
            bytes[header + 6 + 2 * 7 + 1] = static_cast<char>('0' + slot);  // "MYDANCE1"...
            bytes.replace(72'032 + (kFirst + slot) * 996, 996, bytes, 72'032 + kFirst * 996, 996);
        }
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        const std::string dump = gameflow_test::SaveDump(file);
        ASSERT_NE(dump.find("user choreographies: 10 of 1440"), std::string::npos) << dump;
        ASSERT_NE(dump.find("slot 9, level 2, name \"MYDANCE9\""), std::string::npos) << dump;
        {
            // The editor's entry, song 30 (RIGHT), Start (DOWN three times)
            // and A.
            std::ofstream session(mWork / "ten.txt");
            session << "0 0 connect\n";
            const std::pair<double, const char*> presses[] = {
                {2.0, "A"},    {5.0, "A"},    {7.0, "UP"},   {7.5, "A"}, {8.7, "RIGHT"},
                {9.0, "DOWN"}, {9.3, "DOWN"}, {9.6, "DOWN"}, {10.0, "A"}};
            for (const auto& [at, button] : presses) {
                session << at << " 0 state buttons=" << button << "\n"
                        << at + 0.1 << " 0 state buttons=none\n";
            }
        }
        const Shot full = {"editor-setup-ten", 759};
        const gameflow_test::EncoreRun run =
            Run("ten", (mWork / "ten.txt").string(), full.frame + 1, {full});
        ASSERT_EQ(gameflow_test::PlayEncore(run), 0) << gameflow_test::RunErrors(run.folder);
        EXPECT_EQ(gameflow_test::RunErrors(run.folder), "");
        const std::vector<std::string> loaded = {"module cInitLoadScreen", "module cFEModule"};
        EXPECT_EQ(gameflow_test::MilestoneOrder(run.folder / "milestones.txt"), loaded)
            << "an edit was loaded";
        EXPECT_EQ(gameflow_test::ReadText(file), bytes) << "the choreography file changed";
        ExpectShot("ten", full);
    }

    // A critical error (-5) on the choreography save's first write: the
    // damaged-file dialog comes up over the editor's end. Deleting makes the
    // files anew, the choreography file keeping the one being saved (byte
    // for byte what the good save wrote, `saved`) and the profiles' file the
    // same profiles; continuing writes nothing (the files stay as they were
    // before the save, `before`) and Watch still replays the recording,
    // danced at the good band. `session` is the edit's whole session.
    void ExpectACriticalSaveFaultLosesNothing(const fs::path& session, const fs::path& before,
                                              const fs::path& saved) const {
        // The name is kept (A) at 89.75 s; from 89 s the storage's next write
        // fails. The dialog is answered at 92 s, and A at 93 s is Watch.
        constexpr double kAnswerAt = 92.0;
        const Shot dialog = {"editor-end-damaged", 5460};
        struct Case {
            const char* name;
            int answer;  // 1 continue without saving, 2 delete
            const char* outcome;
        };
        for (const Case& c : {Case{"fault-delete", 2, "deleted the damaged save file chor.bco"},
                              Case{"fault-continue", 1, "left as it is; the game goes on"}}) {
            SCOPED_TRACE(c.name);
            {
                std::ifstream lines(session);
                std::ofstream out(mWork / (std::string(c.name) + ".txt"));
                bool answered = false;
                for (std::string line; std::getline(lines, line);) {
                    int64_t ticks = 0;
                    if (!answered && gameflow_test::LineTicks(line, ticks) &&
                        ticks >= static_cast<int64_t>(kAnswerAt * gameflow_test::kTicksPerSecond)) {
                        out << kAnswerAt << " answer " << c.answer << "\n";
                        answered = true;
                    }
                    out << line << "\n";
                }
            }
            const bool deleting = c.answer == 2;
            gameflow_test::EncoreRun run = Run(
                c.name, (mWork / (std::string(c.name) + ".txt")).string(), deleting ? 5800 : 9600,
                deleting ? std::vector<Shot>{dialog} : std::vector<Shot>{});
            run.more = {"--nand-inject", "89000:write:-5"};
            fs::create_directories(run.folder);
            const fs::path results = run.folder / "results.txt";
            gameflow_test::RunUntil(gameflow_test::EncoreArgv(run), run.folder / "stderr.txt", [&] {
                // The edit's result, then the replay's.
                const std::string text = gameflow_test::ReadText(results);
                return !deleting && std::count(text.begin(), text.end(), '\n') >= 2;
            });
            const std::string errors = gameflow_test::RunErrors(run.folder);
            EXPECT_NE(errors.find("MC_NA_NAND07"), std::string::npos) << errors;
            EXPECT_NE(errors.find(c.outcome), std::string::npos) << errors;
            const fs::path nand = run.folder / "nand";
            EXPECT_EQ(gameflow_test::ReadText(nand / "prof.pro"),
                      gameflow_test::ReadText(before / "prof.pro"))
                << "the profiles changed";
            if (deleting) {
                EXPECT_EQ(gameflow_test::ReadText(nand / "chor.bco"),
                          gameflow_test::ReadText(saved))
                    << gameflow_test::SaveDump(nand / "chor.bco");
                ExpectShot(c.name, dialog);
            } else {
                EXPECT_EQ(gameflow_test::ReadText(nand / "chor.bco"),
                          gameflow_test::ReadText(before / "chor.bco"))
                    << "the choreography file changed";
                const std::string text = gameflow_test::ReadText(results);
                const size_t replayed = text.rfind("result dance 0 ");
                ASSERT_NE(replayed, text.find("result dance 0 ")) << "no replay\n" << text;
                EXPECT_GE(std::stoi(text.substr(replayed + 15)), kGoodPercent) << text;
            }
        }
    }

    static gameflow_test::DemoDisc* sDisc;
    fs::path mWork;
};

gameflow_test::DemoDisc* EditorRun::sDisc = nullptr;

TEST_F(EditorRun, RecordsSavesWatchesAndListsAChoreography) {
    // The first run: until the edit's song has started.
    const gameflow_test::EncoreRun first = Run("first", EDITOR_SESSION, 3000, {});
    fs::create_directories(first.folder);
    gameflow_test::RunUntil(gameflow_test::EncoreArgv(first), first.folder / "stderr.txt", [&] {
        return gameflow_test::MusicStartMs(gameflow_test::ReadText(first.folder / "milestones.txt"),
                                           kSong) >= 0;
    });
    const int64_t musicStart = gameflow_test::MusicStartMs(
        gameflow_test::ReadText(first.folder / "milestones.txt"), kSong);
    ASSERT_GE(musicStart, 0) << "the first run never reached the editor's song";

    std::ifstream lines(EDITOR_SESSION);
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

    // The scripted dancer dances the song's level-1 moves into the edit.
    const fs::path dancer = mWork / "dancer.txt";
    const int generated =
        gameflow_test::RunUntil(
            {ENCORE_TOOL_BINARY, "playergen", "--disc", sDisc->Path(), "--choreo", "030_1_1_00",
             "--recipe", DANCE_RECIPE, "--session", (mWork / "menu.txt").string(), "--milestones",
             (first.folder / "milestones.txt").string(), "--out", dancer.string()},
            mWork / "playergen.txt", [] { return false; })
            .exitCode;
    ASSERT_EQ(generated, 0) << gameflow_test::ReadText(mWork / "playergen.txt");
    {
        std::ofstream full(mWork / "session.txt");
        full << gameflow_test::MergeSession(gameflow_test::ReadText(dancer), after);
    }

    const std::vector<Shot> shots(std::begin(kShots), std::end(kShots));
    gameflow_test::EncoreRun second =
        Run("editor", (mWork / "session.txt").string(), shots.back().frame + 1, shots);
    second.wav = true;
    ASSERT_EQ(gameflow_test::PlayEncore(second), 0) << gameflow_test::RunErrors(second.folder);
    EXPECT_EQ(gameflow_test::RunErrors(second.folder), "");

    // The edit, its end, the replay queued behind it, the front end again.
    const std::string song = std::to_string(kSong);
    const std::vector<std::string> expected = {
        "module cInitLoadScreen", "module cFEModule",    "module cGameLoadScreen",
        "module cGame",           "event edition 1",     "event edition 2",
        "event edition 3",        "music start " + song, "music end " + song,
        "event edition 4",        "event edition 5",     "event dance 1",
        "event dance 2",          "event dance 3",       "music start " + song,
        "music end " + song,      "event dance 4",       "module cFELoadScreen",
        "module cFEModule"};
    EXPECT_EQ(gameflow_test::MilestoneOrder(second.folder / "milestones.txt"), expected);
    // The edit's load screen is the tips (CS05, the shot "editor-tips"),
    // whose bar waits for A and B: the edit begins only after the session
    // holds them (13.6 s), where the plain load icon let it begin at once.
    std::vector<std::string> malformed;
    int64_t editBegins = -1;
    for (const gameflow_test::Milestone& milestone :
         gameflow_test::ReadMilestones(second.folder / "milestones.txt", &malformed)) {
        if (milestone.what == "event edition 1") {
            editBegins = milestone.ms;
            break;
        }
    }
    EXPECT_GE(editBegins, kTipsContinueMs);
    // While the tips wait, the load screens' bed that CS05 starts is heard,
    // and the go-ahead ends it.
    {
        SCOPED_TRACE("the edit's load screen");
        int64_t loadScreen = -1;
        for (const gameflow_test::Milestone& milestone :
             gameflow_test::ReadMilestones(second.folder / "milestones.txt", &malformed)) {
            if (milestone.what == "module cGameLoadScreen") {
                loadScreen = milestone.ms;
                break;
            }
        }
        ASSERT_GE(loadScreen, 0);
        gameflow_test::ExpectTheLoadScreenBed(host_wav::Read(second.folder / "audio.wav"),
                                              loadScreen, kTipsContinueMs);
    }

    // The replay's computer dancer dances the recording: the good band.
    const std::string results = gameflow_test::ReadText(second.folder / "results.txt");
    const size_t replayed = results.rfind("result dance 0 ");
    ASSERT_NE(replayed, std::string::npos) << results;
    EXPECT_GE(std::stoi(results.substr(replayed + 15)), kGoodPercent) << results;

    // One choreography saved, in the player's first slot of the song.
    const std::string dump = gameflow_test::SaveDump(second.folder / "nand" / "chor.bco");
    EXPECT_NE(dump.find("user choreographies: 1 of 1440"), std::string::npos) << dump;
    EXPECT_NE(dump.find("song 30, 1 player, slot 0, level 2, name \"MYDANCE\", creator \"Kit\""),
              std::string::npos)
        << dump;
    EXPECT_EQ(dump.find("record: 0 of"), std::string::npos) << "an empty record was saved\n"
                                                            << dump;
    // The saved record, song 30's first one-player choreography (number
    // 600: records of 996 bytes from 72,032 in big-endian words): its first
    // word the song's dance style (pop, 0), two start cells, then the first
    // dancer's count and elements (bits 0-3 the move type, 1 a groovy;
    // 16-31 the beat). The edit keeps a groovy only when the dancer's next
    // move comes 4 beats or more after it. Saving it leaves the banner as
    // the boot wrote it.
    {
        const std::string chor = gameflow_test::ReadText(second.folder / "nand" / "chor.bco");
        ASSERT_EQ(chor.size(), 1'507'328u);
        const size_t record = 72'032 + 600 * 996;
        const auto word = [&](size_t at) {
            return static_cast<uint32_t>(static_cast<uint8_t>(chor[at])) << 24 |
                   static_cast<uint32_t>(static_cast<uint8_t>(chor[at + 1])) << 16 |
                   static_cast<uint32_t>(static_cast<uint8_t>(chor[at + 2])) << 8 |
                   static_cast<uint32_t>(static_cast<uint8_t>(chor[at + 3]));
        };
        EXPECT_EQ(word(record), 0u) << "the record's dance style";
        const uint32_t count = word(record + 20);
        ASSERT_LE(count, (996u - 24u) / 4u) << dump;
        int groovies = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t element = word(record + 24 + 4 * i);
            if ((element & 0xFu) != 1u) {
                continue;
            }
            ++groovies;
            if (i + 1 < count) {
                const int beat = static_cast<int>(element >> 16);
                const int next = static_cast<int>(word(record + 24 + 4 * (i + 1)) >> 16);
                EXPECT_GE(next - beat, 4)
                    << "a groovy at beat " << beat << ", the next move at " << next;
            }
        }
        EXPECT_GT(groovies, 0) << "the edit recorded no groovy";
        const std::string banner = gameflow_test::ReadText(second.folder / "nand" / "banner.bin");
        EXPECT_FALSE(banner.empty());
        EXPECT_TRUE(banner == gameflow_test::ReadText(first.folder / "nand" / "banner.bin"))
            << "the choreography's save changed the banner";
    }
    // Saving the choreography leaves the profiles as the first run saved them.
    EXPECT_EQ(gameflow_test::ReadText(second.folder / "nand" / "prof.pro"),
              gameflow_test::ReadText(first.folder / "nand" / "prof.pro"));

    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        ExpectShot("editor", shot);
    }

    ExpectACriticalSaveFaultLosesNothing(mWork / "session.txt", first.folder / "nand",
                                         second.folder / "nand" / "chor.bco");

    // On the next boot the set-up deletes it: song 30 (RIGHT), the list's
    // line (DOWN four times), A and A again to the question. The storage
    // keeps the deletion.
    const fs::path again = mWork / "delete";
    fs::create_directories(again);
    fs::copy(second.folder / "nand", again / "nand", fs::copy_options::recursive);
    {
        std::ofstream session(mWork / "delete.txt");
        session << "0 0 connect\n";
        const std::pair<double, const char*> presses[] = {
            {2.0, "A"},    {5.0, "A"},    {7.0, "UP"},   {7.5, "A"},  {8.7, "RIGHT"}, {9.0, "DOWN"},
            {9.3, "DOWN"}, {9.6, "DOWN"}, {9.9, "DOWN"}, {10.5, "A"}, {11.5, "A"}};
        for (const auto& [at, button] : presses) {
            session << at << " 0 state buttons=" << button << "\n"
                    << at + 0.1 << " 0 state buttons=none\n";
        }
    }
    gameflow_test::EncoreRun deleting = Run("delete", (mWork / "delete.txt").string(), 840, {});
    ASSERT_EQ(gameflow_test::PlayEncore(deleting), 0) << gameflow_test::RunErrors(again);
    EXPECT_EQ(gameflow_test::RunErrors(again), "");
    const std::string left = gameflow_test::SaveDump(again / "nand" / "chor.bco");
    EXPECT_NE(left.find("user choreographies: 0 of 1440"), std::string::npos) << left;

    ExpectFreePlayDancesTheSavedChoreography(second.folder / "nand");
    ExpectTenSavedRefuseANewEdit(second.folder / "nand");
}

TEST_F(EditorRun, WithTooLittleRoomAtBootTheSetUpAndTheEndSaySavingIsOffAndNothingIsWritten) {
    // Ten free blocks for the 98 the save files need: the room dialog comes
    // up once the title is passed and is continued without saving, by A on
    // the remote or by the script's answer; UP and A then open the editor's
    // set-up, the same screen either way (an answer that left the dialog
    // open kept the keys from the main menu). After the script's answer the
    // edit of song 30 at level 2 is started and danced to its end (nobody
    // dances): the editor's end says saving is off too and offers no Save.
    struct Case {
        const char* name;
        const char* answer;  // the session's line at 10.5 s
        bool edits;
    };
    const Shot setUp = {"editor-setup-saving-off", 900};
    const Shot end = {"editor-end-saving-off", 4770};
    for (const Case& c :
         {Case{"room", "10.5 0 state buttons=A\n10.6 0 state buttons=none\n", false},
          Case{"room-answered", "10.5 answer 1\n", true}}) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream session(mWork / (std::string(c.name) + ".txt"));
            const auto press = [&](double at, const char* button) {
                session << at << " 0 state buttons=" << button << "\n"
                        << at + 0.1 << " 0 state buttons=none\n";
            };
            session << "0 0 connect\n";
            press(2.0, "A");
            press(5.0, "A");
            session << c.answer;
            press(12.5, "UP");
            press(13.0, "A");
            if (c.edits) {
                // After the set-up's shot: song 30 (RIGHT), level 2 (DOWN, RIGHT),
                // Start (DOWN twice, A).
                press(15.3, "RIGHT");
                press(15.8, "DOWN");
                press(16.2, "RIGHT");
                press(16.6, "DOWN");
                press(17.0, "DOWN");
                press(17.4, "A");
                // The tips bar of the edit's load screen goes on with A
                // and B held once the stage has loaded.
                session << "18.4 0 state buttons=A+B\n18.6 0 state buttons=none\n";
            }
        }
        const std::vector<Shot> shots =
            c.edits ? std::vector<Shot>{setUp, end} : std::vector<Shot>{setUp};
        gameflow_test::EncoreRun run =
            Run(c.name, (mWork / (std::string(c.name) + ".txt")).string(), shots.back().frame + 1,
                shots);
        run.more = {"--nand-free", "10"};
        ASSERT_EQ(gameflow_test::PlayEncore(run), 0) << gameflow_test::RunErrors(run.folder);
        const std::string errors = gameflow_test::RunErrors(run.folder);
        EXPECT_NE(errors.find("too little free space for the save files"), std::string::npos)
            << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << "one line for the room\n"
                                                                     << errors;
        EXPECT_TRUE(!fs::exists(run.folder / "nand") || fs::is_empty(run.folder / "nand"))
            << "a save file was written";
        // The set-up's line under the list: "Saving is off: a new one cannot
        // be kept"; the end's under its entries: "Saving is off", with
        // Watch, Dance again and Quit only.
        for (const Shot& shot : shots) {
            SCOPED_TRACE(shot.name);
            ExpectShot(c.name, shot);
        }
    }
}

}  // namespace
