// The song descriptor text: the parser's rules, "track.inf" volumes and
// karaoke timing, beats (standard and looping) and phoneme codes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/game/FileParser.h"
#include "audio/game/cSoundtrackData.h"
#include "support/engine/engine_machine.h"

namespace {

using namespace Audio;

// Parses `text` as a whole "track.inf" on the engine heap and hands the
// result to `check`.
void WithTrack(const std::string& text, const std::function<void(cSoundtrackData&)>& check) {
    // The data lives only while `check` runs, so strings and phoneme tables taken from it must not
    // be kept after the call. A failed assertion leaves only the inner function.
    EXPECT_EQ(support::RunWithEngineHeap([&] {
                  std::vector<char> buffer(text.begin(), text.end());
                  buffer.push_back('\0');  // the parser's spare byte
                  // The size passed leaves out the spare byte, because the parser writes its
                  // terminator at buffer[size].
                  cSoundtrackData* data =
                      cSoundtrackData::Create(buffer.data(), static_cast<int>(text.size()));
                  ASSERT_NE(data, nullptr);
                  check(*data);
                  delete data;
              }),
              0);
}

TEST(SongData, VolumesAndKaraokeTiming) {
    struct Case {
        const char* text;
        uint32_t music;
        uint32_t vocal;
        float offset;
    };
    // The expected volumes agree with 60000 as the default for each volume and with scaling by
    // track_volume / 65535 once the extended section is there. With no keys, 60000 * 60000 / 65535
    // gives 54932; with track_volume at 65535 the vocal stays 60000. Without that section nothing
    // is scaled. The offset 70000 comes back as 4.464, which is 70000 - 65536 = 4464 thousandths,
    // the result of keeping 16 bits.
    const Case cases[] = {
        {"[TRACK-EXTENDED-INFO]\ntrack_volume = 65535\nmusic_vol = 32768\n", 32768, 60000, 0.0f},
        {"[TRACK-INFO]\ntrack_name = \"x\"\n", 60000, 60000, 0.0f},
        {"[TRACK-EXTENDED-INFO]\n", 54932, 54932, 0.0f},
        {"[TRACK-EXTENDED-INFO]\nkaraoke_time_offset = 70000\n", 54932, 54932, 4.464f},
        // Written against its '=' the key is one token nobody knows.
        {"[TRACK-EXTENDED-INFO]\nmusic_vol=1000\n", 54932, 54932, 0.0f},
        // A key without its '=' reads as 0.
        {"[TRACK-EXTENDED-INFO]\nmusic_vol 1000\n", 0, 54932, 0.0f},
    };
    for (const Case& c : cases) {
        WithTrack(c.text, [&](cSoundtrackData& data) {
            EXPECT_EQ(data.GetMusicVolume(), c.music) << c.text;
            EXPECT_EQ(data.GetVocalVolume(), c.vocal) << c.text;
            EXPECT_FLOAT_EQ(data.GetKaraokeTimeOffset(), c.offset) << c.text;
        });
    }
}

TEST(SongData, TrackInfoFieldsAndCategories) {
    // Covers the lexical rules in one text: section names match in any case, and both '#' lines
    // and text after ';' are skipped.
    WithTrack(
        "# a comment\n[track-info]\ntrack_name = \"Demo Song\" ; trailing\n"
        "track_author = \"\"\ntrack_item_db_id = 30\ntrack_category = \"in_game_alt\"\n"
        "[BEAT-INFO]\nBPM = 120\n500000 1000000 1500000\n",
        [](cSoundtrackData& data) {
            ASSERT_NE(data.GetTrackName(), nullptr);
            EXPECT_STREQ(data.GetTrackName(), "Demo Song");
            EXPECT_EQ(data.GetTrackAuthor(), nullptr);  // empty strings stay null
            EXPECT_EQ(data.GetItemDbId(), 30);
            EXPECT_EQ(data.GetCategory(), kTrackCategoryInGameAlt);
            EXPECT_FALSE(data.IsLooping());
            EXPECT_FLOAT_EQ(data.GetBPM(), 120.0f);
        });
    // The category decides whether a track loops: "tutorial" does, while "in_game_alt" above does
    // not, although both have a beat section.
    WithTrack("[TRACK-INFO]\ntrack_category = \"tutorial\"\n[BEAT-INFO]\n500000\n",
              [](cSoundtrackData& data) {
                  EXPECT_EQ(data.GetCategory(), kTrackCategoryTutorial);
                  EXPECT_TRUE(data.IsLooping());
              });
}

TEST(SongData, StandardBeats) {
    // Beat times are written in microseconds and reported in milliseconds, so 1500000 becomes a
    // track length of 1500. Beat 2 has no successor to measure against; its expected 500 equals
    // 60000 / 120, the beat period at this BPM.
    WithTrack("[BEAT-INFO]\nBPM = 120\n500000 1000000 1500000\n", [](cSoundtrackData& data) {
        EXPECT_EQ(data.getNumBeats(), 3);
        EXPECT_EQ(data.getTrackLength(), 1500);
        EXPECT_EQ(data.getBeatLength(0), 500);
        EXPECT_EQ(data.getBeatLength(2), 500);
        EXPECT_EQ(data.BeatNumberToMs(1), 1000);
        // Rising queries use the cursor; falling ones start again.
        const std::pair<uint32_t, int> queries[] = {{0, 0},    {500, 0},  {501, 1},
                                                    {2000, 2}, {1000, 1}, {0, 0}};
        // A time belongs to the first beat at or after it: 500 is still beat 0 and 501 is already
        // beat 1. Times past the table, such as 2000, stay on the last beat. The order of the
        // queries matters, since it exercises the cursor in both directions.
        for (auto [ms, beat] : queries) {
            EXPECT_EQ(data.getBeatNumber(ms), beat) << ms;
        }
        EXPECT_EQ(data.getBeatLength(3), 0);  // past the last beat
    });
    // With no beat section every query must answer 0 instead of reading an empty table.
    WithTrack("[TRACK-INFO]\n", [](cSoundtrackData& data) {
        EXPECT_EQ(data.getNumBeats(), 0);
        EXPECT_EQ(data.getBeatNumber(1000), 0);
        EXPECT_EQ(data.getTrackLength(), 0);
    });
}

TEST(SongData, LoopingBeats) {
    // A looping track takes one beat length from the list and counts on without end. Of 0, 500000
    // and 9 the length is 500000 microseconds: the zero is passed over and the 9 changes nothing.
    // Time 1001 lies between 1000 and 1500 and belongs to beat 3, at the upper end, as with
    // standard beats.
    WithTrack("[TRACK-INFO]\ntrack_category = \"fe\"\n[BEAT-INFO]\nBPM = 120\n0 500000 9\n",
              [](cSoundtrackData& data) {
                  EXPECT_EQ(data.getBeatNumber(1001), 3);
                  EXPECT_EQ(data.BeatNumberToMs(3), 1500);
                  EXPECT_EQ(data.getBeatLength(7), 500);
                  // 2^32 - 1 as a float, divided in floats.
                  EXPECT_EQ(data.getNumBeats(), 8589935);
                  // The same 2^32 - 1 read as a signed 32-bit number.
                  EXPECT_EQ(data.getTrackLength(), -1);
              });
    // No positive beat length: no beats and no division by zero.
    WithTrack("[TRACK-INFO]\ntrack_category = \"fe\"\n[BEAT-INFO]\nBPM = 120\n",
              [](cSoundtrackData& data) {
                  EXPECT_EQ(data.getNumBeats(), 0);
                  EXPECT_EQ(data.getBeatNumber(1001), 0);
              });
}

TEST(SongData, BeatsBeyondTheTableAreIgnored) {
    std::string text = "[BEAT-INFO]\n";
    // Writes 3700 beats one millisecond apart. The track length of 3600 is the time of the last
    // beat kept, which shows that the later ones are dropped and do not overwrite earlier entries.
    for (int i = 1; i <= 3700; ++i) {
        text += std::to_string(i * 1000) + " ";
    }
    WithTrack(text, [](cSoundtrackData& data) {
        EXPECT_EQ(data.getNumBeats(), cStandardSoundtrackData::kMaxBeats);
        EXPECT_EQ(data.getTrackLength(), 3600);
    });
}

TEST(SongData, Phonemes) {
    // Names match in either case and several share a code. The unlisted "x" and the empty string
    // both give 9.
    const std::pair<const char*, int> codes[] = {{"AA", 0}, {"x", 9}, {"ch", 1}, {"OW", 2},
                                                 {"ng", 5}, {"f", 6}, {"b", 8},  {"", 9}};
    for (auto [name, code] : codes) {
        EXPECT_EQ(PhonemeCode(name), code) << name;
    }
    // The upper-case "PHN" line is skipped, so entry 1 below is the third line of the text. An
    // entry with weight 0 is still stored.
    WithTrack("[PHONEME-INFO]\nphn 0 100 1 AA\nPHN 1 2 3 m\nphn 100 250 0 m\n",
              [](cSoundtrackData& data) {
                  cPhonemeData* phonemes = data.GetPhonemeData();
                  ASSERT_NE(phonemes, nullptr);
                  ASSERT_EQ(phonemes->Count(), 2u);  // "phn" matches case
                  EXPECT_EQ(phonemes->Entries()[1].mStartMs, 100u);
                  EXPECT_EQ(phonemes->Entries()[1].mEndMs, 250u);
                  EXPECT_EQ(phonemes->Entries()[1].mWeight, 0);
                  EXPECT_EQ(phonemes->Entries()[1].mCode, 8);
              });
    // A section without entries leaves the table null, so users must check the pointer before
    // reading it.
    WithTrack("[PHONEME-INFO]\n",
              [](cSoundtrackData& data) { EXPECT_EQ(data.GetPhonemeData(), nullptr); });
}

TEST(SongData, ParserTokensAndSections) {
    // The name of 3000 letters is longer than the parser's token buffer. The quoted string read
    // next shows that the letters cut off are also consumed and do not come back as a second
    // token.
    std::string text = "[A]\n" + std::string(3000, 'x') + " \"quoted string\" -12 abc [B] [c]\ntok";
    std::vector<char> buffer(text.begin(), text.end());
    // Any byte but zero will do here, so that the check below can tell that the parser itself
    // wrote the terminator.
    buffer.push_back('!');
    FileParser parser(true, buffer.data(), static_cast<int>(text.size()));
    EXPECT_EQ(buffer.back(), '\0');  // terminated at buffer[size]
    ASSERT_TRUE(parser.FindSection("a"));
    EXPECT_EQ(std::string(parser.GetName()).size(), 2047u);  // cut, not overrun
    EXPECT_STREQ(parser.GetString(), "quoted string");
    EXPECT_EQ(parser.GetInt(), -12);
    // "abc" is consumed even though it yields 0; otherwise the end of the section would not be
    // reached on the next line.
    EXPECT_EQ(parser.GetInt(), 0);  // not a number
    EXPECT_TRUE(parser.IsEOF());    // the next section begins
    // The search skips [B] and finds [c], which shares its line, so a header need not start a
    // line. Finding a section also clears the end state left by the previous one.
    ASSERT_TRUE(parser.FindSection("C"));
    EXPECT_FALSE(parser.IsEOF());
    EXPECT_STREQ(parser.GetName(), "tok");
    EXPECT_TRUE(parser.IsEOF());
    EXPECT_FALSE(parser.FindSection("B"));  // sections are found forwards only
    // An unterminated header is no section.
    std::string broken = "[OPEN";
    std::vector<char> brokenBuffer(broken.begin(), broken.end());
    brokenBuffer.push_back('\0');
    FileParser brokenParser(true, brokenBuffer.data(), static_cast<int>(broken.size()));
    EXPECT_EQ(brokenParser.FindNextSection(), nullptr);
}

}  // namespace
