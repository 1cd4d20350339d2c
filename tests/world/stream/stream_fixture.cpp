/*
 * Builds big-endian images of world records, chunk runs and hull databases in memory, and sets up
 * the global state that the streaming tests run on. The record builders each return one record's
 * data, which a caller wraps in a RunRecord and turns into a stream with RecordBytes and Chunk, or
 * with ChunkRun. Builders write fields by byte offset through Put, so bytes that are not written
 * stay zero. The fixture points the world's services at its own file store, and its destructor
 * undoes this while that store still exists.
 */
#include "stream_fixture.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/files/ByteOrder.h"
#include "world/stream/cHullMan.h"
#include "world/stream/cStreamMan.h"
#include "world_writer.h"

namespace streamtest {

uint32_t gTicks = 0;

namespace {

// Grows the buffer with zeros when the field would end past it, so writing at bytes.size()
// appends. The address is taken after the resize, which may move the storage.
void Put(Bytes& bytes, size_t at, uint32_t value, int width = 4) {
    if (bytes.size() < at + size_t(width)) {
        bytes.resize(at + size_t(width));
    }
    JX::Endian::big_put(&bytes[at], value, width);
}
void PutF(Bytes& bytes, size_t at, float value) {
    Put(bytes, at, std::bit_cast<uint32_t>(value));
}
void PutVec(Bytes& bytes, size_t at, float x, float y, float z) {
    PutF(bytes, at, x);
    PutF(bytes, at + 4, y);
    PutF(bytes, at + 8, z);
}

// Stands in for a real clock: time moves when a test changes gTicks, which keeps the number of
// updates repeatable.
uint32_t TestTicks() {
    return gTicks;
}

}  // namespace

Bytes Instance(tResourceID id, tResourceID model, float x, float y, float z, uint32_t flags) {
    Bytes b(176, 0);
    Put(b, 8, flags);
    Put(b, 12, id);
    // Offsets 16, 36 and 56: each step of 20 is one row of four floats plus one more float, which
    // gives the diagonal of a matrix starting at 16.
    for (int i = 0; i < 3; ++i) {
        PutF(b, 16 + 20 * size_t(i), 1.0f);
    }
    // 64 is 16 + 3 * 16, the matrix's fourth row, so the position is its translation and the 1 at
    // 76 completes it.
    PutVec(b, 64, x, y, z);
    PutF(b, 76, 1.0f);
    PutVec(b, 96, x - 10, y - 10, z - 10);
    PutVec(b, 108, x + 10, y + 10, z + 10);
    Put(b, 120, model);
    PutF(b, 124, 1.0f);
    PutF(b, 148, 1.0f);
    Put(b, 172, kNoResourceID);
    return b;
}

Bytes Light(tResourceID id, int32_t type, float range, uint32_t flags, const float colour[3],
            const float vector[3]) {
    Bytes b(96, 0);
    Put(b, 8, kSpaceLight);
    Put(b, 12, id);
    Put(b, 16, static_cast<uint32_t>(type));
    PutF(b, 28, range);
    PutVec(b, 32, colour[0], colour[1], colour[2]);
    PutVec(b, 56, vector[0], vector[1], vector[2]);
    // The box is fixed at 100 either side of the origin and does not follow the range argument.
    PutVec(b, 68, -100, -100, -100);
    PutVec(b, 80, 100, 100, 100);
    Put(b, 92, flags);
    return b;
}

Bytes Halo(tResourceID id, uint32_t word84) {
    Bytes b(96, 0);
    Put(b, 8, kSpaceHalo);
    Put(b, 12, id);
    PutF(b, 28, 0.5f);
    PutVec(b, 44, -5, -5, -5);
    PutVec(b, 56, 5, 5, 5);
    Put(b, 84, word84);
    return b;
}

Bytes Patch(tResourceID id, int16_t lightPage) {
    Bytes b(432, 0);
    PutVec(b, 384, -50, -50, 0);
    PutVec(b, 396, 50, 50, 1);
    Put(b, 408, id);
    // Going through uint16_t keeps a negative page to two bytes: -1 is written as FF FF.
    Put(b, 414, static_cast<uint16_t>(lightPage), 2);
    b[431] = 7;
    return b;
}

Bytes Material() {
    Bytes b(44, 0);
    Put(b, 0, 0xFFFF, 2);
    Put(b, 2, 0xFFFF, 2);
    Put(b, 4, 0xFFFF, 2);
    Put(b, 16, kNoOffset);
    return b;
}

Bytes Opaque(uint32_t size, uint8_t seed) {
    Bytes b(size);
    for (uint32_t i = 0; i < size; ++i) {
        // The sum wraps at 256: seed 250 gives 250, 1, 8. As 7 is odd, the pattern repeats after
        // 256 bytes and no sooner.
        b[i] = static_cast<uint8_t>(seed + i * 7);
    }
    return b;
}

Bytes RecordBytes(const std::vector<RunRecord>& records) {
    Bytes out;
    for (const RunRecord& record : records) {
        uint8_t header[kRecordHeaderSize];
        tStreamRecordHeader h;
        h.type = record.type;
        h.recordClass = record.recordClass;
        // Counts the data alone, without the header; a record with no data still gets its header.
        h.size = static_cast<uint32_t>(record.data.size());
        h.id = record.id;
        WriteRecordHeader(header, h);
        out.insert(out.end(), header, header + kRecordHeaderSize);
        out.insert(out.end(), record.data.begin(), record.data.end());
    }
    return out;
}

Bytes Chunk(const Bytes& payload, uint32_t flags) {
    Bytes out(kChunkHeaderSize);
    tVkRealStreamChunkHeader header;
    std::memcpy(header.id, kChunkDataID, 4);
    // Unlike a record's size, a chunk's size includes its own header.
    header.size = static_cast<uint32_t>(kChunkHeaderSize + payload.size());
    header.flags = flags;
    WriteChunkHeader(out.data(), header);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes EndChunk() {
    Bytes out(kChunkHeaderSize);
    tVkRealStreamChunkHeader header;
    std::memcpy(header.id, kChunkEndID, 4);
    header.size = kChunkHeaderSize;
    WriteChunkHeader(out.data(), header);
    return out;
}

Bytes ChunkRun(const std::vector<RunRecord>& records, uint32_t chunkBytes, bool stored) {
    std::vector<worldgen::RunRecord> run;
    for (const RunRecord& record : records) {
        worldgen::RunRecord& out = run.emplace_back();
        out.header.type = record.type;
        out.header.recordClass = record.recordClass;
        out.header.id = record.id;
        out.data = record.data;
    }
    worldgen::BuildOptions options;
    options.stored = stored;
    options.chunkBytes = chunkBytes;
    return worldgen::WriteChunkRun(run, options);
}

// Centre (100, 0, 0) with h 50 gives min (50, -50, -50) and max (150, 50, 50). Run offset and
// record counts stay zero until the caller sets them.
Hull StreamedHull(float x, float y, float z, float h) {
    Hull hull;
    hull.min[0] = x - h;
    hull.min[1] = y - h;
    hull.min[2] = z - h;
    hull.max[0] = x + h;
    hull.max[1] = y + h;
    hull.max[2] = z + h;
    hull.flags = kHullStreamed;
    return hull;
}

// Lays out the header, the hull table, the location table and then the exclusion lists. The tables
// have fixed sizes, so their offsets are known up front, while the lists are appended as hulls are
// written.
Bytes HullDatabase(const std::vector<Hull>& hulls, const std::vector<Location>& locations) {
    const uint32_t hullTable = kHullHeaderSize;
    const uint32_t locationTable = hullTable + uint32_t(hulls.size()) * kHullRecordSize;
    uint32_t lists = locationTable + uint32_t(locations.size()) * kLocationRecordSize;
    Bytes b(lists, 0);
    Put(b, 8, uint32_t(hulls.size()), 2);
    Put(b, 10, uint32_t(hulls.size()), 2);
    Put(b, 12, 0, 2);
    Put(b, 14, uint32_t(locations.size()), 2);
    Put(b, 44, hullTable);
    Put(b, 48, locationTable);
    for (size_t i = 0; i < hulls.size(); ++i) {
        const Hull& hull = hulls[i];
        const size_t at = hullTable + i * kHullRecordSize;
        PutVec(b, at, hull.min[0], hull.min[1], hull.min[2]);
        PutVec(b, at + 12, hull.max[0], hull.max[1], hull.max[2]);
        Put(b, at + 24, hull.recordCount, 2);
        Put(b, at + 28, hull.flags, 2);
        b[at + 30] = hull.kind;
        Put(b, at + 32, hull.runOffset);
        Put(b, at + 36, hull.spatial);
        for (uint32_t type = 0; type < kStreamTypeCount; ++type) {
            Put(b, at + 60 + 2 * type, hull.counts[type], 2);
        }
        auto list = [&](const std::vector<uint16_t>& entries, size_t offsetField,
                        size_t lengthField) {
            // An empty list leaves both its offset and its length at zero.
            if (entries.empty()) {
                return;
            }
            // Taken before the first append, as each Put at b.size() moves the end by two bytes.
            // Positions are kept as indexes because that growth may reallocate the buffer.
            const size_t start = b.size();
            for (uint16_t entry : entries) {
                Put(b, b.size(), entry, 2);
            }
            Put(b, at + offsetField, uint32_t(start));
            Put(b, at + lengthField, uint32_t(entries.size()));
        };
        list(hull.streamExclusions, 40, 48);
        list(hull.renderExclusions, 44, 52);
    }
    for (size_t i = 0; i < locations.size(); ++i) {
        const Location& location = locations[i];
        const size_t at = locationTable + i * kLocationRecordSize;
        // At most 15 characters are copied into the 16 bytes before the position, so the last byte
        // stays zero and ends the name.
        std::memcpy(&b[at], location.name.data(), std::min<size_t>(location.name.size(), 15));
        PutVec(b, at + 16, location.position[0], location.position[1], location.position[2]);
        PutVec(b, at + 28, location.direction[0], location.direction[1], location.direction[2]);
    }
    return b;
}

StreamTest::StreamTest() {
    // Restarts time for each test, so no test depends on ticks left by an earlier one.
    gTicks = 0;
    cStreamMan::TickSource = &TestTicks;
    cWorldInterface::services() = {};
    cWorldInterface::services().m_files = &m_files;
    cHullMan::clear();
}

StreamTest::~StreamTest() {
    // Runs before the members are destroyed, so the files, the hash and its pool still exist
    // during the purge. The services are reset last because they hold a pointer to m_files.
    cHullMan::purge();
    cHullMan::WorldCache = nullptr;
    cWorldInterface::services() = {};
}

}  // namespace streamtest
