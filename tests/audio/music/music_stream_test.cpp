// The stream the map compiler makes from a source's audio block: the head
// the engine keeps (seek entries the engine's own look-up finds by each
// region's locator, the regions' sample headers), every region a streamed
// sample at a 128-byte boundary whose decode is the backing cut at the
// region lengths, the same bytes every time, and the sources it refuses.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "audio/engine/SampleHeader.h"
#include "audio/music/MndrMap.h"
#include "core/files/ByteOrder.h"
#include "music_command.h"
#include "music_disc.h"
#include "music_dump.h"
#include "music_writer.h"
#include "stream_decode.h"

namespace {

namespace ac = qz::audio::core;
namespace fs = std::filesystem;

// Three regions; the last one's 333 ms end inside a codec block.
const char* kStreamSource = R"(project 0
build 1
track 0 file "track.mus" lead 500
audio
  tempo 120
  key 48
  chords C Am
  drums k.h.s.hs
region stream 1000
region stream 500
region stream 333
node a region 1 track 0 bars 2 beats 4
  branch 0 127 b
node b region 2 track 0 bars 1 beats 4
  branch 0 127 c
node c region 3 track 0
event 1 start
  goto a
)";
constexpr uint32_t kRegionMs[] = {1000, 500, 333};

uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(JX::Endian::big_get(&bytes[at], 4));
}

// The regions' locators and lengths as the map's dump gives them.
std::vector<std::pair<uint32_t, uint32_t>> DumpedRegions(const musicmap::CompiledMusic& music,
                                                         uint32_t* headSize) {
    std::string text;
    std::string error;
    EXPECT_TRUE(musicmap::DumpMap(music.map, music.names, &text, &error)) << error;
    std::vector<std::pair<uint32_t, uint32_t>> regions;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        unsigned locator = 0;
        unsigned length = 0;
        if (std::sscanf(line.c_str(), "region %u %u", &locator, &length) == 2) {
            regions.emplace_back(locator, length);
        }
        const size_t head = line.find(" head ");
        if (line.rfind("track 0", 0) == 0 && head != std::string::npos) {
            *headSize = static_cast<uint32_t>(std::stoul(line.substr(head + 6)));
        }
    }
    return regions;
}

// Signal-to-error ratio in dB of `decoded` against `reference` under the
// best-fitting gain (the decoder's scale is its own).
double FittedSnrDb(const std::vector<float>& decoded, const std::vector<int16_t>& reference,
                   size_t from) {
    double cross = 0.0;
    double power = 0.0;
    double signal = 0.0;
    for (size_t i = 0; i < decoded.size(); ++i) {
        const double r = reference[from + i];
        cross += decoded[i] * r;
        power += static_cast<double>(decoded[i]) * decoded[i];
        signal += r * r;
    }
    const double gain = power > 0.0 ? cross / power : 0.0;
    double error = 0.0;
    for (size_t i = 0; i < decoded.size(); ++i) {
        const double difference = reference[from + i] - gain * decoded[i];
        error += difference * difference;
    }
    return 10.0 * std::log10(signal / std::max(error, 1e-9));
}

TEST(MusicStream, RegionsAreStreamedSamplesTheEngineFindsByTheirLocators) {
    musicmap::CompiledMusic music;
    std::string error;
    ASSERT_TRUE(musicmap::CompileMusicText(kStreamSource, "song.txt", &music, &error)) << error;
    const std::vector<uint8_t>& file = music.stream.bytes;
    ASSERT_GT(file.size(), 8u);

    uint32_t headSize = 0;
    const auto regions = DumpedRegions(music, &headSize);
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_EQ(headSize, music.stream.headSize) << "the track record holds the head size";
    EXPECT_EQ(Word(file, 0), 3u);
    EXPECT_EQ(Word(file, 4), headSize);
    ASSERT_LE(headSize, file.size());
    const std::vector<uint8_t> head(file.begin(), file.begin() + headSize);

    std::vector<int16_t> left;
    std::vector<int16_t> right;
    {
        musicmap::MapSource source;
        ASSERT_TRUE(musicmap::ParseMapSource(kStreamSource, "song.txt", &source, &error));
        const auto backing =
            musicmap::SynthesiseStreamAudio(source.audio[0], (1000 + 500 + 333) * 32);
        left = backing[0];
        right = backing[1];
    }
    size_t firstSample = 0;
    for (size_t r = 0; r < regions.size(); ++r) {
        SCOPED_TRACE("region " + std::to_string(r + 1));
        const auto [locator, lengthMs] = regions[r];
        EXPECT_EQ(lengthMs, kRegionMs[r]);
        // The entry in the head names the region, and the chunks lie at
        // the locator's 128-byte position, after the head.
        const size_t entry = 8 + 12 * r;
        EXPECT_EQ(Word(head, entry), r + 1);
        EXPECT_EQ(Word(head, entry + 8), locator * 128);
        EXPECT_GE(locator * 128, headSize);
        Mndr::Map::SeekEntry found{};
        ASSERT_EQ(Mndr::Map::FindSeekEntry(head.data(), headSize, locator, &found), 0);
        EXPECT_EQ(static_cast<uint32_t>(found.fileOffset), locator * 128);
        EXPECT_EQ(static_cast<uint32_t>(found.headerOffset), Word(head, entry + 4));

        ac::SampleHeader header;
        ASSERT_TRUE(ac::ReadSampleHeader(head.data() + found.headerOffset,
                                         headSize - static_cast<size_t>(found.headerOffset),
                                         &header));
        EXPECT_EQ(header.mCodec, 4) << "Xas1";
        EXPECT_EQ(header.mChannels, 2);
        EXPECT_EQ(header.mSampleRate, 32000u);
        EXPECT_EQ(header.mPlayType, ac::kPlayTypeStreamed);
        EXPECT_EQ(header.mSampleCount, lengthMs * 32);

        // The decode is the backing from where the last region ended: no
        // gap, no overlap.
        std::vector<std::vector<float>> decoded;
        ASSERT_TRUE(
            musictest::DecodeRegionChunks(file, locator * 128, header.mSampleCount, &decoded));
        EXPECT_GT(FittedSnrDb(decoded[0], left, firstSample), 20.0);
        EXPECT_GT(FittedSnrDb(decoded[1], right, firstSample), 20.0);
        firstSample += header.mSampleCount;
    }

    musicmap::CompiledMusic again;
    ASSERT_TRUE(musicmap::CompileMusicText(kStreamSource, "song.txt", &again, &error));
    EXPECT_EQ(again.stream.bytes, file);
    EXPECT_EQ(again.map, music.map);
}

// A region that names a part is cut from that part's own music (its
// chords, key and drums), the regions of one part following each other in
// it; the block's own regions still follow each other across a part's.
TEST(MusicStream, RegionsOfAPartAreCutFromItsOwnMusic) {
    const char* source = R"(project 0
build 1
track 0 file "track.mus" lead 500
audio
  tempo 120
  key 48
  chords C Am
  drums k.h.s.hs
  part bridge key 55 chords F G drums kkkkssss
region stream 500
region stream 400 part bridge
region stream 500
region stream 300 part bridge
node a region 1 track 0
event 1 start
  goto a
)";
    musicmap::CompiledMusic music;
    std::string error;
    ASSERT_TRUE(musicmap::CompileMusicText(source, "song.txt", &music, &error)) << error;
    musicmap::MapSource parsed;
    ASSERT_TRUE(musicmap::ParseMapSource(source, "song.txt", &parsed, &error)) << error;
    ASSERT_EQ(parsed.audio[0].parts.size(), 1u);
    const auto main = musicmap::SynthesiseStreamAudio(parsed.audio[0], 1000 * 32);
    const auto bridge =
        musicmap::SynthesiseStreamAudio(parsed.audio[0], 700 * 32, &parsed.audio[0].parts[0]);
    uint32_t headSize = 0;
    const auto regions = DumpedRegions(music, &headSize);
    ASSERT_EQ(regions.size(), 4u);
    struct Expected {
        const std::vector<std::vector<int16_t>>* music;
        size_t from;
    };
    const Expected expected[] = {{&main, 0}, {&bridge, 0}, {&main, 500 * 32}, {&bridge, 400 * 32}};
    for (size_t r = 0; r < regions.size(); ++r) {
        SCOPED_TRACE("region " + std::to_string(r + 1));
        std::vector<std::vector<float>> decoded;
        ASSERT_TRUE(musictest::DecodeRegionChunks(music.stream.bytes, regions[r].first * 128,
                                                  regions[r].second * 32, &decoded));
        EXPECT_GT(FittedSnrDb(decoded[0], (*expected[r].music)[0], expected[r].from), 20.0);
        EXPECT_GT(FittedSnrDb(decoded[1], (*expected[r].music)[1], expected[r].from), 20.0);
    }
    // The part's music is not the block's: its regions would not fit there.
    std::vector<std::vector<float>> decoded;
    ASSERT_TRUE(musictest::DecodeRegionChunks(music.stream.bytes, regions[1].first * 128,
                                              regions[1].second * 32, &decoded));
    EXPECT_LT(FittedSnrDb(decoded[0], main[0], 500 * 32), 3.0);
}

TEST(MusicStream, CompileWritesTheStreamOnlyForAnAudioBlock) {
    const fs::path dir =
        fs::temp_directory_path() / ("music_stream_test_" + std::to_string(::getpid()));
    fs::create_directories(dir / "with");
    fs::create_directories(dir / "without");
    std::ofstream(dir / "with.txt") << kStreamSource;
    std::ofstream(dir / "without.txt")
        << "project 0\nbuild 1\ntrack 0 file \"a.mus\" lead 1 head 0\nregion 0 1000\n"
           "node a region 1 track 0\n";
    for (const char* name : {"with", "without"}) {
        EXPECT_EQ(
            musicmap::RunMusicCommand(
                {"compile", (dir / (std::string(name) + ".txt")).string(), (dir / name).string()},
                stdout, stderr),
            0);
        EXPECT_TRUE(fs::exists(dir / name / "track.mpf"));
        EXPECT_TRUE(fs::exists(dir / name / "track.pfe"));
    }
    EXPECT_GT(fs::file_size(dir / "with" / "track.mus"), 8u);
    EXPECT_FALSE(fs::exists(dir / "without" / "track.mus"));
    fs::remove_all(dir);
}

// A malformed source stops both ways of compiling it with one line naming
// its file and line, and nothing is written: not its folder, and for the
// disc not the well-formed songs beside it either.
TEST(MusicStream, AMalformedSourceWritesNothing) {
    const fs::path dir =
        fs::temp_directory_path() / ("music_stream_malformed_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "content" / "fe");
    std::ofstream(dir / "content" / "fe" / "a_good.txt") << kStreamSource;
    const std::string bad = dir / "content" / "fe" / "b_bad.txt";
    std::ofstream(bad) << "project 0\nbuild 1\ntrack 0 file \"track.mus\" lead 1\naudio\n"
                          "  tempo 120\n  chords C Xm\n";
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(musicmap::RunMusicCommand({"compile", bad, (dir / "out").string()}, stdout, err), 1);
    std::rewind(err);
    std::string said;
    for (int c = std::fgetc(err); c != EOF; c = std::fgetc(err)) {
        said.push_back(static_cast<char>(c));
    }
    std::fclose(err);
    EXPECT_EQ(said, bad + ":6: 'Xm': a chord is a letter A-G, then # or b, then m\n");
    EXPECT_FALSE(fs::exists(dir / "out"));

    int files = 0;
    std::string error;
    EXPECT_FALSE(
        musicmap::WriteMusicSongs(dir / "content", "fe", dir / "disc", "Fe_music", &files, &error));
    EXPECT_EQ(error.rfind(bad + ":6: 'Xm'", 0), 0u) << error;
    EXPECT_FALSE(fs::exists(dir / "disc")) << "the good song was written";
    EXPECT_EQ(files, 0);
    fs::remove_all(dir);
}

TEST(MusicStream, SourcesTheStreamCannotHoldAreRefusedWithTheirLine) {
    struct Case {
        const char* source;
        const char* message;
    };
    const std::string head = "project 0\nbuild 1\ntrack 0 file \"track.mus\" lead 1\n";
    const std::string audio = "audio\n  tempo 120\n  chords C\n  drums k.s.k.s.\n";
    const Case cases[] = {
        {"region stream 1000\n", "song.txt:4: a stream region belongs to the track with"},
        {"audio\n  tempo 120\n  chords C\n  drums k.s.k.s.\nregion 4 1000\n",
         "song.txt:8: the regions of the track with 'audio'"},
        {"audio\n  tempo 120\n  chords C\n  drums k.s.k.s.\n",
         "song.txt:4: the track with 'audio' has no regions"},
        {"audio\n  tempo 120\n  chords C\n  drums k.s.k.s.\nregion stream 0\n",
         "song.txt:8: a stream region lasts at least 1 ms"},
        {"audio\n  tempo 120\n  chords C\n  drums k.s.k.s.\nregion stream 600001\n",
         "song.txt:8: the stream lasts more than 600 s"},
        {"audio\n  tempo 120\n  chords C\nregion stream 100\n",
         "song.txt:4: 'audio' needs tempo, chords and drums"},
        {"audio\n  tempo 0\n", "song.txt:5: '0' is outside 20..400"},
        {"audio\n  chords C H\n", "song.txt:5: 'H': a chord is a letter A-G"},
        {"audio\n  chords Cmaj\n", "song.txt:5: 'Cmaj': a chord is a letter A-G"},
        {"audio\n  drums k.s.k.s\n", "song.txt:5: 'drums' takes the eight eighth notes"},
        {"audio\n  drums k.x.k.s.\n", "song.txt:5: 'drums' takes the eight eighth notes"},
        // The block ends at the first other statement.
        {"audio\n  tempo 120\nregion stream 100\n  key 40\n",
         "song.txt:7: unknown statement 'key'"},
        {"audio\naudio\n", "song.txt:5: a map has one stream"},
        {"track 1 file \"b.mus\" lead 1 bank budget 4\naudio\n",
         "song.txt:5: 'audio' belongs to a stream track"},
        // Parts: one no region plays, one a region names that is not there,
        // an unknown chord, and parts that say too little or too much.
        {"audio\n  tempo 120\n  chords C\n  drums k.s.k.s.\n  part bridge chords F G\n"
         "region stream 100\n",
         "song.txt:8: no region uses part 'bridge'"},
        {"audio\n  tempo 120\n  chords C\n  drums k.s.k.s.\nregion stream 100 part coda\n",
         "song.txt:8: no part 'coda' in the 'audio' block"},
        {"audio\n  part end chords F Hm\n", "song.txt:5: 'Hm': a chord is a letter A-G"},
        {"audio\n  part end key 40\n", "song.txt:5: part 'end' needs its chords"},
        {"audio\n  part end chords F drums kk\n",
         "song.txt:5: 'drums' takes the eight eighth notes"},
        {"audio\n  part end chords F tempo 90\n", "song.txt:5: 'tempo': a chord is"},
        {"audio\n  part end chords F\n  part end chords G\n",
         "song.txt:6: part 'end' is given twice"},
        {"audio\n  tempo 120\n  chords C\n  drums k.s.k.s.\nregion stream 100 part\n",
         "song.txt:8: 'region' needs more values"},
    };
    for (const Case& c : cases) {
        musicmap::CompiledMusic music;
        std::string error;
        EXPECT_FALSE(musicmap::CompileMusicText(head + c.source, "song.txt", &music, &error))
            << c.source;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.source << " gave: " << error;
    }
    // A stream region of a second track, after the audio track's own.
    musicmap::CompiledMusic music;
    std::string error;
    EXPECT_FALSE(musicmap::CompileMusicText(
        head + audio + "region stream 100\ntrack 1 file \"b.mus\" lead 1\nregion stream 100\n",
        "song.txt", &music, &error));
    EXPECT_EQ(error.rfind("song.txt:10: a stream region belongs to the track with", 0), 0u)
        << error;
}

}  // namespace
