// The demo songs as the game reads them: the synthesiser's folders read back
// through the song list, the descriptor and chart readers, and the guide
// vocal of song 30 heard through the song voice while the song player's
// song time lies inside each chart note.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "audio/engine/SampleHeader.h"
#include "audio/game/AuInGameMusicVoice.h"
#include "audio/game/AuVoiceManager.h"
#include "audio/game/cPlayListMan.h"
#include "audio/game/cQoxAudio.h"
#include "audio/game/cQoxMusic.h"
#include "audio/game/cSongInfo.h"
#include "audio/game/cSoundtrackData.h"
#include "command_capture.h"
#include "host/audio.h"
#include "rvl/os.h"
#include "song_commands.h"
#include "song_fixture.h"
#include "song_source.h"
#include "song_writer.h"
#include "support/engine/engine_machine.h"
#include "temp_folder_test.h"

namespace {

namespace fs = std::filesystem;
using namespace Audio;

// Fixture for the tests that build songs: the base supplies the folder mFolder under the name
// passed here, and WriteSongs fills it. The SongSource tests work on strings in memory and use no
// fixture.
class DemoSongTest : public support::TempFolderTest {
protected:
    DemoSongTest() : TempFolderTest("encore-demo-songs") {}
};

// Opens in binary mode so that it serves the descriptor text as well as the chart and stream
// images byte for byte. A file that can't be opened yields an empty string instead of an error, so
// a missing file shows up in the caller's own checks.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SongSource, RefusesWhatItCannotUse) {
    // Valid in everything but a melody, so the line a case adds is what decides its result.
    const char* base = "folder 001\nbeats 8\nchords C\ndrums khshkhsh\n";
    struct Case {
        std::string text;
        bool ok;
    };
    // A note line gives the start beat, the length in beats, the note number, the syllable and
    // then its phonemes. In the two-note case the second line starts at beat 1, before the first
    // line's beat 2. The last case spells out its own header because its drum pattern has three
    // steps where the base has eight.
    const Case cases[] = {
        {std::string(base) + "note 0 1 60 la l aa\n", true},
        {std::string(base), false},                                          // no melody
        {std::string(base) + "note 0 0 60 la l aa\n", false},                // no length
        {std::string(base) + "note 0 1 60 la\n", false},                     // no phonemes
        {std::string(base) + "note 2 1 60 a aa\nnote 1 1 60 b b\n", false},  // overlapping
        {std::string(base) + "tempo 0\nnote 0 1 60 la l aa\n", false},
        {std::string(base) + "wobble 3\nnote 0 1 60 la l aa\n", false},
        {std::string(base) + "category fe\nnote 0 1 60 la l aa\n", true},
        {std::string(base) + "category disco\nnote 0 1 60 la l aa\n", false},  // no such category
        {"folder 001\nbeats 8\nchords C\ndrums khs\nnote 0 1 60 la l aa\n", false},
    };
    for (const Case& c : cases) {
        songgen::SongSource song;
        std::string error;
        EXPECT_EQ(songgen::ParseSongSource(c.text, &song, &error), c.ok) << c.text;
        // The error text must be filled on each refusal and stay empty on success; both objects
        // are new for each case, so no message carries over from the one before.
        EXPECT_EQ(error.empty(), c.ok) << c.text;
    }
}

// The lyric join kinds the lane reads to place its hyphens, written from a
// source and read back through the game's chart reader: a hyphen before or
// after a syllable (or both) joins it to its neighbour, and no hyphen stays
// in the text.
TEST(SongSource, LyricJoinKindsReadBackThroughTheChartReader) {
    const std::string text =
        "folder 001\nbeats 16\nchords C\ndrums khshkhsh\n"
        "note 0 1 60 hel- hh eh l\nnote 1 1 60 lo l ow\n"  // the hyphen after only
        "note 2 1 60 world w er l d\n"
        "note 3 1 60 ba b aa\nnote 4 1 60 -na n aa\nnote 5 1 60 -na n aa\n"  // before only
        "note 6 1 60 in- ih n\nnote 7 1 60 -side s ay d\n"                   // both
        "note 8 1 60 go g ow\n";
    songgen::SongSource song;
    std::string error;
    ASSERT_TRUE(songgen::ParseSongSource(text, &song, &error)) << error;
    // The chart is written to memory and loaded from there, so this round trip needs no folder.
    const songgen::Bytes image = songgen::WriteChart(song);
    struct Expected {
        std::u16string lyric;
        uint32_t join;  // 0 last syllable, 1 first, 2 middle, 3 whole word
    };
    // A syllable's kind depends on its neighbours' hyphens too: "lo" carries none, yet gets 0
    // because "hel-" joins onto it. In "ba -na -na" the first "na" joins on both sides and gets 2,
    // while "ba" gets 1 only through the hyphen that follows it.
    const Expected expected[] = {{u"hel", 1}, {u"lo", 0}, {u"world", 3}, {u"ba", 1}, {u"na", 2},
                                 {u"na", 0},  {u"in", 1}, {u"side", 0},  {u"go", 3}};
    // An ASSERT in the lambda returns from the lambda alone, so the result of the run is still
    // compared with 0 afterwards.
    EXPECT_EQ(support::RunWithEngineHeap([&] {
                  cSongInfo chart;
                  ASSERT_TRUE(chart.LoadImage(image.data(), image.size()));
                  // Each note becomes two vertices, its start and its end, so the nine notes give
                  // 18. The count is asserted first because the loop indexes by it.
                  ASSERT_EQ(chart.GetVertexCount(), 2 * static_cast<int>(std::size(expected)));
                  for (size_t n = 0; n < std::size(expected); ++n) {
                      SCOPED_TRACE(n);
                      // Note n starts at vertex 2n: "ba", the fourth note, is vertex 6.
                      const SongVertex* start = chart.GetVertexByIndex(static_cast<int>(2 * n));
                      const char16_t* lyric = chart.GetLyricsAt(start->mLyricIndex);
                      // Has to stop the test here, since the string built from the pointer on the
                      // next line would read through null.
                      ASSERT_NE(lyric, nullptr);
                      EXPECT_EQ(std::u16string(lyric), expected[n].lyric);
                      EXPECT_EQ(start->mLyricJoin, expected[n].join);
                  }
              }),
              0);
}

// The sung text of a chart as the lane shows it: a hyphen before a syllable
// that goes on a word (join kinds 0 and 2), a space before any other.
std::string SungText(const cSongInfo& chart) {
    std::string text;
    for (int i = 0; i < chart.GetVertexCount(); ++i) {
        const SongVertex* vertex = chart.GetVertexByIndex(i);
        const char16_t* lyric = chart.GetLyricsAt(vertex->mLyricIndex);
        // A vertex without a lyric adds neither text nor a separator.
        if (lyric == nullptr) {
            continue;
        }
        // Nothing goes before the first syllable. After that the separator depends on the syllable
        // about to be added: "to" (kind 1) gets a space and "night" (kind 0) a hyphen, giving "
        // to-night".
        if (!text.empty()) {
            text += vertex->mLyricJoin == 0 || vertex->mLyricJoin == 2 ? "-" : " ";
        }
        for (; *lyric != u'\0'; ++lyric) {
            // Narrowing keeps one byte per character, which is enough for the plain ASCII lyrics
            // compared here.
            text.push_back(static_cast<char>(*lyric));
        }
    }
    return text;
}

// What the game reads from the built folders agrees with the sources.
TEST_F(DemoSongTest, FoldersReadBackThroughTheGamesReaders) {
    int files = 0;
    std::string error;
    ASSERT_TRUE(songgen::WriteSongs(ENCORE_CONTENT_DIR, mFolder, &files, &error)) << error;
    EXPECT_EQ(files, 16);
    // Each song's first two lines as they are sung.
    const std::pair<const char*, const char*> songs[] = {
        {"030",
         "shine on the floor to-night we move in time ne-on lights call us home a-gain and "
         "on shine"},
        {"007", "wave your hands up high feel the beat in-side turn a-round and fly wave"}};
    for (const auto& [name, sungLines] : songs) {
        SCOPED_TRACE(name);
        // The lambda below needs this text, and clang 14 can't capture the structured binding
        // sungLines, so it goes into an ordinary variable.
        const std::string sung = sungLines;
        songgen::SongSource source;
        // Parsing the source again here gives the expected values, so most checks below follow the
        // content text instead of fixed numbers.
        ASSERT_TRUE(songgen::ParseSongSource(
            ReadText(fs::path(ENCORE_CONTENT_DIR) / "songs" / (std::string(name) + ".txt")),
            &source, &error));
        const fs::path folder = mFolder / "data/audio/Music" / name;
        EXPECT_EQ(support::RunWithEngineHeap([&] {
                      std::string text = ReadText(folder / "track.inf");
                      // The added zero ends the text inside the buffer but is left out of the
                      // length: a 400-byte descriptor is passed as 400 with 401 bytes in place.
                      text.push_back('\0');
                      cSoundtrackData* data =
                          cSoundtrackData::Create(text.data(), static_cast<int>(text.size() - 1));
                      ASSERT_NE(data, nullptr);
                      EXPECT_EQ(data->GetItemDbId(), source.itemId);
                      EXPECT_EQ(data->GetCategory(), kTrackCategoryInGame);
                      EXPECT_EQ(data->getNumBeats(), source.beats);
                      // 120 beats a minute make 60000 / 120 = 500 ms a beat.
                      EXPECT_EQ(data->getBeatLength(5), 500);
                      EXPECT_FLOAT_EQ(data->GetKaraokeTimeOffset(), 0.15f);
                      ASSERT_NE(data->GetPhonemeData(), nullptr);
                      // Strictly more phonemes than notes, since a syllable such as "la" is sung
                      // as two, l and aa.
                      EXPECT_GT(data->GetPhonemeData()->Count(), source.melody.size());
                      // The test owns the object Create returned and frees it inside the engine
                      // heap run, while the text it was made from is still alive.
                      delete data;

                      const std::string image = ReadText(folder / "karaoke.bts");
                      cSongInfo chart;
                      ASSERT_TRUE(chart.LoadImage(reinterpret_cast<const uint8_t*>(image.data()),
                                                  image.size()));
                      // Guards the 2n indexing in the loop, as two vertices per note are assumed
                      // there.
                      ASSERT_EQ(chart.GetVertexCount(), static_cast<int>(2 * source.melody.size()));
                      EXPECT_EQ(chart.GetPageCount(), 12);
                      for (size_t n = 0; n < source.melody.size(); ++n) {
                          const songgen::MelodyNote& note = source.melody[n];
                          // Asks for the pitch halfway through the note, away from the edges where
                          // it meets a gap or its neighbour. A two-beat note from beat 4 is looked
                          // up at (4 + 1) * 500 = 2500 ms.
                          const float middle =
                              static_cast<float>((note.startBeat + note.lengthBeats / 2) * 500.0);
                          EXPECT_FLOAT_EQ(chart.GetNote(middle), static_cast<float>(note.note));
                          const SongVertex* start = chart.GetVertexByIndex(static_cast<int>(2 * n));
                          const char16_t* lyric = chart.GetLyricsAt(start->mLyricIndex);
                          ASSERT_NE(lyric, nullptr);
                          // The source syllable is widened character by character, which matches
                          // for ASCII text.
                          EXPECT_EQ(std::u16string(lyric),
                                    std::u16string(note.syllable.begin(), note.syllable.end()));
                      }
                      // rfind with position 0 can match only at the very start, so this tests that
                      // the chart's text begins with the expected lines; the rest of the song may
                      // follow.
                      EXPECT_EQ(SungText(chart).rfind(sung, 0), 0u) << SungText(chart);
                  }),
                  0);
    }
    const std::string list = ReadText(mFolder / "data/audio/Music/tracklist.txt");
    // The order matters as well as the names: the position in this list is the entry number the
    // info command prints, 0 for song 000 and 2 for song 030.
    EXPECT_NE(list.find("[TRACKS]\n000\n007\n030\n"), std::string::npos) << list;

    // The practice's song 0 is a front-end track, which loops: its beats
    // never run out and every beat lasts the tempo's 500 ms.
    EXPECT_EQ(support::RunWithEngineHeap([&] {
                  std::string text = ReadText(mFolder / "data/audio/Music/000/track.inf");
                  text.push_back('\0');
                  cSoundtrackData* data =
                      cSoundtrackData::Create(text.data(), static_cast<int>(text.size() - 1));
                  ASSERT_NE(data, nullptr);
                  EXPECT_EQ(data->GetItemDbId(), 0);
                  EXPECT_EQ(data->GetCategory(), kTrackCategoryFe);
                  EXPECT_TRUE(data->IsLooping());
                  // Beat 200 lies past the end of the song, whose 64 seconds hold 128 beats of 500
                  // ms.
                  EXPECT_EQ(data->getBeatLength(200), 500);
                  EXPECT_EQ(data->BeatNumberToMs(12), 6000);
                  delete data;
              }),
              0);
}

// The encoded streams are cached between builds, the chart and descriptor
// are not: a cache entry left by an older songgen, whose chart and
// descriptor differ, still gives the ones the source makes today.
TEST_F(DemoSongTest, ChartAndDescriptorComeFromTheSourceWhateverTheCacheHolds) {
    const fs::path cache = mFolder / "cache";
    fs::create_directories(cache);
    int files = 0;
    std::string error;
    // Fills the empty cache. The result is kept and asserted together with the second run's.
    const bool first =
        songgen::WriteSongs(ENCORE_CONTENT_DIR, mFolder / "first", &files, &error, cache);
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(cache)) {
        ++entries;
        // The temporary stream truncates the file and closes it at the end of the statement, so
        // the stale bytes are on disk before the second run starts.
        std::ofstream(entry.path() / "karaoke.bts", std::ios::binary) << "stale chart";
        std::ofstream(entry.path() / "track.inf", std::ios::binary) << "stale descriptor";
    }
    // Writes to a folder of its own, so what is compared below can't be left over from the first
    // run.
    const bool second =
        songgen::WriteSongs(ENCORE_CONTENT_DIR, mFolder / "second", &files, &error, cache);
    ASSERT_TRUE(first && second) << error;
    // One entry per song. Without this check an unused cache would go unnoticed: the loop would
    // have nothing to overwrite and the two builds would agree anyway.
    EXPECT_EQ(entries, 3);
    for (const char* name : {"000", "007", "030"}) {
        SCOPED_TRACE(name);
        const fs::path built = mFolder / "first/data/audio/Music" / name;
        const fs::path cached = mFolder / "second/data/audio/Music" / name;
        // The chart and descriptor were overwritten in the cache and must come out fresh; the
        // stream was left alone there and must equal the first build's.
        for (const char* file : {"karaoke.bts", "track.inf", "track.sns"}) {
            // Compares inside EXPECT_TRUE so that a mismatch names the file instead of printing
            // two binary images.
            EXPECT_TRUE(ReadText(cached / file) == ReadText(built / file)) << file;
        }
    }
}

// Runs the info and dump commands on built folders with their output captured, and looks for
// single lines in it, so further output doesn't break the test.
TEST_F(DemoSongTest, ToolCommandsReadThroughTheGamesReaders) {
    int files = 0;
    std::string error;
    ASSERT_TRUE(songgen::WriteSongs(ENCORE_CONTENT_DIR, mFolder, &files, &error)) << error;
    // The practice's looping song 0 first in the list, then song 30.
    const std::pair<const char*, std::vector<const char*>> songs[] = {
        {"000",
         {"song list: entry 0 of 3\n", "item id: 0\n", "category: fe\n",
          "at 120 BPM, looping, track length -1 ms\n"}},
        {"030",
         {"song list: entry 2 of 3\n", "item id: 30\n", "category: in_game\n",
          "beats: 96 at 120 BPM, standard, track length 47500 ms\n",
          "chart: notes 60-72, 70 vertices, 35 tubes, 12 pages"}},
    };
    for (const auto& [name, lines] : songs) {
        SCOPED_TRACE(name);
        const support::CommandResult info =
            // Copied into the lambda: clang 14 cannot capture a structured binding.
            support::CaptureCommand([&, name = name](std::FILE* out, std::FILE* err) {
                return songgen::RunSongCommand(
                    {"info", (mFolder / "data/audio/Music" / name).string()}, out, err);
            });
        EXPECT_EQ(info.code, 0) << info.err;
        for (const char* line : lines) {
            EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
        }
    }
    const fs::path folder = mFolder / "data/audio/Music/030";
    const support::CommandResult dump =
        support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
            return songgen::RunChartCommand({"dump", (folder / "karaoke.bts").string()}, out, err);
        });
    EXPECT_EQ(dump.code, 0) << dump.err;
    // Vertices 8 and 10 start the fifth and sixth notes. The line break straight after "shine"
    // also checks that a whole word gets no syllable remark.
    for (const char* line : {"vertex 0: 2000 ms start note 64 singer 0 lyric \"shine\"\n",
                             "vertex 8: 5000 ms start note 64 singer 1 lyric \"to\" (first "
                             "syllable)\n",
                             "vertex 10: 7000 ms start note 62 singer 1 lyric \"night\" (last "
                             "syllable)\n"}) {
        EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\n" << dump.out;
    }
    // A descriptor is handed to the chart reader on purpose: the command must report it on the
    // error stream and return 1.
    const support::CommandResult refused =
        support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
            return songgen::RunChartCommand({"dump", (folder / "track.inf").string()}, out, err);
        });
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("malformed"), std::string::npos) << refused.err;
}

// The practice's and the tutorial's song 0 loops, as its front-end category
// says: the header the song voice reads marks a loop from the first sample
// over exactly the song's beats, and played through the game's song player
// the song wraps round at its end and goes on sounding, its song time
// running on past the stream's length. A song of the game's own category
// plays out once.
TEST_F(DemoSongTest, TheLoopingSongGoesOnPastItsLength) {
    int files = 0;
    std::string error;
    ASSERT_TRUE(songgen::WriteSongs(ENCORE_CONTENT_DIR, mFolder, &files, &error)) << error;
    const fs::path music = mFolder / "data/audio/Music";
    // One song of each category, so the header is checked both with and without a loop.
    for (const char* name : {"000", "030"}) {
        SCOPED_TRACE(name);
        songgen::SongSource source;
        ASSERT_TRUE(songgen::ParseSongSource(
            ReadText(fs::path(ENCORE_CONTENT_DIR) / "songs" / (std::string(name) + ".txt")),
            &source, &error));
        const std::string snr = ReadText(music / name / "track.snr");
        qz::audio::core::SampleHeader header;
        ASSERT_TRUE(qz::audio::core::ReadSampleHeader(snr.data(), snr.size(), &header));
        EXPECT_EQ(header.mLoop != 0, source.Loops());
        if (source.Loops()) {
            EXPECT_EQ(header.mLoopStart, 0);
            EXPECT_EQ(header.mLoopOffset, 0u);
            // A beat of 500 ms is 16000 samples at 32 kHz, so 128 beats make 2,048,000 samples, or
            // 64 seconds. Any extra sample would be heard as a gap or a late beat at each wrap.
            EXPECT_EQ(header.mSampleCount, static_cast<uint32_t>(source.beats * 16000));
        }
    }

    songtest::GameStandIns standIns;
    // Collects the output samples while the machine runs; its size at a given frame is the
    // position in the output.
    std::vector<int32_t> heard;
    songtest::RunSongMachine(mFolder, standIns, heard, [&] {
        cQoxMusic* player = cQoxAudio::mAudio->GetQoxMusic();
        cPlayListMan* list = cQoxAudio::mAudio->GetPlayListMan();
        const int track = list->getTrackIdForItemDbId(0, kTrackCategoryFe);
        ASSERT_GE(track, 0);
        songtest::LoadTrack(player, track);
        const float length = AuVoiceManager::mSingleton->GetInGameMusicVoice()->GetLength();
        ASSERT_FLOAT_EQ(length, 64.0f);
        player->Start();
        // The whole song, then four seconds past its end, a frame every 16 ms.
        std::vector<std::pair<size_t, float>> clock;
        // (64 + 4) * 1000 / 16 gives 4250 frames. The loop also ends when the player stops, which
        // the assertion after it reports with the time reached.
        const int frames = static_cast<int>((length + 4.0f) * 1000.0f / 16.0f);
        for (int frame = 0; frame < frames && player->IsPlaying(); ++frame) {
            cQoxAudio::mAudio->Update();
            // Pairs the output position with the song time, so that a song time can be traced back
            // to the samples heard then.
            clock.emplace_back(heard.size(), player->GetSongTime(false));
            OSSleepMilliseconds(16);
        }
        // Must come before clock.back(), which is undefined on an empty vector.
        ASSERT_FALSE(clock.empty());
        ASSERT_TRUE(player->IsPlaying()) << "the song stopped at " << clock.back().second << " s";
        EXPECT_GT(clock.back().second, length + 2.0f);
        // The song time runs on smoothly through the wrap.
        for (size_t i = 1; i < clock.size(); ++i) {
            // A frame should add about 0.016 s. If the song time jumped back to the start at the
            // wrap, the step would be close to -64 s and fail here.
            const float step = clock[i].second - clock[i - 1].second;
            EXPECT_TRUE(step >= 0.0f && step < 0.05f)
                << "from " << clock[i - 1].second << " s to " << clock[i].second << " s";
        }
        // The music once the song time has passed the end is the song's
        // start again.
        size_t wrapped = 0;
        for (const auto& [at, seconds] : clock) {
            // Half a second past the end, so the samples measured belong to the second pass and
            // not to the join.
            if (seconds > length + 0.5f) {
                wrapped = at;
                break;
            }
        }
        ASSERT_GT(wrapped, 0u);
        // One second of output at 32 kHz.
        const size_t second = 32000;
        // Keeps the peak search below inside the samples heard.
        ASSERT_GT(heard.size(), wrapped + second);
        int32_t peak = 0;
        for (size_t i = wrapped; i < wrapped + second; ++i) {
            peak = std::max(peak, std::abs(heard[i]));
        }
        EXPECT_GT(peak, 500) << "the song is silent after its end";
        player->Stop();
        player->UnloadTrack();
    });
}

// Hann window, zero-padded to a power of two of at least the rate (bins of
// at most 1 Hz); the magnitudes of bins 0..rate/2.
std::vector<double> Spectrum(const std::vector<int32_t>& samples, size_t begin, size_t end) {
    size_t size = 1;
    // Ends at 32768, the first power of two not below 32000, which makes each bin 32000 / 32768,
    // about 0.98 Hz wide.
    while (size < 32000) {
        size <<= 1;
    }
    std::vector<std::complex<double>> bins(size);
    // The range needs at least two samples, because the window divides by count - 1, and no more
    // than size, because each sample is written to a bin of its own. The caller passes about 0.4
    // s, some 12800 samples.
    const size_t count = end - begin;
    for (size_t i = 0; i < count; ++i) {
        // Falls to zero at both ends, so cutting a piece out of a steady note doesn't smear its
        // energy over distant bins.
        const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (count - 1));
        bins[i] = window * samples[begin + i];
    }
    // Puts the samples in bit-reversed order, which lets the passes below work in place. Here j
    // counts along with i but carries from the top bit down: with size 8, i = 1 pairs with j = 4
    // and i = 3 with j = 6.
    for (size_t i = 1, j = 0; i < size; ++i) {
        size_t bit = size >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        // Swaps each pair once; without the test the second visit would undo the first.
        if (i < j) {
            std::swap(bins[i], bins[j]);
        }
    }
    // Each pass joins neighbouring transforms of half the length into one of the full length, from
    // pairs up to the whole array.
    for (size_t length = 2; length <= size; length <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * M_PI / length);
        for (size_t i = 0; i < size; i += length) {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < length / 2; ++k) {
                // Both inputs are read before either slot is written, since the sum and the
                // difference replace them.
                const std::complex<double> a = bins[i + k];
                const std::complex<double> b = bins[i + k + length / 2] * w;
                bins[i + k] = a + b;
                bins[i + k + length / 2] = a - b;
                w *= step;
            }
        }
    }
    // Real input gives a mirrored spectrum, so the upper half would add nothing.
    std::vector<double> magnitudes(size / 2);
    for (size_t i = 0; i < size / 2; ++i) {
        magnitudes[i] = std::abs(bins[i]);
    }
    return magnitudes;
}

// Plays song 30 with its music muted, maps the middle of each long enough note to output samples
// through the recorded clock, and expects the strongest frequency there to be the chart's note.
// The second half switches the two volumes to show that each acts on its own part.
TEST_F(DemoSongTest, GuideVocalSoundsEachChartNoteInTheSongTime) {
    int files = 0;
    std::string error;
    ASSERT_TRUE(songgen::WriteSongs(ENCORE_CONTENT_DIR, mFolder, &files, &error)) << error;
    songtest::GameStandIns standIns;
    std::vector<int32_t> heard;
    songtest::RunSongMachine(mFolder, standIns, heard, [&] {
        cQoxMusic* music = cQoxAudio::mAudio->GetQoxMusic();
        cPlayListMan* list = cQoxAudio::mAudio->GetPlayListMan();
        const int track = list->getTrackIdForItemDbId(30, kTrackCategoryInGame);
        ASSERT_GE(track, 0);
        songtest::LoadTrack(music, track);
        const cSongInfo* chart = music->getSongInfo();
        ASSERT_NE(chart, nullptr);
        const float previewStart = 8.0f;
        // Set before Start, so playback begins at 8 s and earlier notes are never heard.
        AuVoiceManager::mSingleton->GetInGameMusicVoice()->SetPosition(previewStart);
        music->Start();
        music->SetTrackMusicVolume(0.0f);
        // Per game frame: the output's length so far and the song time.
        std::vector<std::pair<size_t, float>> clock;
        // 900 frames of 16 ms play 14.4 s of the song.
        for (int frame = 0; frame < 15 * 60; ++frame) {
            cQoxAudio::mAudio->Update();
            clock.emplace_back(heard.size(), music->GetSongTime(false));
            OSSleepMilliseconds(16);
        }
        // The output sample at which the song time reaches `seconds`.
        auto sampleAt = [&](float seconds) -> size_t {
            for (size_t i = 1; i < clock.size(); ++i) {
                // Finds the first frame at or past the wanted time. An earlier frame still at 0 is
                // refused, because interpolating from there to the 8 s start would place the note
                // wrongly.
                if (clock[i].second >= seconds && clock[i - 1].second > 0.0f) {
                    const double span = clock[i].second - clock[i - 1].second;
                    // Takes the position between two frames in proportion to the time. From 10.000
                    // s at sample 64000 to 10.016 s at 64512, 10.004 s is a quarter of the way, at
                    // 64128. Equal times give 0 and avoid a division by zero.
                    const double part = span > 0.0 ? (seconds - clock[i - 1].second) / span : 0.0;
                    return clock[i - 1].first +
                           static_cast<size_t>(part * (clock[i].first - clock[i - 1].first));
                }
            }
            // A time that was never reached gives 0, which the length assertion on the note's
            // range then catches.
            return 0;
        };
        int checked = 0;
        for (int v = 0; v + 1 < chart->GetVertexCount(); ++v) {
            const SongVertex* start = chart->GetVertexByIndex(v);
            const SongVertex* end = chart->GetVertexByIndex(v + 1);
            const float begin = start->mTime / 1000.0f;
            const float finish = end->mTime / 1000.0f;
            // Keeps tubes of at least 0.5 s, so the 0.4 s measured around the middle stays 0.05 s
            // clear of either end, and only those inside the stretch being played.
            if (start->mKind != SongVertex::kTubeStart || finish - begin < 0.5f ||
                begin < previewStart + 0.1f || finish > previewStart + 14.5f) {
                continue;
            }
            const float middle = (begin + finish) / 2.0f;
            const size_t from = sampleAt(middle - 0.2f);
            const size_t to = sampleAt(middle + 0.2f);
            // 0.4 s should be about 12800 samples; 12000 leaves a little room for the
            // interpolation.
            ASSERT_GT(to, from + 12000) << "note at " << begin << " s";
            const std::vector<double> spectrum = Spectrum(heard, from, to);
            // The spectrum holds the bins up to 16000 Hz, half the output rate.
            const double binHz = 16000.0 / spectrum.size();
            // Bin 0 is the constant offset and is left out of the search; the index still counts
            // from it, so it converts straight to Hz.
            const size_t peak = static_cast<size_t>(
                std::max_element(spectrum.begin() + 1, spectrum.end()) - spectrum.begin());
            const double expected = cSongInfo::ConvertNoteToFrequency(start->mNote);
            // A semitone is almost 6 percent, so a 2 percent tolerance tells the right note from
            // its neighbours.
            EXPECT_NEAR(peak * binHz, expected, 0.02 * expected) << "note at " << begin << " s";
            // nth_element reorders what it works on, and spectrum[peak] is still needed, hence the
            // copy.
            std::vector<double> sorted = spectrum;
            std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
            const double median = sorted[sorted.size() / 2];
            // 15 dB is about 5.6 times the median magnitude, so the peak must be a clear tone and
            // not just the highest point of noise.
            EXPECT_GT(20.0 * std::log10(spectrum[peak] / median), 15.0) << "note at " << begin;
            ++checked;
        }
        // Makes sure the filter in the loop let enough notes through for the checks to mean
        // something.
        EXPECT_GE(checked, 8);

        // The music alone is heard; with both off the output is silent.
        music->SetTrackVocalVolume(0.0f);
        music->SetTrackMusicVolume(1.0f);
        // These 10 frames, 160 ms, give the new volumes time to reach the output before the
        // measured stretch begins.
        for (int frame = 0; frame < 10; ++frame) {
            cQoxAudio::mAudio->Update();
            OSSleepMilliseconds(16);
        }
        size_t from = heard.size();
        for (int frame = 0; frame < 30; ++frame) {
            cQoxAudio::mAudio->Update();
            OSSleepMilliseconds(16);
        }
        // Loudest absolute sample from a up to but not including b; an empty range gives 0.
        const auto loudest = [&](size_t a, size_t b) {
            int32_t peak = 0;
            for (size_t i = a; i < b; ++i) {
                peak = std::max(peak, std::abs(heard[i]));
            }
            return peak;
        };
        EXPECT_GT(loudest(from, heard.size()), 500);
        music->SetTrackMusicVolume(0.0f);
        for (int frame = 0; frame < 10; ++frame) {
            cQoxAudio::mAudio->Update();
            OSSleepMilliseconds(16);
        }
        from = heard.size();
        for (int frame = 0; frame < 30; ++frame) {
            cQoxAudio::mAudio->Update();
            OSSleepMilliseconds(16);
        }
        // Exactly 0, not merely quiet: the vocal volume is still 0 from before, so nothing may
        // reach the output.
        EXPECT_EQ(loudest(from, heard.size()), 0);
        music->UnloadTrack();
    });
}

}  // namespace
