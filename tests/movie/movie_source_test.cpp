// Movie sources: what the parser refuses (with the file and line), how the
// layers and keys draw, and what a build writes: the same movie under both
// TV names, one subtitle file a language with gaps filled, the same bytes
// twice, and a key missing from the English locale stopping the build.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "movie_build.h"
#include "movie_source.h"

namespace movie_source_test {
namespace {

namespace fs = std::filesystem;
using movietool::MovieSource;

TEST(MovieSource, RefusesWhatItCannotUseNamingTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"size 640 480\nrate 15\nframes 4\nwobble 3\n", "m.movie.txt line 4: unknown line"},
        {"size 630 480\nrate 15\nframes 4\n",
         "m.movie.txt line 1: the size must be a multiple of 16"},
        {"size 64 48\nrate 15\nframes 4\nkey sky 0 0 0 255\n", "line 4: no layer named \"sky\""},
        {"size 64 48\nrate 15\nframes 4\nlayer sky flat 10203\n", "line 4: expected a colour"},
        {"size 64 48\nrate 15\nframes 4\nlayer sky flat 102030\nkey sky 5 0 0 255\n"
         "key sky 5 1 1 255\n",
         "line 6: keys of a layer go in increasing frames"},
        {"size 64 48\nrate 0\nframes 4\n", "line 2: expected a number from 1 to 60"},
        {"size 64 48\nframes 4\n", "m.movie.txt: size, rate and frames are all needed"},
        {"size 64 48\nrate 15\nframes 4\nsubtitle 5 2 KEY ffffffff C B 0 0\n",
         "line 4: expected a number from 5"},
        {"size 64 48\nrate 15\nframes 4\nlayer a flat 000000\nlayer a flat 000000\n",
         "line 5: a second layer named \"a\""},
    };
    for (const Case& test : cases) {
        MovieSource source;
        std::string error;
        EXPECT_FALSE(movietool::ParseMovieSource(test.text, "m.movie.txt", &source, &error))
            << test.text;
        EXPECT_NE(error.find(test.message), std::string::npos) << error;
    }
}

TEST(MovieSource, LayersDrawInOrderWithKeysInterpolated) {
    MovieSource source;
    std::string error;
    ASSERT_TRUE(
        movietool::ParseMovieSource("size 32 16\nrate 10\nframes 11\n"
                                    "layer back flat 000000\n"
                                    "layer box box 8 16 ffffff\n"
                                    "key box 0 0 0 255\n"
                                    "key box 10 20 0 0\n",
                                    "m.movie.txt", &source, &error))
        << error;
    struct Case {
        int frame;
        int column;
        int luma;
    };
    // Frame 0: the box at columns 0-7, opaque. Frame 5: at 10-17, half
    // transparent. Frame 10 and after: gone.
    const Case cases[] = {{0, 0, 255},  {0, 8, 0},   {5, 9, 0},  {5, 10, 128},
                          {5, 17, 128}, {10, 20, 0}, {12, 20, 0}};
    for (const Case& test : cases) {
        vp6enc::Picture picture;
        ASSERT_TRUE(movietool::RenderMovieFrame(source, test.frame, "", &picture, &error));
        EXPECT_NEAR(picture.y[static_cast<size_t>(4) * 32 + test.column], test.luma, 1)
            << "frame " << test.frame << " column " << test.column;
    }
}

class MovieBuild : public ::testing::Test {
protected:
    void SetUp() override {
        mFolder =
            fs::temp_directory_path() /
            ("movie_build_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mFolder);
        fs::create_directories(mFolder / "locale");
        for (const char* language : {"en", "fr", "de", "es", "it", "nl"}) {
            Write(mFolder / "locale" / (std::string(language) + ".txt"),
                  std::string("HELLO\tHello in ") + language + "\\\\second line\n");
        }
    }
    void TearDown() override { fs::remove_all(mFolder); }

    static void Write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    fs::path Source(const std::string& subtitles) {
        const fs::path path = mFolder / "clip.movie.txt";
        Write(path,
              "size 64 48\nrate 15\nframes 6\nlayer sky gradient 102040 f0c080\n"
              "layer bar bands 8 ff0000 00ff00\nkey bar 0 0 0 128\nkey bar 5 16 0 255\n" +
                  subtitles);
        return path;
    }

    fs::path mFolder;
};

TEST_F(MovieBuild, WritesBothTvFilesAndOneSubtitleFileALanguageAlikeEveryTime) {
    const fs::path source = Source("subtitle 2 3 HELLO ffffffff C B 0 0\n");
    std::vector<movietool::BuiltFile> first;
    std::vector<movietool::BuiltFile> second;
    std::string error;
    ASSERT_TRUE(movietool::BuildMovie(source, mFolder / "locale", "", &first, &error)) << error;
    ASSERT_TRUE(movietool::BuildMovie(source, mFolder / "locale", "", &second, &error)) << error;
    std::vector<std::string> names;
    for (const auto& file : first) {
        names.push_back(file.name);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"clipna.vp6", "clipeu.vp6", "clipen.sub", "clipfr.sub",
                                        "clipge.sub", "clipes.sub", "clipit.sub", "clipdu.sub"}));
    EXPECT_EQ(first[0].bytes, first[1].bytes) << "the NTSC and PAL files hold the same movie";
    ASSERT_EQ(first.size(), second.size());
    for (size_t n = 0; n < first.size(); ++n) {
        EXPECT_EQ(first[n].bytes, second[n].bytes) << first[n].name;
    }
    // Three subtitle chunks: an empty one for frames 0-1, the line for 2-3,
    // an empty one to the end; the German file has the German text, its
    // forced break as the two units the drawer breaks on.
    const auto& german = first[4].bytes;
    int chunks = 0;
    for (size_t at = 0; at + 4 <= german.size(); ++at) {
        chunks += german[at] == 'S' && german[at + 1] == 'T' && german[at + 2] == '0' &&
                  german[at + 3] == '0';
    }
    EXPECT_EQ(chunks, 3);
    const std::u16string wanted = u"Hello in de\\nsecond line";
    std::string units;
    for (char16_t unit : wanted) {
        units.push_back(static_cast<char>(unit & 0xFF));
        units.push_back(static_cast<char>(unit >> 8));
    }
    EXPECT_NE(std::string(german.begin(), german.end()).find(units), std::string::npos);
}

TEST_F(MovieBuild, AKeyMissingFromEnglishStopsTheBuildAtItsLine) {
    const fs::path source = Source("subtitle 2 3 GOODBYE ffffffff C B 0 0\n");
    std::vector<movietool::BuiltFile> files;
    std::string error;
    EXPECT_FALSE(movietool::BuildMovie(source, mFolder / "locale", "", &files, &error));
    EXPECT_NE(error.find("clip.movie.txt line 8: no text for \"GOODBYE\" in"), std::string::npos)
        << error;
    EXPECT_NE(error.find("en.txt"), std::string::npos) << error;
}

TEST_F(MovieBuild, OverlappingSubtitlesAreRefused) {
    const fs::path source = Source(
        "subtitle 2 3 HELLO ffffffff C B 0 0\n"
        "subtitle 3 4 HELLO ffffffff C B 0 0\n");
    std::vector<movietool::BuiltFile> files;
    std::string error;
    EXPECT_FALSE(movietool::BuildMovie(source, mFolder / "locale", "", &files, &error));
    EXPECT_NE(error.find("line 9: subtitles go in frame order"), std::string::npos) << error;
}

}  // namespace
}  // namespace movie_source_test
