// The options and the credits from the main menu on the demo disc, headless,
// as content/sessions/options.txt plays them: the options changed, kept and
// saved; a change cancelled with B, which brings the kept level back; the
// credits scrolling. The saved options are what was chosen (the music at the
// half that B restored, not the 0.3 it cancelled), and after a restart on
// the same flash storage the front end's music is quieter than on a new
// save at the same moment. While the sound row is chosen its level's tone
// plays, at a pitch that follows the level, and it stops with the screen.
// The options screen, the main menu scrolled to the credits and the credits
// mid-scroll match their goldens.
//
// A shot that differs stays in the build folder (options-shots/); after
// checking it, copy it over the golden picture in tests/gameflow/golden/.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "demo_disc.h"
#include "encore_command.h"
#include "game_run.h"
#include "run_shots.h"
#include "save_dump.h"
#include "support/host_wav.h"

namespace {

namespace fs = std::filesystem;
using gameflow_test::Shot;

constexpr int kDrawnBeforeShots = 120;
// The options with the session's first changes (12.2 s), the main menu
// with the credits chosen (22.3 s), the credits mid-scroll (26 s).
constexpr Shot kShots[] = {
    {"options-screen", 732}, {"options-menu-credits", 1338}, {"options-credits", 1560}};
constexpr int kFrames = 1640;

using gameflow_test::kBootToMenuFrames;
using gameflow_test::kBootToMenuSession;

class OptionsRun : public ::testing::Test {
protected:
    void SetUp() override { mWork = gameflow_test::FreshWorkFolder("encore-options-run"); }
    void TearDown() override {
        if (!HasFailure()) {
            fs::remove_all(mWork);
        }
    }

    // Boots the game in `folder` (its nand/ as found) and records the mix.
    void Boot(const std::string& disc, const fs::path& folder) {
        const fs::path session = mWork / "boot.txt";
        if (!fs::exists(session)) {
            std::ofstream(session) << kBootToMenuSession;
        }
        ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                             .disc = disc,
                                             .folder = folder,
                                             .input = session.string(),
                                             .frames = kBootToMenuFrames,
                                             .wav = true,
                                             .drawBeforeShots = 0}),
                  0)
            << gameflow_test::RunErrors(folder);
        EXPECT_EQ(gameflow_test::RunErrors(folder), "");
    }

    fs::path mWork;
};

TEST_F(OptionsRun, ChosenOptionsAreSavedAndHeardAfterARestart) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path played = mWork / "options";
    ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                         .disc = disc.Path(),
                                         .folder = played,
                                         .input = OPTIONS_SESSION,
                                         .frames = kFrames,
                                         .wav = true,
                                         .shots = gameflow_test::ShotFrames(kShots),
                                         .drawBeforeShots = kDrawnBeforeShots}),
              0)
        << gameflow_test::RunErrors(played);
    EXPECT_EQ(gameflow_test::RunErrors(played), "");
    for (const Shot& shot : kShots) {
        gameflow_test::ExpectShotMatchesGolden(played, shot,
                                               {SHOTS_DIR, GOLDEN_DIR, "options-drawn"});
    }

    // The music at the half kept before the cancelled 0.3, the sound effects
    // of the last visit, the assisted vocal, the microphone at 0.5.
    const std::string dump = gameflow_test::SaveDump(played / "nand" / "prof.pro");
    EXPECT_NE(dump.find("options: music volume 0.500 sound volume 0.900 mic volume 0.500 "
                        "vocal assist 1\n"),
              std::string::npos)
        << dump;

    // The sound level's tone on the third visit: DOWN at 19.2 s chooses the
    // sound effects at 1.0 (583 Hz), LEFT at 19.4 s takes them to 0.9
    // (564 Hz), A at 19.6 s leaves. Each pitch stands well above the same
    // frequency once the screen has gone.
    const host_wav::Wav mix = host_wav::Read(played / "audio.wav");
    constexpr double kFullHz = 392.0 * (4096 + 2 * 1000) / 4096;
    constexpr double kNineTenthsHz = 392.0 * (4096 + 2 * 900) / 4096;
    const struct {
        const char* what;
        int64_t fromMs;
        double hz;
    } kTones[] = {{"at 1.0", 19'280, kFullHz}, {"at 0.9", 19'480, kNineTenthsHz}};
    for (const auto& tone : kTones) {
        const double on = host_wav::ToneLevelDb(mix, tone.fromMs, 100, tone.hz);
        const double gone = host_wav::ToneLevelDb(mix, 19'800, 100, tone.hz);
        EXPECT_GT(on, -35.0) << tone.what;
        EXPECT_GT(on, gone + 20.0)
            << tone.what << ": " << on << " dB on the row, " << gone << " dB after the screen";
    }
    // The tone follows the level: at 0.9 the old pitch has gone.
    EXPECT_GT(host_wav::ToneLevelDb(mix, 19'480, 100, kNineTenthsHz),
              host_wav::ToneLevelDb(mix, 19'480, 100, kFullHz) + 10.0);

    // A restart on the same storage against a new save: the music at half
    // is at least 3 dB quieter once the title has loaded the options.
    const fs::path restarted = mWork / "restarted";
    fs::create_directories(restarted);
    fs::copy(played / "nand", restarted / "nand", fs::copy_options::recursive);
    ASSERT_NO_FATAL_FAILURE(Boot(disc.Path(), restarted));
    const fs::path fresh = mWork / "fresh";
    ASSERT_NO_FATAL_FAILURE(Boot(disc.Path(), fresh));
    const host_wav::Wav quiet = host_wav::Read(restarted / "audio.wav");
    const host_wav::Wav loud = host_wav::Read(fresh / "audio.wav");
    const double quietDb = host_wav::WindowLevelDb(quiet, 9'000, 2'000);
    const double loudDb = host_wav::WindowLevelDb(loud, 9'000, 2'000);
    EXPECT_GT(loudDb, -40.0) << "the front end's music plays on a new save";
    EXPECT_LE(quietDb, loudDb - 3.0) << "restarted " << quietDb << " dB, new save " << loudDb;
    // Before A on the title the options are not loaded yet: both the same.
    EXPECT_NEAR(host_wav::WindowLevelDb(quiet, 3'000, 1'000),
                host_wav::WindowLevelDb(loud, 3'000, 1'000), 0.01);
}

}  // namespace
