// The demo disc's intro movie, built from its source as mkdisc builds it and
// played through the game's player by "encore-tool movie play" on a headless
// machine: every frame shown, finished within its length, pictures at three
// retraces matching golden images (the title sliding in, the title with the
// first subtitle, the second subtitle), its sound only while it plays, and
// the same pictures and sound on a second run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "exception_font_table.h"
#include "font_writer.h"
#include "movie_build.h"
#include "picture_compare.h"
#include "support/host_wav.h"
#include "support/temp_folder_test.h"

namespace intro_movie_test {
namespace {

namespace fs = std::filesystem;

constexpr double kMovieSeconds = 8.0;  // 120 frames at 15 a second

std::vector<char> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class IntroMovie : public support::TempFolderTest {
protected:
    IntroMovie() : TempFolderTest("intro-movie") {}

    void SetUp() override {
        TempFolderTest::SetUp();
        const fs::path content = ENCORE_CONTENT_DIR;
        std::vector<movietool::BuiltFile> files;
        std::string error;
        ASSERT_TRUE(movietool::BuildMovie(content / "data/movies/intro.movie.txt",
                                          content / "locale", fontraster::kDefaultFontFile, &files,
                                          &error))
            << error;
        fs::create_directories(mFolder / "disc/data/movies");
        fs::create_directories(mFolder / "disc/data/fonts");
        for (const auto& file : files) {
            std::ofstream(mFolder / "disc/data/movies" / file.name, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.bytes.data()),
                       static_cast<std::streamsize>(file.bytes.size()));
        }
        // The subtitle font: the disc's is built by mkdisc; this one covers
        // the same English text.
        fontwriter::FontRequest request;
        request.face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        std::vector<uint8_t> font;
        ASSERT_TRUE(fontwriter::WriteFont(request, font, &error)) << error;
        std::ofstream(mFolder / "disc/data/fonts/_VandelText.gfn", std::ios::binary)
            .write(reinterpret_cast<const char*>(font.data()),
                   static_cast<std::streamsize>(font.size()));
    }

    int Play(const std::string& run, std::string* out) {
        const fs::path outPath = mFolder / (run + ".out");
        const std::string command =
            std::string(ENCORE_TOOL) + " movie play data/movies/introna.vp6 --disc " +
            (mFolder / "disc").string() +
            " --sub data/movies/introen.sub --shot 60,240,440 --shot-dir " +
            (mFolder / run).string() + " --wav " + (mFolder / (run + ".wav")).string() + " > " +
            outPath.string() + " 2> " + (mFolder / (run + ".err")).string();
        const int status = std::system(command.c_str());
        const std::vector<char> text = ReadFile(outPath);
        out->assign(text.begin(), text.end());
        return status;
    }
};

TEST_F(IntroMovie, PlaysEveryFrameWithItsSoundAndMatchesItsGoldens) {
    std::string out;
    ASSERT_EQ(Play("first", &out), 0) << out;
    EXPECT_NE(out.find("frames shown: 120 (last 119)"), std::string::npos) << out;
    unsigned finishedRetrace = 0;
    const size_t at = out.find("finished at retrace ");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "finished at retrace %u", &finishedRetrace), 1);
    const double finishedAt = finishedRetrace / 60.0;
    EXPECT_GE(finishedAt, kMovieSeconds);
    EXPECT_LE(finishedAt, kMovieSeconds + 0.5);

    // Silent before the pictures start, sounding while they play, silent
    // again within a tenth of a second of the end.
    const std::vector<char> wav = ReadFile(mFolder / "first.wav");
    const host_wav::Wav mix = host_wav::Read(mFolder / "first.wav");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(host_wav::Peak(mix, 0.0, finishedAt - kMovieSeconds - 0.04), 0);
    EXPECT_GT(host_wav::Peak(mix, 1.0, 7.0), 1000);
    EXPECT_EQ(host_wav::Peak(mix, finishedAt + 0.1, finishedAt + 0.4), 0);

    for (const char* shot : {"shot-000060", "shot-000240", "shot-000440"}) {
        host::video::Picture picture;
        std::string error;
        ASSERT_TRUE(gxscene_test::ReadPng(
            (mFolder / "first" / (std::string(shot) + ".png")).string(), picture, error))
            << error;
        EXPECT_EQ(gxscene_test::CheckAgainstGolden(
                      picture, std::string(ENCORE_INTRO_GOLDEN_DIR) + "/intro-" + shot + ".png",
                      "intro-drawn", std::string("intro-") + shot),
                  "")
            << shot;
    }

    std::string again;
    ASSERT_EQ(Play("second", &again), 0);
    EXPECT_EQ(again, out);
    EXPECT_EQ(ReadFile(mFolder / "second.wav"), wav);
    for (const char* shot : {"shot-000060.png", "shot-000240.png", "shot-000440.png"}) {
        EXPECT_EQ(ReadFile(mFolder / "second" / shot), ReadFile(mFolder / "first" / shot)) << shot;
    }
}

TEST_F(IntroMovie, InfoShowsAllKeyFramesAndStereoSoundAsLongAsThePictures) {
    const fs::path outPath = mFolder / "info.out";
    const std::string command = std::string(ENCORE_TOOL) + " movie info " +
                                (mFolder / "disc/data/movies/introna.vp6").string() + " > " +
                                outPath.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<char> bytes = ReadFile(outPath);
    const std::string info(bytes.begin(), bytes.end());
    EXPECT_NE(info.find("MVhd codec VP60 (VP60) 640x480, 120 frames at 15/1 = 15.000 fps"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("JXXA, 2 channels at 32000 Hz, 256000 samples (8.000 s)"),
              std::string::npos)
        << info;
    size_t keyFrames = 0;
    for (size_t at = info.find("MV0K picture"); at != std::string::npos;
         at = info.find("MV0K picture", at + 1)) {
        ++keyFrames;
    }
    EXPECT_EQ(keyFrames, 120u);
    EXPECT_EQ(info.find("MV0F"), std::string::npos) << "every picture is a key frame";
}

}  // namespace
}  // namespace intro_movie_test
