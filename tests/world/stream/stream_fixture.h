#pragma once

// Pieces of the streaming tests: world files held in memory (with a chunked
// reader that cuts them with the world's own chunk parser, and can be told to
// refuse), a test tick count, record and hull-database builders, and a
// fixture that gives every test a spatial hash and a clean hull manager.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "world/cVKNash.h"
#include "world/host_cell_pool.h"
#include "world/stream/memory_world_files.h"
#include "world/world_format.h"

namespace streamtest {

using Bytes = std::vector<uint8_t>;

// Records in their stream layout.
Bytes Instance(tResourceID id, tResourceID model, float x, float y, float z, uint32_t flags);
Bytes Light(tResourceID id, int32_t type, float range, uint32_t flags, const float colour[3],
            const float vector[3]);
Bytes Halo(tResourceID id, uint32_t word84);
Bytes Patch(tResourceID id, int16_t lightPage);
Bytes Material();
Bytes Opaque(uint32_t size, uint8_t seed);

struct RunRecord {
    uint32_t type;
    tResourceID id;
    Bytes data;
    uint32_t recordClass = kClassBoth;
};
// The world writer's run: chunks of CHUNKBYTES record bytes, stored or
// packed, and the end chunk.
Bytes ChunkRun(const std::vector<RunRecord>& records, uint32_t chunkBytes, bool stored = true);
// One chunk with the given payload (stored) and flags.
Bytes Chunk(const Bytes& payload, uint32_t flags);
// The record stream bytes: each header and its data.
Bytes RecordBytes(const std::vector<RunRecord>& records);
Bytes EndChunk();

struct Hull {
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
    uint16_t flags = 0;
    uint8_t kind = 0;
    uint32_t spatial = 1;
    uint32_t runOffset = 0;
    uint16_t recordCount = 0;
    uint16_t counts[kStreamTypeCount] = {};
    std::vector<uint16_t> streamExclusions;
    std::vector<uint16_t> renderExclusions;
};
struct Location {
    std::string name;
    float position[3];
    float direction[3];
};
Bytes HullDatabase(const std::vector<Hull>& hulls, const std::vector<Location>& locations = {});

// A streamed hull: box centred on (x, y, z) with half size H.
Hull StreamedHull(float x, float y, float z, float h);

// The tick count the stream reader sees.
extern uint32_t gTicks;

class StreamTest : public ::testing::Test {
protected:
    StreamTest();
    ~StreamTest() override;

    // Registers the database and stream bytes as NAME".gdb"/".gsb" and
    // initialises a world cache over them.
    nash::HostCellPool m_pool{4096};
    cVKNash m_nash{m_pool};
    cMemoryWorldFiles m_files;
};

}  // namespace streamtest
