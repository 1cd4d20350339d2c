// The hull database and the stream file's chunk runs: what the writer puts
// down reads back byte for byte, records straddling chunk ends included, and
// files that do not fit their bytes are refused without reading past them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "world/world_format.h"
#include "world_bytes.h"
#include "world_source.h"
#include "world_writer.h"

namespace {

using worldgen::RunRecord;
using worldtest::Bytes;

const char kSmallWorld[] =
    "location start 1 2 3 0 1 0\n"
    "location side -50 0 0 1 0 0\n"
    "material plain -\n"
    "model box plain 100 100 100\n"
    "instance one box 0 0 0\n"
    "instance two box 500 0 0 hidden\n"
    "light lamp 1 0 0 500 1000 1 1 1\n";

worldgen::WorldFiles SmallWorld() {
    return worldtest::BuildFromSource(kSmallWorld);
}

TEST(HullDatabase, TheWritersDatabaseReadsBack) {
    const worldgen::WorldFiles files = SmallWorld();
    tStreamHullDatabase db;
    std::string error;
    ASSERT_TRUE(ReadHullDatabase(files.gdb.data(), files.gdb.size(), db, &error)) << error;
    EXPECT_EQ(db.totalHullCount, 3u);
    ASSERT_EQ(db.hulls.size(), 3u);
    EXPECT_EQ(db.hulls[0].flags, kHullResource);
    EXPECT_EQ(db.hulls[0].typeCounts[kStreamMaterial], 1u);
    EXPECT_EQ(db.hulls[0].typeCounts[kStreamModel], 1u);
    EXPECT_EQ(db.hulls[1].flags, 0u);
    EXPECT_EQ(db.hulls[2].flags, kHullStreamed);
    EXPECT_EQ(db.hulls[2].spatialWord, 1u);
    // Its records with the shared light map's picture.
    EXPECT_EQ(db.hulls[2].recordCount, 6u);
    EXPECT_EQ(db.hulls[2].typeCounts[kStreamInstance], 2u);
    EXPECT_EQ(db.hulls[2].typeCounts[kStreamLight], 1u);
    EXPECT_EQ(db.hulls[2].box.min.x, -20000.0f);
    EXPECT_EQ(db.hulls[2].box.max.z, 20000.0f);
    ASSERT_EQ(db.locations.size(), 2u);
    EXPECT_STREQ(db.locations[0].name, "start");
    EXPECT_EQ(db.locations[0].position[2], 3.0f);
    EXPECT_STREQ(db.locations[1].name, "side");
    EXPECT_EQ(db.locations[1].direction[0], 1.0f);
}

TEST(HullDatabase, AZeroTotalFallsBackToTheFilesOwnCount) {
    std::vector<uint8_t> gdb = SmallWorld().gdb;
    gdb[8] = 0;
    gdb[9] = 0;
    tStreamHullDatabase db;
    ASSERT_TRUE(ReadHullDatabase(gdb.data(), gdb.size(), db, nullptr));
    EXPECT_EQ(db.totalHullCount, 3u);
    // A non-zero total stands even when the file describes fewer hulls.
    gdb[9] = 7;
    ASSERT_TRUE(ReadHullDatabase(gdb.data(), gdb.size(), db, nullptr));
    EXPECT_EQ(db.totalHullCount, 7u);
    EXPECT_EQ(db.hulls.size(), 3u);
}

TEST(HullDatabase, DatabasesThatDoNotFitTheirBytesAreRefused) {
    const std::vector<uint8_t> good = SmallWorld().gdb;
    struct Case {
        const char* what;
        size_t at;  // word to overwrite (or the new size when `truncate`)
        uint32_t value;
        bool truncate;
    };
    const size_t hull0 = 52;
    const Case cases[] = {
        {"shorter than the header", 51, 0, true},
        {"cut inside the hull table", 52 + 116, 0, true},
        {"cut inside the locations", good.size() - 1, 0, true},
        {"hull table offset past the end", 44, 0xFFFFFFF0u, false},
        {"location offset past the end", 48, static_cast<uint32_t>(good.size() - 39), false},
        {"location offset wraps", 48, 0xFFFFFFFFu, false},
        {"stream exclusions past the end", hull0 + 48, 0x40000000u, false},
        {"render exclusions over 40", hull0 + 52, 41, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        if (c.truncate) {
            bad.resize(c.at);
        } else {
            JX::Endian::big_put(&bad[c.at], c.value, 4);
        }
        tStreamHullDatabase db;
        std::string error;
        // A copy of exactly the right size lets the sanitizer see any read
        // past the end.
        std::vector<uint8_t> exact(bad.begin(), bad.end());
        EXPECT_FALSE(ReadHullDatabase(exact.data(), exact.size(), db, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

std::vector<RunRecord> MixedRecords() {
    std::vector<RunRecord> records;
    const uint32_t sizes[] = {0, 3, 120, 7, 300, 1, 64, 5000, 9};
    uint32_t index = 0;
    for (uint32_t size : sizes) {
        RunRecord record;
        record.header.type = index % kStreamTypeCount;
        record.header.recordClass = kClassBoth;
        record.header.id = MakeResourceID(2, index);
        for (uint32_t i = 0; i < size; ++i) {
            record.data.push_back(static_cast<uint8_t>(i * 7 + index));
        }
        records.push_back(record);
        ++index;
    }
    return records;
}

std::vector<RunRecord> Walk(const std::vector<uint8_t>& run, uint32_t count, bool variantA,
                            bool* ok = nullptr, std::string* error = nullptr,
                            uint32_t* seen = nullptr) {
    std::vector<RunRecord> taken;
    const bool result = WalkHullRun(
        run.data(), run.size(), 0, count, variantA,
        [&](const tStreamRecord& record) {
            RunRecord copy;
            copy.header = record.header;
            copy.data.assign(record.data, record.data + record.header.size);
            taken.push_back(copy);
        },
        error, seen);
    if (ok != nullptr) {
        *ok = result;
    }
    return taken;
}

TEST(ChunkRun, EveryRecordComesBackAcrossChunkEnds) {
    const std::vector<RunRecord> records = MixedRecords();
    // 5 cuts record headers in two; 37 and 64 make the 5000-byte record
    // span many chunks; 16 KiB is the writer's own size.
    for (bool stored : {true, false}) {
        for (uint32_t chunk : {5u, 37u, 64u, 16384u}) {
            const std::vector<uint8_t> run = worldgen::WriteChunkRun(records, {stored, chunk});
            bool ok = false;
            std::string error;
            const auto taken = Walk(run, static_cast<uint32_t>(records.size()), true, &ok, &error);
            ASSERT_TRUE(ok) << error << " stored " << stored << " chunk " << chunk;
            ASSERT_EQ(taken.size(), records.size());
            for (size_t i = 0; i < records.size(); ++i) {
                EXPECT_EQ(taken[i].header.type, records[i].header.type);
                EXPECT_EQ(taken[i].header.id, records[i].header.id);
                EXPECT_EQ(taken[i].header.size, records[i].data.size());
                EXPECT_EQ(taken[i].data, records[i].data) << "record " << i << " chunk " << chunk;
            }
            // Variant B reads the same chunks (the writer marks both).
            EXPECT_EQ(Walk(run, static_cast<uint32_t>(records.size()), false).size(),
                      records.size());
        }
    }
}

TEST(ChunkRun, ChunkHeadersCarryTheirFlagsAndTheEndId) {
    const std::vector<uint8_t> run = worldgen::WriteChunkRun(MixedRecords(), {true, 64});
    std::vector<tChunkInfo> chunks;
    std::string error;
    ASSERT_TRUE(ListHullChunks(run.data(), run.size(), 0, chunks, &error)) << error;
    ASSERT_GT(chunks.size(), 2u);
    EXPECT_TRUE(chunks.back().header.isEnd());
    EXPECT_EQ(std::memcmp(run.data() + chunks.back().offset, "DNEC", 4), 0);
    for (size_t i = 0; i + 1 < chunks.size(); ++i) {
        const tVkRealStreamChunkHeader& h = chunks[i].header;
        EXPECT_FALSE(h.isEnd());
        EXPECT_NE(h.flags & kChunkStored, 0u);
        EXPECT_LE(h.firstRecordOffset(), h.size - kChunkHeaderSize);
        // The size word is little-endian on the disc.
        const uint8_t* p = run.data() + chunks[i].offset;
        EXPECT_EQ(h.size, uint32_t{p[4]} | uint32_t{p[5]} << 8 | uint32_t{p[6]} << 16 |
                              uint32_t{p[7]} << 24);
        // Neither the end id nor a Zindle header starts an ordinary chunk.
        EXPECT_NE((uint32_t{p[0]} << 8 | p[1]) & 0x3EFF, 0x10FBu);
    }
}

// A chunk written by hand: id, little-endian size, flags, stored payload.
void PutChunk(Bytes& run, uint32_t flags, const std::vector<uint8_t>& payload) {
    run.u8('K').u8('N').u8('H').u8('C');
    const uint32_t size = kChunkHeaderSize + static_cast<uint32_t>(payload.size());
    run.u8(size & 0xFF).u8((size >> 8) & 0xFF).u8((size >> 16) & 0xFF).u8(size >> 24);
    run.u32(flags | kChunkStored).bytes(payload);
}

std::vector<uint8_t> Record(uint32_t type, uint32_t recordClass, uint32_t id,
                            const std::vector<uint8_t>& data) {
    std::vector<uint8_t> bytes(kRecordHeaderSize);
    WriteRecordHeader(bytes.data(), {type, recordClass, static_cast<uint32_t>(data.size()), id});
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

TEST(ChunkRun, VariantsSkipChunksAndRecordsAndResumeAtTheFirstRecord) {
    const std::vector<uint8_t> a1 = Record(3, kClassA, 1, {1, 1, 1});
    const std::vector<uint8_t> b1 = Record(3, kClassB, 2, {2, 2});
    const std::vector<uint8_t> none = Record(3, kClassNeither, 3, {3});
    const std::vector<uint8_t> both = Record(6, kClassBoth, 4, {4, 4, 4, 4});
    // Chunk 1 (A only): a1, then the first 5 bytes of b1's header.
    // Chunk 2 (B only): the rest of a record that variant A never sees, then b1
    // whole; its first record is at 6.
    // Chunk 3 (both): the class-0 record and `both`.
    Bytes run;
    std::vector<uint8_t> c1 = a1;
    c1.insert(c1.end(), b1.begin(), b1.begin() + 5);
    PutChunk(run, kChunkVariantA | 0, c1);
    std::vector<uint8_t> c2 = {9, 9, 9, 9, 9, 9};
    c2.insert(c2.end(), b1.begin(), b1.end());
    PutChunk(run, kChunkVariantB | 6, c2);
    std::vector<uint8_t> c3 = none;
    c3.insert(c3.end(), both.begin(), both.end());
    PutChunk(run, kChunkVariantA | kChunkVariantB | 0, c3);
    run.u8('D').u8('N').u8('E').u8('C').u8(12).u8(0).u8(0).u8(0).u32(0);

    // Variant A: a1, then its split b1 header is dropped when chunk 2 is
    // skipped; chunk 3 is read from its first record; the class-0 record
    // counts but is not taken.
    bool ok = false;
    uint32_t seen = 0;
    auto taken = Walk(run.data(), 4, true, &ok, nullptr, &seen);
    ASSERT_TRUE(ok);
    EXPECT_EQ(seen, 3u);  // the end chunk ends the run: b1 lies in a skipped chunk
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].header.id, 1u);
    EXPECT_EQ(taken[1].header.id, 4u);

    // Variant B: chunk 1 skipped, chunk 2 from offset 6.
    taken = Walk(run.data(), 3, false, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].header.id, 2u);
    EXPECT_EQ(taken[0].data, (std::vector<uint8_t>{2, 2}));
    EXPECT_EQ(taken[1].header.id, 4u);
}

TEST(ChunkRun, BrokenRunsAreRefused) {
    const std::vector<RunRecord> records = MixedRecords();
    const std::vector<uint8_t> packed = worldgen::WriteChunkRun(records, {false, 64});
    const uint32_t count = static_cast<uint32_t>(records.size());
    struct Case {
        const char* what;
        std::vector<uint8_t> run;
        uint32_t count;
    };
    std::vector<uint8_t> sizeTooBig = packed;
    sizeTooBig[7] = 0x7F;
    std::vector<uint8_t> sizeTooSmall = packed;
    sizeTooSmall[4] = 4;
    sizeTooSmall[5] = sizeTooSmall[6] = sizeTooSmall[7] = 0;
    std::vector<uint8_t> badPayload = packed;
    badPayload[12] ^= 0xFF;  // the Zindle header
    std::vector<uint8_t> firstPastEnd = worldgen::WriteChunkRun(records, {true, 64});
    firstPastEnd[9] = 0xFF;  // first-record offset far beyond the payload
    firstPastEnd[10] = 0xFF;
    std::vector<uint8_t> truncated(packed.begin(), packed.begin() + 40);
    // A count beyond the run's records ends at the end chunk with what it read.
    bool ended = false;
    uint32_t seen = 0;
    EXPECT_EQ(Walk(packed, count + 5, true, &ended, nullptr, &seen).size(), records.size());
    EXPECT_TRUE(ended);
    EXPECT_EQ(seen, count);
    const Case cases[] = {
        {"chunk size past the end", sizeTooBig, count},
        {"chunk size below its header", sizeTooSmall, count},
        {"bad packed payload", badPayload, count},
        {"first record past the payload", firstPastEnd, count},
        {"file cut inside a chunk", truncated, count},
        {"no chunk at all", {}, 1},
    };
    for (const Case& c : cases) {
        bool ok = true;
        std::string error;
        Walk(c.run, c.count, true, &ok, &error);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(RecordHeader, FieldsPackIntoTwoWords) {
    uint8_t bytes[8];
    WriteRecordHeader(bytes, {27, kClassB, 0x3ABCDE, MakeResourceID(5, 9)});
    EXPECT_EQ(bytes[0], 27);
    EXPECT_EQ(bytes[1] >> 6, 2);
    const tStreamRecordHeader h = ReadRecordHeader(bytes);
    EXPECT_EQ(h.type, 27u);
    EXPECT_EQ(h.recordClass, kClassB);
    EXPECT_EQ(h.size, 0x3ABCDEu);
    EXPECT_EQ(ResourceHull(h.id), 5u);
    EXPECT_EQ(ResourceIndex(h.id), 9u);
    EXPECT_EQ(MakeResourceID(0xFFFF, 0xFFFF), kNoResourceID);
}

}  // namespace
