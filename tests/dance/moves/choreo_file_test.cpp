// Choreography buffers: the reader's sections, mirroring and start cells,
// its bounds on outside data, and the writer.

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "dance/moves/ChoreoFileHandler.h"
#include "gamedata/backend/BEImage.h"
#include "moves_fixture.h"

namespace {

using movestest::MovesTest;
using Iterator = MoveTimeline::Iterator;

// A ".bct" buffer built word by word.
struct BctBuilder {
    uint32_t style = 0;
    // Two x, y pairs: the first dancer's start cell, then the second's. Unmirrored, these defaults
    // put kDancerFirst at (1, 1) and kDancerSecond at (3, 1).
    float cells[4] = {1, 1, 3, 1};
    std::vector<uint32_t> sections[2];

    // Lays out the style, four cells, a count and elements per section, and two closing words. The
    // fixed part is 9 words, or 36 bytes. The first count sits at byte 20 and its elements start
    // at byte 24, offsets that later tests use directly.
    std::vector<uint8_t> Build() const {
        std::vector<uint32_t> words = {style};
        for (float cell : cells) {
            // Stores the float's bit pattern: 1.0f becomes 0x3F800000, where a plain cast would
            // store 1.
            words.push_back(std::bit_cast<uint32_t>(cell));
        }
        for (const auto& section : sections) {
            words.push_back(static_cast<uint32_t>(section.size()));
            words.insert(words.end(), section.begin(), section.end());
        }
        words.push_back(0);
        words.push_back(0);
        std::vector<uint8_t> bytes(words.size() * 4);
        for (size_t i = 0; i < words.size(); ++i) {
            BEImage::Put32(bytes.data() + 4 * i, words[i]);
        }
        return bytes;
    }
};

// The default link of 2 is also what the writer stores, because its output is compared with
// elements built here. The parameter is a plain number so that tests can pass others, such as 3,
// which the reader drops.
uint32_t Element(MoveType type, int id, int beat, uint32_t link = 2) {
    return ChoreoFileHandler::PackElement(type, static_cast<eLinkState>(link), id, beat);
}

struct Read {
    std::vector<uint32_t> types;
    std::vector<int> times;
    std::vector<int> ids;  // move id, sequence id or step
};

// Loads a buffer and flattens the timeline into parallel lists. A failed load is reported but does
// not stop the helper, so callers still get whatever the timeline holds.
Read ReadInto(MoveTimeline& timeline, const std::vector<uint8_t>& bytes, eDancer dancer,
              tChoreoParseType type = kParseEverything) {
    ChoreoFileHandler reader(&timeline, dancer, type);
    EXPECT_TRUE(reader.LoadFromBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())));
    Read read;
    // Event 0 is the idle that even an empty timeline has, so moves begin at index 1.
    for (int i = 1; i < timeline.GetCount(); ++i) {
        const MoveTimeline::Event& event = *timeline.GetEventAt(i);
        read.types.push_back(event.type);
        read.times.push_back(event.time);
        switch (event.type) {
            case MoveTimeline::kGroovy:
                read.ids.push_back(event.AsGroovy().GetId());
                break;
            case MoveTimeline::kDisplacement:
                read.ids.push_back(event.AsDisplacement().GetMove());
                break;
            case MoveTimeline::kSequenceTrigger:
            case MoveTimeline::kSequenceBegin:
                read.ids.push_back(event.AsSequence().GetId());
                break;
            default:
                // Sequence completes end up here; the -1 keeps ids aligned with types and times.
                read.ids.push_back(-1);
        }
    }
    return read;
}

using ChoreoFileTest = MovesTest;  // 120 beats per minute: 500 ms beats

// Beats become times at 500 ms each: beat 64 gives 32'000. The trigger at beat 10 yields three
// events: itself at 5000, a begin 8 beats later at 9000 and a complete at 16'000. Two of the six
// elements are left out, so six events remain.
TEST_F(ChoreoFileTest, ElementsBecomeTimedEvents) {
    BctBuilder file;
    file.sections[0] = {
        Element(kMoveTypeSequenceTrigger, 1, 10), Element(kMoveTypeGroovy, 3, 64),
        Element(kMoveTypeGroovy, 2, 70, 3),        // link state 3: dropped
        Element(kMoveTypeDisplacement, 0, 72),     // left
        Element(static_cast<MoveType>(2), 1, 74),  // no such type in files: skipped
        Element(kMoveTypeGroovy, 1, 80, 0),        // link state 0 is read
    };
    MoveTimeline timeline;
    const Read read = ReadInto(timeline, file.Build(), kDancerFirst);
    EXPECT_EQ(read.types, (std::vector<uint32_t>{1, 2, 4, 5, 7, 5}));
    EXPECT_EQ(read.times, (std::vector<int>{5000, 9000, 16'000, 32'000, 36'000, 40'000}));
    EXPECT_EQ(read.ids, (std::vector<int>{1, 1, -1, 3, 0, 1}));
    const Iterator it = [&] {
        Iterator i = timeline.GetIterator();
        i.MoveTo(5000);
        return i;
    }();
    EXPECT_EQ(it.GetSequence().GetDancer(), kNoDancer);
    EXPECT_TRUE(timeline.m_targetStartPos == t2Vector(1, 1));
}

// Steps come from the dancer's own section, but the second dancer on a mirrored timeline also gets
// section 0 with left and right swapped: the left at beat 4 arrives as a right, ahead of the
// forwards at beat 6. kNoDancer still gets the style.
TEST_F(ChoreoFileTest, EachDancerReadsItsSection) {
    BctBuilder file;
    file.style = 1;
    file.sections[0] = {Element(kMoveTypeDisplacement, kMoveLeft, 4)};
    file.sections[1] = {Element(kMoveTypeDisplacement, kMoveForwards, 6)};
    struct Case {
        eDancer dancer;
        bool mirrored;
        std::vector<int> steps;
    };
    const Case cases[] = {
        {kDancerFirst, false, {kMoveLeft}},
        {kDancerFirst, true, {kMoveLeft}},
        {kDancerSecond, false, {kMoveForwards}},
        {kDancerSecond, true, {kMoveRight, kMoveForwards}},  // section 0 mirrored, then its own
        {kNoDancer, false, {}},
    };
    for (const Case& c : cases) {
        MoveTimeline timeline;
        // Must come before the read, because the reader learns from the timeline whether to
        // mirror.
        timeline.SetType(c.mirrored ? kTimelineMirrored : kTimelineNormal);
        const Read read = ReadInto(timeline, file.Build(), c.dancer);
        EXPECT_EQ(read.ids, c.steps) << c.dancer << (c.mirrored ? " mirrored" : "");
        EXPECT_EQ(timeline.m_danceStyle, kDanceStyleHipHop);
    }
}

// Mirroring turns column x of the second dancer's target into 4 - x: 1 becomes 3, while 2 stays 2.
// The first dancer's target keeps its cell.
TEST_F(ChoreoFileTest, StartCellsOnMirroredTimelines) {
    struct Case {
        float cells[4];
        eDancer dancer;
        bool mirrored;
        t2Vector target;
        t2Vector dancerStart;
    };
    // In the first two rows both targets are cell (2, 1), so the dancers start one column to
    // either side of it, the second at 3 and the first at 1. In the other rows start and target
    // agree.
    const Case cases[] = {
        {{2, 1, 2, 1}, kDancerSecond, true, {2, 1}, {3, 1}},
        {{2, 1, 2, 1}, kDancerFirst, true, {2, 1}, {1, 1}},
        {{2, 1, 2, 1}, kDancerFirst, false, {2, 1}, {2, 1}},
        {{0, 3, 1, 2}, kDancerSecond, true, {3, 2}, {3, 2}},
        {{0, 3, 1, 2}, kDancerSecond, false, {1, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        BctBuilder file;
        std::copy(std::begin(c.cells), std::end(c.cells), file.cells);
        // Gives the header-only read a move to leave out, which makes the count of 1 below
        // meaningful.
        file.sections[0] = {Element(kMoveTypeGroovy, 0, 4)};
        MoveTimeline timeline;
        timeline.SetType(c.mirrored ? kTimelineMirrored : kTimelineNormal);
        timeline.AddIdle(3);  // a header empties the timeline
        ReadInto(timeline, file.Build(), c.dancer, kParseHeaderOnly);
        EXPECT_EQ(timeline.GetCount(), 1) << "a header-only read adds no move";
        EXPECT_TRUE(timeline.m_targetStartPos == c.target)
            << c.dancer << ": " << timeline.m_targetStartPos.x << ","
            << timeline.m_targetStartPos.y;
        EXPECT_TRUE(timeline.m_dancerStartPos == c.dancerStart)
            << c.dancer << ": " << timeline.m_dancerStartPos.x;
    }
}

TEST_F(ChoreoFileTest, OutsideCountsNeverReadPastTheBuffer) {
    BctBuilder file;
    file.sections[0] = {Element(kMoveTypeGroovy, 1, 4), Element(kMoveTypeGroovy, 2, 8)};
    std::vector<uint8_t> bytes = file.Build();
    // Byte 20 is the first section's count. In 32-bit arithmetic 4 * 0xFFFFFFFF wraps to
    // 0xFFFFFFFC, and adding offset 24 gives 20, so an end computed that way would seem to lie
    // inside the 32 bytes.
    BEImage::Put32(bytes.data() + 20, 0xFFFFFFFFu);
    bytes.resize(32);  // the count and two elements, nothing after
    // Copied to its own allocation so the sanitizers see any read past it.
    auto exact = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), exact.get());
    MoveTimeline timeline;
    ChoreoFileHandler reader(&timeline, kDancerFirst, kParseEverything);
    EXPECT_TRUE(reader.LoadFromBuffer(exact.get(), 32));
    EXPECT_EQ(timeline.GetCount(), 3);

    MoveTimeline untouched;
    untouched.AddIdle(7);
    ChoreoFileHandler shortReader(&untouched, kDancerFirst, kParseEverything);
    // The style and cells take 20 bytes, so 19 must fail, and before the timeline is cleared: it
    // keeps its first idle and the one added at 7.
    EXPECT_FALSE(shortReader.LoadFromBuffer(exact.get(), 19));
    EXPECT_EQ(untouched.GetCount(), 2);
}

// Three moves reach the first section, each at time / 500: the trigger at beat 10, groovy 3 at
// beat 18 and the step at beat 40. The begin, swing and complete get no element.
TEST_F(ChoreoFileTest, WriterStoresMovesOnBeats) {
    MoveTimeline idle;
    uint8_t buffer[996] = {};
    // A null second timeline is allowed and leaves its section empty. With one byte less than the
    // fixed part, the writer returns 0.
    EXPECT_EQ(ChoreoFileHandler(&idle, nullptr).SaveToBuffer(buffer, sizeof buffer), 36u);
    EXPECT_EQ(ChoreoFileHandler(&idle, nullptr).SaveToBuffer(buffer, 35), 0u);

    MoveTimeline first(t2Vector(1, 2), t2Vector(1, 2), false);
    first.m_danceStyle = kDanceStyleTeck;
    first.AddSequenceTrigger(Sequence(1, kDancerFirst), 5000);
    first.AddSequenceBegin(Sequence(1, kDancerFirst), 9000);
    first.AddGroovy(GroovyMove(3), 9000);
    first.AddSwing(SwingMove(2), 9500);
    first.AddGroovy(GroovyMove(-1), 9600);  // nothing to store
    first.AddSequenceComplete(16'000);
    first.AddDisplacement(DisplacementMove(kMoveBackwards), 20'000);
    MoveTimeline second(t2Vector(3, 0), t2Vector(3, 0), false);
    second.AddGroovy(GroovyMove(2), 1000);

    const uint32_t size = ChoreoFileHandler(&first, &second).SaveToBuffer(buffer, sizeof buffer);
    // Three elements for the first dancer and one for the second. This is an ASSERT because the
    // reading back below relies on the size.
    ASSERT_EQ(size, 36u + 4 * 4);
    EXPECT_EQ(BEImage::Get32(buffer), 2u);
    EXPECT_EQ(std::bit_cast<float>(BEImage::Get32(buffer + 12)), 3.0f);
    EXPECT_EQ(BEImage::Get32(buffer + 20), 3u);
    EXPECT_EQ(BEImage::Get32(buffer + 24), Element(kMoveTypeSequenceTrigger, 1, 10));
    EXPECT_EQ(BEImage::Get32(buffer + 28), Element(kMoveTypeGroovy, 3, 18));
    EXPECT_EQ(BEImage::Get32(buffer + 32), Element(kMoveTypeDisplacement, kMoveBackwards, 40));
    EXPECT_EQ(BEImage::Get32(buffer + 36), 1u);
    EXPECT_EQ(BEImage::Get32(buffer + 40), Element(kMoveTypeGroovy, 2, 2));

    // Read back, the trigger brings its begin and complete again.
    MoveTimeline again;
    const Read read = ReadInto(again, std::vector<uint8_t>(buffer, buffer + size), kDancerFirst);
    // The groovy at beat 18 is listed after the complete, which belongs to beat 32, because the
    // trigger's three events are added together.
    EXPECT_EQ(read.types, (std::vector<uint32_t>{1, 2, 4, 5, 7}));
    EXPECT_EQ(again.m_danceStyle, kDanceStyleTeck);
}

// 2000 moves are offered, but (996 - 36) / 4 = 240 elements fit. The writer shortens the sections
// instead of failing; how the 240 are split between the dancers is left open.
TEST_F(ChoreoFileTest, WriterStopsAtWhatFits) {
    MoveTimeline first;
    MoveTimeline second;
    for (int i = 0; i < 1000; ++i) {
        first.AddGroovy(GroovyMove(i % 4), 500 * i);
        second.AddDisplacement(DisplacementMove(i % 4), 500 * i);
    }
    std::vector<uint8_t> record(996);
    const uint32_t size = ChoreoFileHandler(&first, &second).SaveToBuffer(record.data(), 996);
    EXPECT_EQ(size, 996u);
    const uint32_t a = BEImage::Get32(record.data() + 20);
    const uint32_t b = BEImage::Get32(record.data() + 24 + 4 * a);
    EXPECT_EQ(a + b, 240u);
    EXPECT_EQ(28 + 4 * (a + b) + 8, size) << "the counts match the elements";
    EXPECT_EQ(BEImage::Get32(record.data() + 988), 0u);
    EXPECT_EQ(BEImage::Get32(record.data() + 992), 0u);
}

// The id keeps 8 bits and the beat 16, so 0x1FF comes back as 0xFF and 0x12345 as 0x2345.
// Unmasked, the extra bits could spill into neighbouring fields.
TEST_F(ChoreoFileTest, PackMasksEachField) {
    const uint32_t packed =
        ChoreoFileHandler::PackElement(kMoveTypeGroovy, kLinkStateWritten, 0x1FF, 0x12345);
    MoveType type;
    eLinkState link;
    int id = 0;
    int beat = 0;
    ChoreoFileHandler::UnpackElement(packed, &type, &link, &id, &beat);
    EXPECT_EQ(type, kMoveTypeGroovy);
    EXPECT_EQ(link, kLinkStateWritten);
    EXPECT_EQ(id, 0xFF);
    EXPECT_EQ(beat, 0x2345);
    ChoreoFileHandler::UnpackElement(packed, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace
