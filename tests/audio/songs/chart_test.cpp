// The karaoke chart: its checks on load, the vertex, tube and note queries,
// lyrics and the note scale.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/game/cSongInfo.h"
#include "core/files/ByteOrder.h"
#include "support/engine/engine_machine.h"

namespace {

using namespace Audio;

// Builds chart files in memory and checks how cSongInfo loads and answers questions about them.
// Each Vertex lists the fields a test wants to vary; Chart turns them into big-endian bytes and
// fills the remaining fields with fixed values. Tests that load a chart do so inside OnHeap, so
// that the engine heap exists, and query it only after LoadImage succeeds. The note scale is
// static and needs neither.
struct Vertex {
    float time;
    uint32_t kind;
    uint8_t note;
    uint16_t lyric;
    uint32_t coop = 0;
};

void Put(std::vector<uint8_t>& out, uint64_t value, int width) {
    const size_t at = out.size();
    // Growing the vector may move its storage, so the old size is kept as an offset and the write
    // address is taken afterwards.
    out.resize(at + static_cast<size_t>(width));
    JX::Endian::big_put(out.data() + at, value, width);
}

void PutFloat(std::vector<uint8_t>& out, float value) {
    // Stores the float's bit pattern, not its rounded value: 1000.0f goes out as 44 7A 00 00.
    Put(out, std::bit_cast<uint32_t>(value), 4);
}

// A chart image: header, vertices, one record, the pages, the lyrics.
std::vector<uint8_t> Chart(const std::vector<Vertex>& vertices, const std::vector<float>& pages,
                           const std::u16string& lyrics) {
    std::vector<uint8_t> out;
    // Five words make a 20-byte header. The vertex count is the third, at offset 8, where
    // CountsMustFitTheFile overwrites it.
    for (uint32_t word : {60u, 72u, static_cast<uint32_t>(vertices.size()), 1u,
                          static_cast<uint32_t>(pages.size())}) {
        Put(out, word, 4);
    }
    for (const Vertex& v : vertices) {
        PutFloat(out, v.time);
        Put(out, v.kind, 4);
        Put(out, v.coop, 4);
        Put(out, 0, 4);
        Put(out, v.note, 1);
        Put(out, 0, 1);
        Put(out, v.lyric, 2);
        Put(out, 1, 4);        // join kind
        PutFloat(out, 7.0f);   // a score sum left in the file
        Put(out, 3, 4);        // and a hit count
        PutFloat(out, 12.5f);  // lyric offset
        // The fields above take 36 bytes; these 12 zeros bring each vertex to 48.
        out.resize(out.size() + 12);
    }
    // Eight zero bytes stand for the one record announced in the header.
    out.resize(out.size() + 8);
    for (float page : pages) {
        PutFloat(out, page);
    }
    for (char16_t unit : lyrics) {
        Put(out, unit, 2);
    }
    return out;
}

void OnHeap(const std::function<void()>& body) {
    // A nonzero result from the heap run fails the test. An ASSERT inside the body leaves only the
    // body, not the calling test.
    EXPECT_EQ(support::RunWithEngineHeap(body), 0);
}

// One tube: kind 1 opens it, 2 continues it and 0 ends it. The note rises from 60 to 62 and then
// holds. Lyric 3 is the position of "di" in the text, counted in UTF-16 units with the terminator
// of "la" included.
const std::vector<Vertex> kTube = {
    {1000.0f, 1, 60, 0}, {1500.0f, 2, 62, 3}, {2000.0f, 0, 62, 65535}};

TEST(KaraokeChart, TubeAndNoteQueries) {
    OnHeap([] {
        cSongInfo chart;
        const std::vector<uint8_t> image = Chart(kTube, {0.0f, 4000.0f}, u"la\0di\0");
        ASSERT_TRUE(chart.LoadImage(image.data(), image.size()));
        // Halfway between the vertices at 1000 and 1500, so halfway from note 60 to 62. Times
        // outside the tube give 0.
        EXPECT_FLOAT_EQ(chart.GetNote(1250.0f), 61.0f);
        EXPECT_FLOAT_EQ(chart.GetNote(1000.0f), 60.0f);  // the segment starting there
        EXPECT_FLOAT_EQ(chart.GetNote(2500.0f), 0.0f);
        EXPECT_FLOAT_EQ(chart.GetNote(500.0f), 0.0f);
        EXPECT_FLOAT_EQ(chart.GetNextValidNote(500.0f), 60.0f);
        // This time lies in the second segment, yet the tube's first vertex is returned. The
        // length covers the whole tube, 2000 - 1000.
        SongVertex* start = chart.GetTubeAtTime(1750.0f);
        ASSERT_EQ(start, chart.GetVertexByIndex(0));
        EXPECT_FLOAT_EQ(chart.GetTubeLength(start), 1000.0f);
        EXPECT_EQ(chart.GetTubeAtTime(2500.0f), nullptr);
        // Both searches are strict: a vertex exactly at the given time is passed over.
        EXPECT_EQ(chart.GetVertexAfterTime(1000.0f, nullptr), chart.GetVertexByIndex(1));
        EXPECT_EQ(chart.GetVertexBeforeTime(1500.0f, nullptr), chart.GetVertexByIndex(0));
        EXPECT_EQ(chart.GetEndOfTube(start), chart.GetVertexByIndex(2));
        EXPECT_EQ(chart.GetStartOfTube(chart.GetVertexByIndex(2)), start);
        EXPECT_EQ(chart.GetVertexAfterVertex(chart.GetVertexByIndex(2)), nullptr);
        EXPECT_EQ(chart.GetVertexByIndex(3), nullptr);
        EXPECT_EQ(chart.GetVertexByIndex(-1), nullptr);
        ASSERT_NE(chart.GetScoringPage(1), nullptr);
        EXPECT_FLOAT_EQ(*chart.GetScoringPage(1), 4000.0f);
        EXPECT_EQ(chart.GetScoringPage(2), nullptr);
        EXPECT_EQ(chart.GetHeader().mLowestNote, 60u);
        EXPECT_FLOAT_EQ(start->mLyricOffset, 12.5f);
        EXPECT_EQ(start->mLyricJoin, 1u);
    });
}

TEST(KaraokeChart, LyricsAndReset) {
    OnHeap([] {
        cSongInfo chart;
        // The explicit length keeps the embedded terminators; built from the pointer alone, the
        // string would end after "la".
        const std::vector<uint8_t> image = Chart(kTube, {}, std::u16string(u"la\0di\0", 6));
        ASSERT_TRUE(chart.LoadImage(image.data(), image.size()));
        ASSERT_NE(chart.GetLyricsAt(3), nullptr);
        EXPECT_EQ(std::u16string(chart.GetLyricsAt(3)), u"di");
        EXPECT_EQ(chart.GetLyricsAt(SongVertex::kNoLyric), nullptr);
        EXPECT_EQ(chart.GetLyricsAt(6), nullptr);  // past the text
        SongVertex* vertex = chart.GetVertexByIndex(1);
        EXPECT_EQ(vertex->mHitCount, 3u);
        chart.Reset();
        // The pointer was taken before Reset and still sees the change, so the scores are cleared
        // in place. Loading alone keeps the count of 3 from the file.
        EXPECT_EQ(vertex->mHitCount, 0u);
        EXPECT_FLOAT_EQ(vertex->mScoreSum, 0.0f);
    });
}

TEST(KaraokeChart, CountsMustFitTheFile) {
    OnHeap([] {
        const std::vector<uint8_t> whole = Chart(kTube, {0.0f}, u"");
        cSongInfo chart;
        // The whole image is 20 + 144 + 8 + 4 = 176 bytes with nothing spare, so even one missing
        // byte must be refused.
        for (size_t cut : {size_t{1}, size_t{4}, size_t{48}}) {
            EXPECT_FALSE(chart.LoadImage(whole.data(), whole.size() - cut)) << cut;
            EXPECT_FALSE(chart.IsLoaded());
        }
        std::vector<uint8_t> huge = whole;
        // At 48 bytes each, this many vertices would overflow a 32-bit size, so the check must not
        // be fooled by a wrapped product.
        JX::Endian::big_put(huge.data() + 8, 0xFFFFFFFFu, 4);  // vertex count
        EXPECT_FALSE(chart.LoadImage(huge.data(), huge.size()));
        // One byte short of the header. The last load shows that the same object still accepts a
        // good image after these refusals.
        EXPECT_FALSE(chart.LoadImage(whole.data(), 19));
        EXPECT_TRUE(chart.LoadImage(whole.data(), whole.size()));
    });
}

TEST(KaraokeChart, NoteScale) {
    // Twelve notes double the frequency, with 69 at 440 Hz. So 880 Hz is 69 + 12 = 81, and note 60
    // is 440 * 2^(-9/12), about 261.63 Hz.
    EXPECT_FLOAT_EQ(cSongInfo::ConvertNoteToFrequency(69.0f), 440.0f);
    EXPECT_NEAR(cSongInfo::ConvertFrequencyToNote(880.0f), 81.0f, 1e-4f);
    EXPECT_NEAR(cSongInfo::ConvertNoteToFrequency(60.0f), 261.6256f, 1e-3f);
}

}  // namespace
