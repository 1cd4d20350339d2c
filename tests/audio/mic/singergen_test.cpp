// The synthetic singer's line from a chart: placement of the tubes, their
// pitch, the flat and silent variants, determinism and malformed charts.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "core/files/ByteOrder.h"
#include "host/microphone.h"
#include "karaoke_line.h"
#include "yin_estimator.h"

namespace {

using JX::Endian::big_put;

// One chart vertex as the tests write it, which Chart() turns into a 48-byte record. A tube runs
// from a vertex of kind 1 to one of kind 0; kind 2 changes the note inside a tube and kind 3 lies
// between tubes.
struct FixtureVertex {
    float timeMs;
    uint32_t kind;
    uint8_t note;
    // Index into the lyrics in UTF-16 units, not bytes: in "la\0no\0", 3 is the n of "no". The
    // tests write 65535 where a vertex has no text.
    uint16_t lyric;
    uint32_t singer = 0;  // the co-op singer
};

// Builds a whole chart image in memory: a 20-byte header, the vertices, 12 zero bytes for the one
// record and the one page, then the lyrics. Every number is big-endian.
std::vector<uint8_t> Chart(const std::vector<FixtureVertex>& vertices,
                           const std::u16string& lyrics) {
    // Six vertices take 20 + 288 + 12 = 320 bytes before the text. The zero fill matters, as the
    // vertex bytes not set below stay 0.
    std::vector<uint8_t> out(20 + vertices.size() * 48 + 8 + 4, 0);
    big_put(out.data() + 0, 50, 4);
    big_put(out.data() + 4, 70, 4);
    big_put(out.data() + 8, vertices.size(), 4);
    big_put(out.data() + 12, 1, 4);  // one record
    big_put(out.data() + 16, 1, 4);  // one page
    for (size_t i = 0; i < vertices.size(); ++i) {
        uint8_t* v = out.data() + 20 + 48 * i;
        // Stores the float's bit pattern; a plain cast would write the integer 1000 instead.
        big_put(v, std::bit_cast<uint32_t>(vertices[i].timeMs), 4);
        big_put(v + 4, vertices[i].kind, 4);
        big_put(v + 8, vertices[i].singer, 4);
        v[16] = vertices[i].note;
        big_put(v + 18, vertices[i].lyric, 2);
    }
    for (char16_t c : lyrics) {
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c));
    }
    return out;
}

// Two tubes: 57 from 1,000 to 1,600 ms ("la"), 60 from 2,000 to 2,300 then 62 to 2,600 ("no").
std::vector<uint8_t> TwoTubes() {
    // The explicit length of 6 keeps both terminators. Without it the string would end at the
    // first zero, and lyric index 3 would lie past the text.
    return Chart({{1000.0f, 1, 57, 0},
                  {1600.0f, 0, 57, 65535},
                  {1800.0f, 3, 0, 65535},
                  {2000.0f, 1, 60, 3},
                  {2300.0f, 2, 62, 65535},
                  {2600.0f, 0, 62, 65535}},
                 std::u16string(u"la\0no\0", 6));
}

// Pitch in MIDI notes at a time in the output: 3.5 s becomes sample 77,175. A pitch of 0 Hz means
// none was found and is passed on as 0, which misses every expected note instead of going through
// the note conversion.
double MidiAt(const std::vector<int16_t>& samples, double seconds) {
    const size_t end = static_cast<size_t>(seconds * 22050.0);
    const double hz = mictest::YinPitch(samples.data(), end, 1024, 22050.0);
    return hz == 0.0 ? 0.0 : mictest::HzToMidi(hz);
}

TEST(SingerGen, SingsEachTubeAtItsNotesAndTime) {
    singer::KaraokeLine line;
    std::string error;
    ASSERT_TRUE(singer::ReadKaraokeLine(TwoTubes(), &line, &error)) << error;
    ASSERT_EQ(2u, line.tubes.size());
    EXPECT_EQ('a', line.tubes[0].vowel);
    EXPECT_EQ('o', line.tubes[1].vowel);

    singer::SingOptions options;
    options.startSeconds = 2.0;
    options.karaokeOffsetSeconds = 0.05;
    const std::vector<int16_t> sung = singer::SingLine(line, options);
    // The first tube starts at 1.0 + 0.15 − 0.05 + 2.0 = 3.1 s.
    const size_t first = 3100 * 22050 / 1000;
    // ASSERT rather than EXPECT, so a line that starts too early stops at its first wrong sample
    // instead of reporting thousands.
    for (size_t i = 0; i < first; ++i) {
        ASSERT_EQ(0, sung[i]) << "sample " << i;
    }
    // Looks 200 samples, about 9 ms, into the tube, since a voice may well begin on a zero sample.
    EXPECT_NE(0, sung[first + 200]);
    // The tubes sound from 3.1 to 3.7 s and from 4.1 to 4.7 s, the second moving from 60 to 62 at
    // 4.4 s, so each time lies inside a single note. A tolerance of 0.35 still tells a semitone
    // apart.
    EXPECT_NEAR(57.0, MidiAt(sung, 3.5), 0.35);
    EXPECT_NEAR(60.0, MidiAt(sung, 4.3), 0.35);
    EXPECT_NEAR(62.0, MidiAt(sung, 4.65), 0.35);
    EXPECT_EQ(sung, singer::SingLine(line, options));  // deterministic

    // The options build up from here on. Counting starts with a true tube: the first keeps 57 and
    // the second drops a semitone, from 60 to 59.
    options.flatEveryOther = true;
    const std::vector<int16_t> flat = singer::SingLine(line, options);
    EXPECT_NEAR(57.0, MidiAt(flat, 3.5), 0.35);
    EXPECT_NEAR(59.0, MidiAt(flat, 4.3), 0.35);

    // Silence wins over the flat option, which is still set, and keeps the length of the sung
    // line.
    options.silent = true;
    const std::vector<int16_t> silent = singer::SingLine(line, options);
    EXPECT_EQ(sung.size(), silent.size());
    EXPECT_EQ(std::vector<int16_t>(silent.size(), 0), silent);

    const std::vector<uint8_t> wav = singer::WavImage(sung, 22050);
    // The microphone's own reader takes the file back unchanged.
    host::microphone::WavAudio audio;
    ASSERT_TRUE(host::microphone::ReadWav(wav.data(), wav.size(), &audio, &error)) << error;
    EXPECT_EQ(22050u, audio.sampleRate);
    EXPECT_EQ(sung, audio.samples);
}

// Two players' tubes and a duet: one co-op singer sings its own tubes and
// the duet and is silent in the other's.
TEST(SingerGen, OneCoopSingerSingsItsTubesAndTheDuets) {
    // Singers 0 and 1 mark a player's own tube and 2 marks the duet.
    const std::vector<uint8_t> chart = Chart({{1000.0f, 1, 57, 65535, 0},
                                              {1600.0f, 0, 57, 65535, 0},
                                              {2000.0f, 1, 60, 65535, 1},
                                              {2600.0f, 0, 60, 65535, 1},
                                              {3000.0f, 1, 64, 65535, 2},
                                              {3600.0f, 0, 64, 65535, 2}},
                                             u"");
    singer::KaraokeLine line;
    std::string error;
    ASSERT_TRUE(singer::ReadKaraokeLine(chart, &line, &error)) << error;
    ASSERT_EQ(3u, line.tubes.size());
    EXPECT_EQ(1u, line.tubes[1].singer);
    // Middles of the three tubes, sung 0.15 s after their chart times.
    const double middles[3] = {1.45, 2.45, 3.45};
    struct Case {
        // −1 picks no singer, so all three tubes are sung.
        int32_t singer;
        bool sung[3];
    };
    for (const Case c : {Case{-1, {true, true, true}}, Case{0, {true, false, true}},
                         Case{1, {false, true, true}}}) {
        SCOPED_TRACE(c.singer);
        singer::SingOptions options;
        options.singer = c.singer;
        const std::vector<int16_t> out = singer::SingLine(line, options);
        for (int t = 0; t < 3; ++t) {
            const size_t at = static_cast<size_t>(middles[t] * 22050.0);
            // Keeps the iterators below inside the output, should the line come out too short.
            ASSERT_LT(at + 2048, out.size());
            // A sung wave also passes through zero, so only 2,048 zero samples in a row (93 ms,
            // well inside the 600 ms tube) count as silence.
            const bool silent = std::all_of(out.begin() + static_cast<std::ptrdiff_t>(at),
                                            out.begin() + static_cast<std::ptrdiff_t>(at + 2048),
                                            [](int16_t sample) { return sample == 0; });
            EXPECT_EQ(!silent, c.sung[t]) << "tube " << t;
        }
        if (c.singer == 0) {
            EXPECT_NEAR(57.0, MidiAt(out, 1.5), 0.35);
            EXPECT_NEAR(64.0, MidiAt(out, 3.5), 0.35);
        }
    }
}

// Each bad chart is the good one with a single change, so a rejection can only come from that
// change.
TEST(SingerGen, RejectsChartsThatOverrunTheFile) {
    std::vector<uint8_t> good = TwoTubes();
    struct Case {
        const char* name;
        size_t field;
        uint32_t value;
        // 0 leaves the length alone and patches the header number at `field` instead.
        size_t truncateTo;
    };
    // The good file has 332 bytes, while seven vertices alone would need 20 + 336 = 356.
    // 0x40000000 × 8 is 2^33, which is 0 in 32-bit arithmetic, so a size worked out in 32 bits
    // would let that count through.
    const Case cases[] = {
        {"shorter than its header", 0, 0, 12},
        {"vertex count past the file", 8, 7, 0},
        {"huge vertex count", 8, 0xFFFFFFFFu, 0},
        {"record count past the file", 12, 0x40000000u, 0},
        {"page count past the file", 16, 0xFFFFFFFFu, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        if (c.truncateTo != 0) {
            bad.resize(c.truncateTo);
        } else {
            big_put(bad.data() + c.field, c.value, 4);
        }
        singer::KaraokeLine line;
        std::string error;
        EXPECT_FALSE(singer::ReadKaraokeLine(bad, &line, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // A lyric index beyond the text sings the default vowel.
    std::vector<uint8_t> chart = Chart({{0.0f, 1, 60, 500}, {100.0f, 0, 60, 65535}}, u"x");
    singer::KaraokeLine line;
    std::string error;
    // Unlike a count, a stray lyric index does not fail the read.
    ASSERT_TRUE(singer::ReadKaraokeLine(chart, &line, &error)) << error;
    ASSERT_EQ(1u, line.tubes.size());
    EXPECT_EQ('a', line.tubes[0].vowel);
}

}  // namespace
