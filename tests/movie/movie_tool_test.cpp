// encore-tool's "movie" commands called directly: what mux and sub write is
// what info prints back, and malformed lists and WAV files are refused with
// one line, exit 1 and nothing written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "movie_commands.h"
#include "support/pcm_wav_image.h"
#include "support/temp_folder_test.h"

namespace movie_tool_test {
namespace {

using Bytes = std::vector<uint8_t>;

struct Result {
    int code;
    std::string out;
    std::string err;
};

std::string ReadAll(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        text.append(buffer, got);
    }
    std::fclose(file);
    return text;
}

Result RunMovie(const std::vector<std::string>& arguments) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int code = movietool::RunMovieCommand(arguments, out, err);
    return {code, ReadAll(out), ReadAll(err)};
}

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class MovieTool : public support::TempFolderTest {
protected:
    MovieTool() : TempFolderTest("movie-tool") {}

    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = (mFolder / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string Write(const std::string& name, const std::string& text) {
        return Write(name, Bytes(text.begin(), text.end()));
    }
    std::string Path(const std::string& name) const { return (mFolder / name).string(); }
};

std::vector<std::vector<int16_t>> Tone(size_t channels, size_t frames) {
    std::vector<std::vector<int16_t>> planar(channels, std::vector<int16_t>(frames));
    for (size_t c = 0; c < channels; ++c) {
        for (size_t i = 0; i < frames; ++i) {
            planar[c][i] = static_cast<int16_t>((i * (c + 3) * 211) % 16000);
        }
    }
    return planar;
}

TEST_F(MovieTool, InfoPrintsBackTheMovieMuxWrote) {
    const std::string a = Write("a.frame", Bytes(100, 1));
    const std::string b = Write("b.frame", Bytes{});
    const std::string c = Write("c.frame", Bytes(37, 3));
    const std::string wav = Write("tone.wav", testsupport::PcmWavImage(Tone(2, 32000), 32000));
    const std::string user = Write("user.bin", Bytes(5, 9));
    const Result mux = RunMovie({"mux", "--codec",   "vp60", "--width", "640", "--height",
                                 "480", "--rate",    "30",   "--wav",   wav,   "--stream-id",
                                 "01",  "--data-id", "USR0", "--data",  user,  Path("m.vp6"),
                                 a,     b,           c});
    ASSERT_EQ(mux.code, 0) << mux.err;
    const Result info = RunMovie({"info", Path("m.vp6")});
    ASSERT_EQ(info.code, 0) << info.err;
    const std::string expected[] = {
        "MVhd codec vp60 (VP60) 640x480, 3 frames at 30/1 = 30.000 fps\n",
        "USR0 5 bytes\n",
        "SH01 sound JXXA, 2 channels at 32000 Hz, 32000 samples (1.000 s)\n",
        "SD01 sound data, 1092 samples per channel,",
        "MV0K picture 0, 100 bytes\n",
        "MV0F picture 1, 0 bytes (repeat)\n",
        "MV0F picture 2, 37 bytes\n",
        "3 pictures, 30 sound chunks, 0 subtitles\n",
    };
    size_t from = 0;
    for (const std::string& line : expected) {
        const size_t at = info.out.find(line, from);
        ASSERT_NE(at, std::string::npos) << line << "\nin:\n" << info.out;
        from = at;
    }
}

TEST_F(MovieTool, SoundCanGoToAFileOfItsOwnAndPicturesIntoAnAvi) {
    const std::string a = Write("a.frame", Bytes(11, 1));
    const std::string wav = Write("mono.wav", testsupport::PcmWavImage(Tone(1, 2800), 16000));
    const Result mux =
        RunMovie({"mux", "--width", "8", "--height", "8", "--wav", wav, "--raw-blocks",
                  "--chunk-samples", "1400", "--audio-out", Path("m.aud"), Path("m.vp6"), a});
    ASSERT_EQ(mux.code, 0) << mux.err;
    const Result sound = RunMovie({"info", Path("m.aud")});
    ASSERT_EQ(sound.code, 0) << sound.err;
    EXPECT_NE(sound.out.find("SCHl sound JXXA, 1 channels at 16000 Hz, 2800 samples"),
              std::string::npos)
        << sound.out;
    EXPECT_NE(sound.out.find("0 pictures, 2 sound chunks"), std::string::npos) << sound.out;
    const Result movie = RunMovie({"info", Path("m.vp6")});
    EXPECT_NE(movie.out.find("1 pictures, 0 sound chunks"), std::string::npos) << movie.out;

    const Result avi = RunMovie({"mux", "--codec", "VP60", "--width", "176", "--height", "144",
                                 "--rate", "25", "--avi", "--junk", Path("m.avi"), a, a});
    ASSERT_EQ(avi.code, 0) << avi.err;
    const Result info = RunMovie({"info", Path("m.avi")});
    ASSERT_EQ(info.code, 0) << info.err;
    for (const char* line :
         {"RIFF AVI \n", "avih 176x144, 2 frames, 1 streams\n", "strh vids rate 25/1",
          "strf video VP60\n", "JUNK 12 bytes\n", "LIST movi\n", "00dc 11 bytes\n",
          "idx1 2 entries", "2 frame chunks\n"}) {
        EXPECT_NE(info.out.find(line), std::string::npos) << line << "\nin:\n" << info.out;
    }
}

TEST_F(MovieTool, InfoPrintsBackTheSubtitlesSubWrote) {
    const std::string list = Write("subs.txt",
                                   "# frames, colour, justification, position, text\n"
                                   "0 10 ff000080 CB 320 400 Hi\\nthere\n"
                                   "\n"
                                   "10 -1 00ff00ff LT 0 0 caf\xc3\xa9 \xe2\x98\xba\n");
    const Result sub = RunMovie({"sub", list, Path("m.sub")});
    ASSERT_EQ(sub.code, 0) << sub.err;
    const Result info = RunMovie({"info", Path("m.sub")});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_NE(
        info.out.find("ST00 subtitle frames 0 to 10, colour ff000080, centre bottom at 320,400, "
                      "18 bytes of text: \"Hi\\nthere\""),
        std::string::npos)
        << info.out;
    EXPECT_NE(
        info.out.find("ST00 subtitle frames 10 to -1, colour 00ff00ff, left top at 0,0, 14 bytes "
                      "of text: \"caf\xe9 \\x263a\""),
        std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("0 pictures, 0 sound chunks, 2 subtitles"), std::string::npos);
}

TEST_F(MovieTool, MalformedListsAndWavFilesAreRefusedWithOneLineAndNothingWritten) {
    const std::string frame = Write("a.frame", Bytes(4, 1));
    Bytes eightBit = testsupport::PcmWavImage(Tone(1, 100), 8000);
    eightBit[34] = 8;  // bits per sample
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    };
    const std::vector<Case> cases = {
        {"a missing field", {"sub", Write("l1.txt", "0 10 ff000080 CB 320\n"), Path("out")}},
        {"a bad colour", {"sub", Write("l2.txt", "0 10 ff0000 CB 1 1 x\n"), Path("out")}},
        {"a bad justification", {"sub", Write("l3.txt", "0 10 ff000080 XB 1 1 x\n"), Path("out")}},
        {"a frame that is no number",
         {"sub", Write("l4.txt", "a 10 ff000080 CB 1 1 x\n"), Path("out")}},
        {"text that is not UTF-8",
         {"sub", Write("l5.txt", "0 1 ff000080 CB 1 1 \xff\n"), Path("out")}},
        {"an empty list", {"sub", Write("l6.txt", "# nothing\n"), Path("out")}},
        {"a missing list", {"sub", Path("none.txt"), Path("out")}},
        {"an 8-bit WAV",
         {"mux", "--width", "8", "--height", "8", "--wav", Write("w1.wav", eightBit), Path("out"),
          frame}},
        {"no WAV at all",
         {"mux", "--width", "8", "--height", "8", "--wav", Write("w2.wav", "RIFF....WAVE"),
          Path("out"), frame}},
        {"seven channels",
         {"mux", "--width", "8", "--height", "8", "--wav",
          Write("w3.wav", testsupport::PcmWavImage(Tone(7, 28), 32000)), Path("out"), frame}},
        {"a rate beyond 16 bits",
         {"mux", "--width", "8", "--height", "8", "--wav",
          Write("w4.wav", testsupport::PcmWavImage(Tone(1, 28), 96000)), Path("out"), frame}},
        {"a missing frame",
         {"mux", "--width", "8", "--height", "8", Path("out"), Path("none.frame")}},
        {"no width", {"mux", "--height", "8", Path("out"), frame}},
        {"a scale of 0",
         {"mux", "--width", "8", "--height", "8", "--scale", "0", Path("out"), frame}},
        {"a codec of three characters",
         {"mux", "--codec", "vp6", "--width", "8", "--height", "8", Path("out"), frame}},
        {"chunks that are not whole blocks",
         {"mux", "--width", "8", "--height", "8", "--chunk-samples", "100", Path("out"), frame}},
    };
    for (const Case& c : cases) {
        const Result result = RunMovie(c.arguments);
        EXPECT_EQ(result.code, 1) << c.name;
        EXPECT_EQ(Lines(result.err), 1) << c.name << ": " << result.err;
        EXPECT_TRUE(result.out.empty()) << c.name;
        EXPECT_FALSE(std::filesystem::exists(Path("out"))) << c.name;
    }
    const Result info =
        RunMovie({"info", Write("bad.vp6", Bytes{'M', 'V', 'h', 'd', 200, 0, 0, 0})});
    EXPECT_EQ(info.code, 1);
    EXPECT_EQ(Lines(info.err), 1) << info.err;
    EXPECT_EQ(RunMovie({"info", Write("riff.avi",
                                      Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '})})
                  .code,
              1);
    EXPECT_EQ(RunMovie({"frobnicate"}).code, 2);
}

}  // namespace
}  // namespace movie_tool_test
