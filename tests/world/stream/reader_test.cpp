// The stream reader over chunk runs held in memory: records across chunk
// ends, the variant filter, the bandwidth limit and header cap, refused and
// broken input.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bigtool/big_writer.h"
#include "stream_fixture.h"
#include "world/stream/cHullMan.h"
#include "world/stream/cWorldCache.h"
#include "world/stream/stream_block.h"

namespace streamtest {
namespace {

// Feeds hand-built runs of chunks to the stream reader and checks which records end up in the
// resource tables, with what bytes and how many users. A test builds its run, calls makeWorld,
// places one request for hull 0 and steps the reader with gTicks until the request ends. The hull
// manager's own update is not called, so no focus picks a hull and the requests are the ones made
// here. Tests that loop over cases drop the cache at the end of a pass, before the next makeWorld.
constexpr uint32_t kIcePick = kStreamIcePick;

class ReaderTest : public StreamTest {
protected:
    // One resource hull (0) with COUNT ice-pick entries; one streamed hull (1)
    // that has no tables until it loads.
    void makeWorld(const Bytes& run, uint16_t count) {
        Hull resource;
        resource.flags = kHullResource;
        resource.counts[kIcePick] = count;
        Hull streamed = StreamedHull(0, 0, 0, 100);
        // Hull 1 gets the same number of entries as hull 0, so a record addressed to it can be
        // refused for its missing tables and not for its index.
        streamed.spatial = 0;
        streamed.counts[kIcePick] = count;
        m_files.m_files["big:w.gdb"] = HullDatabase({resource, streamed});
        m_files.m_files["big:w.gsb"] = run;
        m_cache = std::make_unique<cWorldCache>();
        ASSERT_TRUE(m_cache->init("w", &m_nash));
    }
    cStreamMan& reader() { return m_cache->m_streamMan; }
    // Null means either that the tables have no such entry or that the entry has no block. Tests
    // that must tell the two apart look at users as well.
    const tStreamDataBlock* block(uint32_t index) {
        tResourceEntry* entry = cHullMan::resourceEntry(kIcePick, MakeResourceID(0, index));
        return entry != nullptr ? entry->m_data : nullptr;
    }
    // The entry is used without a check, so the index has to lie within hull 0's table.
    uint32_t users(uint32_t index) {
        return cHullMan::resourceEntry(kIcePick, MakeResourceID(0, index))->m_users;
    }
    int arrived(uint32_t count) {
        int n = 0;
        for (uint32_t i = 0; i < count; ++i) {
            n += block(i) != nullptr;
        }
        return n;
    }
    // Time moves on by one tick an update, which lets a limited reader earn its budget as well. A
    // request that does not end fails the assertion after 1000 updates instead of hanging.
    void runToEnd() {
        for (int i = 0; i < 1000 && reader().requestActive(); ++i) {
            gTicks += 1;
            reader().update();
        }
        ASSERT_FALSE(reader().requestActive());
    }
    void expectWhole(uint32_t index, const Bytes& data) {
        const tStreamDataBlock* got = block(index);
        // The assertion leaves this helper before the block is read, so a missing record is
        // reported and the test goes on.
        ASSERT_NE(got, nullptr) << "record " << index;
        EXPECT_EQ(Bytes(got->bytes(), got->bytes() + got->size()), data) << "record " << index;
    }

    std::unique_ptr<cWorldCache> m_cache;
};

TEST_F(ReaderTest, RecordsAcrossChunkEndsReadWhole) {
    struct Case {
        const char* name;
        std::vector<uint32_t> sizes;
        uint32_t chunkBytes;
        bool stored;
    };
    // A record takes 8 header bytes plus its data. The single record of 100 makes 108 bytes, cut
    // at 40 into pieces of 40, 40 and 28, so its middle chunk holds neither its start nor its end.
    const std::vector<Case> cases = {
        // Record 2's header is cut 3 + 5 by the first chunk's end.
        {"split header", {20, 20}, 31, true},
        {"record over three chunks", {100}, 40, true},
        {"packed chunks", {50, 3, 70, 0, 9}, 24, false},
        {"one chunk", {4, 4, 4}, 1000, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<RunRecord> records;
        for (size_t i = 0; i < test.sizes.size(); ++i) {
            // The last argument differs from record to record, 1, 32, 63 and so on, so that data
            // landing in a neighbour's entry would not compare equal.
            records.push_back({kIcePick, MakeResourceID(0, uint32_t(i)),
                               Opaque(test.sizes[i], uint8_t(i * 31 + 1))});
        }
        makeWorld(ChunkRun(records, test.chunkBytes, test.stored), uint16_t(records.size()));
        reader().m_bandWidthLimited = false;
        ASSERT_EQ(reader().addStreamRequest(0, 0, uint32_t(records.size()), 0), 1);
        runToEnd();
        for (size_t i = 0; i < records.size(); ++i) {
            // An empty record still counts its loader: the entry has one user and no block.
            if (records[i].data.empty()) {
                EXPECT_EQ(block(uint32_t(i)), nullptr) << "an empty record has no block";
                EXPECT_EQ(users(uint32_t(i)), 1u);
            } else {
                expectWhole(uint32_t(i), records[i].data);
            }
        }
        EXPECT_EQ(cHullMan::hull(0)->m_state, kHullLoaded);
        m_cache.reset();
    }
}

TEST_F(ReaderTest, LimitedReadingTakesTwentyHeadersAnUpdate) {
    std::vector<RunRecord> records;
    for (uint32_t i = 0; i < 45; ++i) {
        records.push_back({kIcePick, MakeResourceID(0, i), Opaque(4, uint8_t(i))});
    }
    // The 45 records of 12 bytes make 540, well under 4096, so they share one chunk and the steps
    // below measure the header cap and not the arrival of chunks.
    makeWorld(ChunkRun(records, 4096), 45);
    ASSERT_TRUE(reader().m_bandWidthLimited);
    ASSERT_EQ(reader().addStreamRequest(0, 0, 45, 0), 1);
    reader().update();
    EXPECT_EQ(arrived(45), 0) << "the chunk taken is parsed on the next update";
    // These are running totals. The steps bring 20, 21 and 4 records, so an update does not always
    // complete the same number.
    const int expected[] = {20, 41, 45};
    for (int step : expected) {
        reader().update();
        EXPECT_EQ(arrived(45), step);
    }
    // gTicks has not moved since the request was made, so the budget has not grown and the end
    // chunk cannot be taken yet.
    reader().update();
    EXPECT_TRUE(reader().requestActive()) << "the budget holds the next chunk back";
    gTicks += 3;
    reader().update();  // takes the end chunk
    // As with the first chunk, the end chunk is acted on one update after it was taken.
    reader().update();
    EXPECT_FALSE(reader().requestActive());
    EXPECT_EQ(cHullMan::hull(0)->m_state, kHullLoaded);
}

// After a chunk of another variant the reader resumes at the first record
// that begins in a chunk it reads: what was in progress is dropped, and the
// record it resumes at arrives whole. Record headers are 8 bytes.
TEST_F(ReaderTest, AnotherVariantsChunkDropsTheRecordInProgress) {
    // One chunk cut from the records' bytes as the half-open range from begin to end. The cuts are
    // placed by hand, because ChunkRun would not mark a chunk for one variant alone.
    struct Part {
        uint32_t begin;  // in the records' bytes
        uint32_t end;
        uint32_t flags;  // variants, and the first-record offset
    };
    struct Case {
        const char* name;
        std::vector<uint32_t> sizes;
        std::vector<Part> chunks;
    };
    const uint32_t both = kChunkVariantA | kChunkVariantB | kChunkStored;
    // The reader in these tests takes variant A, so a chunk marked like this is passed over
    // unread.
    const uint32_t onlyB = kChunkVariantB | kChunkStored;
    const std::vector<Case> cases = {
        // Records at 0, 38 and 76. Chunk 1: record 1's header and 10 of its
        // bytes. Chunk 2 (variant B only): the rest of record 1 and most of
        // record 2. Chunk 3: the end of record 2, then record 3.
        {"resumed in the next chunk",
         {30, 30, 10},
         {{0, 18, both | 0}, {18, 60, onlyB | 20}, {60, 94, both | (76 - 60)}}},
        // Records at 0, 38 and 106. Chunk 3 holds only the middle of record
        // 2: its first-record offset is its size, and no record is resumed
        // in it. Chunk 4: the end of record 2, then record 3.
        {"a chunk with no record's start between",
         {30, 60, 10},
         {{0, 18, both | 0},
          {18, 50, onlyB | (38 - 18)},
          {50, 80, both | 30},
          {80, 124, both | (106 - 80)}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<RunRecord> records;
        for (size_t i = 0; i < test.sizes.size(); ++i) {
            records.push_back(
                {kIcePick, MakeResourceID(0, uint32_t(i)), Opaque(test.sizes[i], uint8_t(i + 1))});
        }
        const Bytes stream = RecordBytes(records);
        // The cuts are written as plain numbers, so this checks that they still cover the records:
        // in the first case 38 + 38 + 18 = 94. Changing a size means moving the cuts and
        // first-record offsets too.
        ASSERT_EQ(stream.size(), test.chunks.back().end);
        Bytes run;
        for (const Part& part : test.chunks) {
            const Bytes chunk =
                Chunk(Bytes(stream.begin() + part.begin, stream.begin() + part.end), part.flags);
            run.insert(run.end(), chunk.begin(), chunk.end());
        }
        const Bytes end = EndChunk();
        run.insert(run.end(), end.begin(), end.end());
        makeWorld(run, 3);
        reader().m_bandWidthLimited = false;
        ASSERT_EQ(reader().addStreamRequest(0, 0, 3, 0), 1);
        runToEnd();
        EXPECT_EQ(block(0), nullptr);
        // Record 0's header was read and part of its data had come before the gap, so its entry
        // must be given back. Record 1's header lay in the skipped chunk and was not seen at all.
        EXPECT_EQ(users(0), 0u) << "the dropped record's entry is not left counted";
        EXPECT_EQ(block(1), nullptr);
        EXPECT_EQ(users(1), 0u);
        expectWhole(2, records[2].data);
        m_cache.reset();
    }
}

TEST_F(ReaderTest, ClassZeroRecordsCountButAreNotTaken) {
    const std::vector<RunRecord> records = {
        {kIcePick, MakeResourceID(0, 0), Opaque(8, 1), kClassNeither},
        {kIcePick, MakeResourceID(0, 1), Opaque(8, 2), kClassB},
        {kIcePick, MakeResourceID(0, 2), Opaque(8, 3), kClassA},
        // Beyond the hull's record count: never read.
        {kIcePick, MakeResourceID(0, 3), Opaque(8, 4)},
    };
    makeWorld(ChunkRun(records, 4096), 4);
    reader().m_bandWidthLimited = false;
    // Three records are asked for and four are in the run. Record 3 carries no special class, so
    // if the two refused ones did not use up the count it would be read and the last checks would
    // fail.
    ASSERT_EQ(reader().addStreamRequest(0, 0, 3, 0), 1);
    runToEnd();
    EXPECT_EQ(block(0), nullptr);
    EXPECT_EQ(users(0), 0u);
    EXPECT_EQ(block(1), nullptr);
    expectWhole(2, records[2].data);
    EXPECT_EQ(block(3), nullptr);
    EXPECT_EQ(users(3), 0u);
}

TEST_F(ReaderTest, EmptyCopiesNeverWipeARecordThatArrived) {
    // Found by the fuzz target: an empty record of another class (or a
    // second, empty copy) used to replace the entry's record with nothing,
    // losing its block.
    const std::vector<RunRecord> records = {
        {kIcePick, MakeResourceID(0, 0), Opaque(8, 1)},
        {kIcePick, MakeResourceID(0, 0), {}, kClassNeither},
        {kIcePick, MakeResourceID(0, 0), {}},
    };
    makeWorld(ChunkRun(records, 4096), 1);
    reader().m_bandWidthLimited = false;
    ASSERT_EQ(reader().addStreamRequest(0, 0, 3, 0), 1);
    runToEnd();
    expectWhole(0, records[0].data);
    // The middle record is empty and of neither class, so it adds no user. The third is empty but
    // taken, which makes two.
    EXPECT_EQ(users(0), 2u) << "the first copy and the counted empty one";
}

TEST_F(ReaderTest, OneRequestAtATimeAndTheLimitHasAFloor) {
    makeWorld(ChunkRun({{kIcePick, MakeResourceID(0, 0), Opaque(8, 1)}}, 4096), 1);
    EXPECT_EQ(reader().addStreamRequest(0, 0, 1, 0), 1);
    // The refused request must leave the first as it was: the reader still works for hull 0 and no
    // second read was queued.
    EXPECT_EQ(reader().addStreamRequest(0, 1, 1, 0), 0);
    EXPECT_EQ(reader().requestHull(), 0);
    EXPECT_EQ(m_files.m_queuedOffsets.size(), 1u);
    EXPECT_EQ(reader().addStreamRequest(3, 0, 1, 0), 0) << "no such stream file";

    struct Limit {
        int32_t asked, limit;
        float ticks;
    };
    // The ticks come from 32,768 x 60 / limit: 65,536 gives 30 and 800,000 gives 2.4576. Zero and
    // negative limits are raised to 32,768, which gives 60 and keeps the division away from zero.
    for (const Limit& test : {Limit{0, 32768, 60.0f}, Limit{-5, 32768, 60.0f},
                              Limit{800000, 800000, 2.4576f}, Limit{65536, 65536, 30.0f}}) {
        reader().setBandWidthLimit(test.asked);
        EXPECT_EQ(reader().bandWidthLimit(), test.limit);
        EXPECT_NEAR(reader().ticksPerChunk(), test.ticks, 1e-4f);
    }
    // The ring is 13 times 32,768 bytes.
    EXPECT_EQ(reader().ringSize(), 425984u);
}

TEST_F(ReaderTest, StreamFilesAreSharedByNameAndLimitedToFour) {
    makeWorld(EndChunk(), 1);
    EXPECT_EQ(reader().addStreamFile("big:w.gsb"), 0);
    EXPECT_EQ(reader().addStreamFile("b"), 1);
    EXPECT_EQ(reader().addStreamFile("c"), 2);
    EXPECT_EQ(reader().addStreamFile("d"), 3);
    EXPECT_EQ(reader().addStreamFile("e"), -1);
    // A name that is already known is still found when the four places are taken; only a new one
    // gets -1.
    EXPECT_EQ(reader().addStreamFile("c"), 2);
}

TEST_F(ReaderTest, OversizedChunksAreSkipped) {
    const RunRecord good{kIcePick, MakeResourceID(0, 0), Opaque(16, 9)};
    const uint32_t both = kChunkVariantA | kChunkVariantB;
    struct Case {
        const char* name;
        Bytes chunk;
    };
    // The stored chunk is one byte above the maximum. The packed one holds 90,000 bytes before
    // packing, so it has to be judged by what it unpacks to and not by its size in the file.
    const std::vector<Case> cases = {
        {"stored", Chunk(Bytes(kMaxChunkRecordBytes + 1, 0), both | kChunkStored)},
        {"packed", Chunk(bigtool::ZindlePack(Bytes(90000, 0)), both)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Bytes run = test.chunk;
        // A normal run follows the bad chunk. Its record arriving whole shows that the reader
        // stepped over exactly the chunk it skipped and found the next header.
        const Bytes rest = ChunkRun({good}, 4096);
        run.insert(run.end(), rest.begin(), rest.end());
        makeWorld(run, 1);
        reader().m_bandWidthLimited = false;
        ASSERT_EQ(reader().addStreamRequest(0, 0, 1, 0), 1);
        runToEnd();
        expectWhole(0, good.data);
        m_cache.reset();
    }
}

TEST_F(ReaderTest, ABrokenSizeWordEndsTheRunWithWhatItHas) {
    const std::vector<RunRecord> records = {
        {kIcePick, MakeResourceID(0, 0), Opaque(16, 1)},
        {kIcePick, MakeResourceID(0, 1), Opaque(16, 2)},
    };
    Bytes run = ChunkRun({records[0]}, 4096);
    run.resize(run.size() - kChunkHeaderSize);  // no end chunk
    Bytes broken = Chunk(RecordBytes({records[1]}), kChunkVariantA | kChunkVariantB | kChunkStored);
    // The size word is in bytes 4 to 7, lowest byte first. A chunk cannot be smaller than its own
    // header, so 5 gives no position for a next chunk and the run has to stop here.
    broken[4] = 5;  // a size word below the header's size
    broken[5] = broken[6] = broken[7] = 0;
    run.insert(run.end(), broken.begin(), broken.end());
    makeWorld(run, 2);
    reader().m_bandWidthLimited = false;
    ASSERT_EQ(reader().addStreamRequest(0, 0, 2, 0), 1);
    runToEnd();
    expectWhole(0, records[0].data);
    EXPECT_EQ(block(1), nullptr);
    // The hull becomes loaded although one of its two records is missing, so nothing is left
    // waiting for it.
    EXPECT_EQ(cHullMan::hull(0)->m_state, kHullLoaded);
}

TEST_F(ReaderTest, RecordsOutsideTheTablesAreSkippedAndCounted) {
    const std::vector<RunRecord> records = {
        {30, MakeResourceID(0, 0), Opaque(8, 1)},         // no such type
        {kIcePick, MakeResourceID(9, 0), Opaque(8, 2)},   // no such hull
        {kIcePick, MakeResourceID(0, 50), Opaque(8, 3)},  // beyond the table
        {kIcePick, MakeResourceID(1, 0), Opaque(8, 4)},   // hull without tables
        {kIcePick, MakeResourceID(0, 1), Opaque(8, 5)},
    };
    // The records take 16 bytes each and the chunks 20. The cuts fall 4 bytes into the second
    // record's header, right after the third's header and 4 bytes into the fourth's data, so
    // skipping has to carry on across chunk ends too.
    makeWorld(ChunkRun(records, 20), 3);
    reader().m_bandWidthLimited = false;
    ASSERT_EQ(reader().addStreamRequest(0, 0, 5, 0), 1);
    runToEnd();
    // Three of the refused records also have index 0, under a wrong type, hull 9 or hull 1. An
    // empty entry here shows that none of them was put into hull 0's table.
    EXPECT_EQ(block(0), nullptr);
    expectWhole(1, records[4].data);
    EXPECT_EQ(cHullMan::hull(0)->m_state, kHullLoaded);
}

}  // namespace
}  // namespace streamtest
