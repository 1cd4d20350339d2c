// "encore-tool movie play": a VP6 movie with sound and subtitles played
// through the game's player on a headless machine. The pictures are ones the
// decoder refuses, so the screen shows black frames; what is checked is the
// run itself: it ends within the movie's length, the sound plays while the
// movie runs and stops with it, and two runs give the same bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chunk_writer.h"
#include "font_writer.h"
#include "movie_commands.h"
#include "movie_mux.h"
#include "support/host_wav.h"
#include "support/movie/test_movie.h"
#include "support/temp_folder_test.h"

namespace {

namespace fs = std::filesystem;

constexpr double kMovieSeconds = 2.0;

std::vector<char> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadAll(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    std::fclose(file);
    return text;
}

class MoviePlay : public support::TempFolderTest {
protected:
    MoviePlay() : TempFolderTest("movie-play") {}

    void SetUp() override {
        TempFolderTest::SetUp();
        fs::create_directories(mFolder / "disc/data/movies");
        fs::create_directories(mFolder / "disc/data/fonts");
        moviewriter::MovieContents contents;
        contents.header.codec = "VP60";
        contents.header.width = 64;
        contents.header.height = 48;
        contents.header.rate = 15;
        for (int frame = 0; frame < 30; ++frame) {
            contents.frames.push_back({moviewriter::Bytes{0x80, 0x01, 0x02, 0x03}, frame == 0});
        }
        contents.hasAudio = true;
        contents.audio = support::movie::TestTone(kMovieSeconds);
        ASSERT_TRUE(support::movie::WriteBytes((mFolder / "disc/data/movies/test.vp6").string(),
                                               moviewriter::MuxMovie(contents).movie));
        std::vector<moviewriter::Subtitle> lines(1);
        lines[0].endFrame = 30;
        lines[0].text = u"Hello";
        ASSERT_TRUE(support::movie::WriteBytes((mFolder / "disc/data/movies/test.sub").string(),
                                               moviewriter::SubtitleFile(lines)));
        fontwriter::FontRequest request;
        request.face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        std::vector<uint8_t> font;
        std::string error;
        ASSERT_TRUE(fontwriter::WriteFont(request, font, &error)) << error;
        ASSERT_TRUE(support::movie::WriteBytes(
            (mFolder / "disc/data/fonts/_VandelText.gfn").string(), font));
    }

    // One play per process, as encore-tool runs it: the machine's game
    // objects live for the process.
    int Play(const std::string& run, std::string* out) {
        const fs::path outPath = mFolder / (run + ".out");
        const std::string command =
            std::string(ENCORE_TOOL) + " movie play data/movies/test.vp6 --disc " +
            (mFolder / "disc").string() + " --sub data/movies/test.sub --shot 30,90 --shot-dir " +
            (mFolder / run).string() + " --wav " + (mFolder / (run + ".wav")).string() + " > " +
            outPath.string() + " 2> " + (mFolder / (run + ".err")).string();
        const int status = std::system(command.c_str());
        const std::vector<char> text = ReadFile(outPath);
        out->assign(text.begin(), text.end());
        return status;
    }
};

TEST_F(MoviePlay, EndsWithItsLengthAndRepeatsExactly) {
    std::string out;
    ASSERT_EQ(Play("first", &out), 0) << out;
    unsigned finishedRetrace = 0;
    const size_t at = out.find("finished at retrace ");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "finished at retrace %u", &finishedRetrace), 1);
    const double finishedAt = finishedRetrace / 60.0;
    EXPECT_GE(finishedAt, kMovieSeconds - 0.1);
    EXPECT_LE(finishedAt, kMovieSeconds + 0.5);

    const std::vector<char> wav = ReadFile(mFolder / "first.wav");
    const host_wav::Wav mix = host_wav::Read(mFolder / "first.wav");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_GT(host_wav::Peak(mix, 0.1, kMovieSeconds - 0.1, host_wav::Channels::kLeft), 1000);
    EXPECT_EQ(host_wav::Peak(mix, finishedAt + 0.1, finishedAt + 0.4, host_wav::Channels::kLeft),
              0);

    EXPECT_TRUE(fs::exists(mFolder / "first/shot-000030.png"));
    EXPECT_TRUE(fs::exists(mFolder / "first/shot-000090.png"));

    std::string again;
    ASSERT_EQ(Play("second", &again), 0);
    EXPECT_EQ(again, out);
    EXPECT_EQ(ReadFile(mFolder / "second.wav"), wav);
    for (const char* shot : {"shot-000030.png", "shot-000090.png"}) {
        EXPECT_EQ(ReadFile(mFolder / "second" / shot), ReadFile(mFolder / "first" / shot)) << shot;
    }
}

TEST_F(MoviePlay, RefusesBadArgumentsWithOneLine) {
    const std::vector<std::vector<std::string>> cases = {
        {"play"},
        {"play", "a.vp6", "--tv", "secam"},
        {"play", "a.vp6", "--aspect", "21:9"},
        {"play", "a.vp6", "--shot", "1,x", "--shot-dir", "d"},
        {"play", "a.vp6", "--shot", "30"},
    };
    for (const auto& arguments : cases) {
        std::FILE* outFile = std::tmpfile();
        std::FILE* errFile = std::tmpfile();
        EXPECT_EQ(movietool::RunMovieCommand(arguments, outFile, errFile), 1);
        ReadAll(outFile);
        const std::string err = ReadAll(errFile);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

}  // namespace
