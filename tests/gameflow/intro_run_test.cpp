// The intro movie as `make intro` plays it on the demo disc, headless: the
// main menu with its "Intro" entry chosen, a frame of the movie with its
// first subtitle line over the whole screen in place of the menus, and the
// main menu again once the movie has ended, taking keys (DOWN moves round
// to the first entry). The pictures match their goldens, and two runs give
// the same pictures and the same mix, byte for byte. On a copy of the disc
// without the front end's music and sound effects, what is heard is the
// movie alone: silence until A, the movie's eight seconds of sound, then
// silence again. On a copy with 8 KiB of the movie zeroed at its middle the
// drive refuses the damaged block: the read-error box stands over the last
// picture, one line names the file and the block, and the run plays on to
// its frame count.
//
// A shot that differs stays in the build folder (intro-shots/); after
// checking it, copy it over the golden picture in tests/gameflow/golden/.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo_disc.h"
#include "encore_command.h"
#include "error_box.h"
#include "game_run.h"
#include "picture_compare.h"
#include "run_shots.h"
#include "support/host_wav.h"

namespace {

namespace fs = std::filesystem;
using gameflow_test::Shot;

constexpr int kFrames = 1200;
constexpr int kDrawnBeforeShots = 120;
// The session presses A on the menu's "Intro" entry at 9.0 s; the movie is
// 120 frames at 15 a second.
constexpr double kIntroPressedAt = 9.0;
constexpr double kMovieSeconds = 8.0;

// The menu with the intro chosen (8.8 s); the movie at about 3 s into it,
// its first subtitle line showing (12.5 s); the menu after DOWN (19.5 s).
constexpr Shot kShots[] = {{"intro-menu", 528}, {"intro-movie", 750}, {"intro-menu-after", 1170}};
// The disc's block size: the drive checks and refuses whole blocks.
constexpr uint64_t kDiscBlock = 32 * 1024;
// The read-error box: its panel covers some 60,000 pixels and its text a few
// thousand in the middle band; a shot with no box has far fewer of either.
constexpr int kBoxPanelPixels = 30'000;
constexpr int kBoxTextPixels = 200;

// Plays the intro session on `disc` into `work` (shots/, audio.wav).
void PlayIntro(const std::string& disc, const fs::path& work) {
    fs::remove_all(work);
    ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                         .disc = disc,
                                         .folder = work,
                                         .input = INTRO_SESSION,
                                         .frames = kFrames,
                                         .wav = true,
                                         .shots = gameflow_test::ShotFrames(kShots),
                                         .drawBeforeShots = kDrawnBeforeShots}),
              0)
        << gameflow_test::RunErrors(work);
}

class IntroRun : public ::testing::Test {
protected:
    void SetUp() override { mWork = gameflow_test::FreshWorkFolder("encore-intro-run"); }
    void TearDown() override {
        if (!HasFailure()) {
            fs::remove_all(mWork);
        }
    }
    fs::path mWork;
};

TEST_F(IntroRun, TheMenuPlaysTheIntroAndComesBackAfterIt) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    PlayIntro(disc.Path(), mWork / "first");
    PlayIntro(disc.Path(), mWork / "second");

    for (const Shot& shot : kShots) {
        host::video::Picture drawn;
        host::video::Picture again;
        ASSERT_NO_FATAL_FAILURE(gameflow_test::ExpectShotMatchesGolden(
            mWork / "first", shot, {SHOTS_DIR, GOLDEN_DIR, "intro-drawn"}, &drawn));
        std::string why;
        ASSERT_TRUE(gxscene_test::ReadPng(
            gameflow_test::ShotFile(mWork / "second", shot.frame).string(), again, why))
            << why;
        EXPECT_TRUE(gxscene_test::ComparePictures(drawn, again).Same())
            << shot.name << " differs between two runs";
    }
    const std::string mix = gameflow_test::ReadText(mWork / "first" / "audio.wav");
    EXPECT_GT(mix.size(), size_t{44});
    EXPECT_TRUE(mix == gameflow_test::ReadText(mWork / "second" / "audio.wav"))
        << "the mix differs between two runs";
}

TEST_F(IntroRun, TheMixHoldsTheMovieSoundWhileItPlays) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    // A copy of the disc without the front end's songs and sound banks: the
    // menus are silent, so all that is heard is the movie's own sound.
    const fs::path copy = mWork / "disc";
    fs::copy(disc.Path(), copy, fs::copy_options::recursive);
    int removed = 0;
    for (const auto& entry : fs::recursive_directory_iterator(copy / "data/audio/Music/Fe_music")) {
        if (entry.path().filename() == "track.mus") {
            removed += fs::remove(entry.path()) ? 1 : 0;
        }
    }
    ASSERT_GT(removed, 0) << "the front end's songs";
    ASSERT_GT(gameflow_test::RemoveSoundBanks(copy.string()), 0);
    PlayIntro(copy.string(), mWork / "quiet");

    const host_wav::Wav wav = host_wav::Read(mWork / "quiet" / "audio.wav");
    ASSERT_EQ(wav.rate, 32000u);
    ASSERT_GE(wav.samples.size(), size_t{2 * 19} * wav.rate);
    EXPECT_EQ(host_wav::Peak(wav, 0.0, kIntroPressedAt), 0) << "silent before the movie";
    // Where the sound starts and where it stops for good.
    double start = -1.0;
    double end = -1.0;
    constexpr double kStep = 0.05;
    for (double t = 0.0; t + kStep <= 19.0; t += kStep) {
        if (host_wav::Peak(wav, t, t + kStep) > 0) {
            start = start < 0.0 ? t : start;
            end = t + kStep;
        }
    }
    ASSERT_GE(start, kIntroPressedAt) << "the movie's sound never started";
    EXPECT_LT(start, kIntroPressedAt + 1.0) << "the movie starts soon after A";
    EXPECT_NEAR(end - start, kMovieSeconds, 0.5) << "the sound lasts as long as the movie";
    // The tune is heard all through, not only at its ends.
    for (double t = start + 0.5; t < start + kMovieSeconds - 0.5; t += 0.5) {
        EXPECT_GT(host_wav::WindowLevelDb(wav, static_cast<int64_t>(t * 1000.0), 500), -40.0)
            << "quiet at " << t << " s";
    }
    EXPECT_EQ(host_wav::Peak(wav, end, 20.0), 0) << "silent after the movie";
}

TEST_F(IntroRun, ADamagedMovieShowsTheReadErrorBoxInsteadOfFreezing) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path movie = fs::path(disc.Path()) / "data/movies/introna.vp6";
    const uint64_t size = fs::file_size(movie);
    ASSERT_GT(size, 4 * kDiscBlock);
    const uint64_t from = size / 2 - 4096;
    {
        std::fstream file(movie, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(from));
        const std::vector<char> zeros(8192, 0);
        file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
        ASSERT_TRUE(file.good());
    }
    // The movie streams forward: the first damaged block it reaches is the
    // one the zeros start in.
    const uint64_t block = from / kDiscBlock;

    // Lean: only the frames just before the last shot are drawn.
    const fs::path work = mWork / "damaged";
    const Shot last = kShots[2];
    ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                         .disc = disc.Path(),
                                         .folder = work,
                                         .input = INTRO_SESSION,
                                         .frames = last.frame + 1,
                                         .shots = {last.frame},
                                         .drawBeforeShots = 2}),
              0)
        << gameflow_test::RunErrors(work);

    const gameflow_test::RgbPicture shot =
        gameflow_test::ReadRgbPng(gameflow_test::ShotFile(work, last.frame));
    ASSERT_FALSE(shot.rgb.empty());
    EXPECT_GT(gameflow_test::ErrorBoxPanelPixels(shot), kBoxPanelPixels);
    EXPECT_GT(gameflow_test::ErrorBoxTextPixels(shot), kBoxTextPixels);
    // The same frame of the undamaged disc's run shows no box.
    const gameflow_test::RgbPicture golden =
        gameflow_test::ReadRgbPng(fs::path(GOLDEN_DIR) / (std::string(last.name) + ".png"));
    ASSERT_FALSE(golden.rgb.empty());
    EXPECT_LT(gameflow_test::ErrorBoxPanelPixels(golden), kBoxPanelPixels / 10);

    const std::string errors = gameflow_test::RunErrors(work);
    const std::string line = "encore: disc: data/movies/introna.vp6: block " +
                             std::to_string(block) +
                             " does not match the disc's table; the read fails";
    int drive = 0;
    bool named = false;
    std::istringstream lines(errors);
    for (std::string text; std::getline(lines, text);) {
        drive += text.rfind("encore: disc: ", 0) == 0 ? 1 : 0;
        named = named || text == line;
    }
    EXPECT_EQ(drive, 1) << errors;
    EXPECT_TRUE(named) << errors;
    EXPECT_NE(errors.find("disc error on screen: the disc cannot be read"), std::string::npos)
        << errors;
}

}  // namespace
